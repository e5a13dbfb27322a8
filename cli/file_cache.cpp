#include "cli/file_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/short_copy.h"
#include "cli/words.h"

namespace {

constexpr uint64_t kHashSeed = 0x243F6A8885A308D3ull;        // the digits of pi: any start would do
constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;  // 2^64 over the golden ratio, odd

// MurmurHash3's finalizer: every bit of value moves every bit of the result.
uint64_t MixBits(uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53ull;
  value ^= value >> 33;
  return value;
}

// The path's 8-byte words (the last one padded with zeros) mixed in one by one, each multiplied by a
// large odd constant, and the whole mixed once more, so that the low bits that pick a chain depend on
// every byte: every line names its file, and paths are tens of bytes that differ in a few digits (a
// byte at a time, as FNV goes, costs a multiply per byte; FNV's multiplier a word at a time left a
// thousand such paths in 80 chains).
uint64_t PathHash(const char* path, uint32_t length) {
  uint64_t hash = kHashSeed ^ length;
  for (uint32_t i = 0; i < length; i += 8) {
    uint64_t word = 0;
    CopyBytes(reinterpret_cast<char*>(&word), path + i, length - i < 8 ? length - i : 8);
    hash = (hash ^ word) * kHashMultiplier;
    hash ^= hash >> 29;
  }
  return MixBits(hash);
}

uint32_t ChainOf(const FileCache& cache, uint64_t hash) {
  return static_cast<uint32_t>(hash & (cache.chainCount - 1));
}

// What a header view's index of one direction holds: a start and an owner a piece.
uint64_t IndexBytes(const SectionIndex& index) {
  return index.starts != nullptr ? uint64_t{sizeof(uint32_t) + sizeof(PieceOwner)} * index.pieceCount : 0;
}

// What an export table holds: the directory's bytes, its entries and its buckets.
uint64_t ExportTableBytes(const ExportTable& table) {
  const uint64_t buckets =
      table.bucketStarts != nullptr ? sizeof(uint32_t) * (uint64_t{table.bucketCount} + 1) : 0;
  return table.directory != nullptr
             ? uint64_t{table.directorySize} + sizeof(ExportEntry) * uint64_t{table.count} + buckets
             : 0;
}

// What a file holds beyond its record: its path and, when usable, its entries, their indexes, their long
// names, their shown names and its export table.
uint64_t HeldBytes(const CachedFile& file) {
  uint64_t bytes = file.pathLength + 1;
  if (file.usable) {
    const uint64_t count = file.headers.table.count;
    bytes += sizeof(SectionHeader) * count + IndexBytes(file.headers.rawOffsetIndex) +
             IndexBytes(file.headers.rvaIndex) +
             (file.names.known != nullptr ? sizeof(KnownLongName) * count : 0) +
             (file.names.packedAt != nullptr ? sizeof(uint32_t) * count + file.names.packedBytes : 0) +
             ExportTableBytes(file.exports);
  }
  return bytes;
}

void Release(CachedFile* file) {
  FreeReadParts(file);
  std::free(file->path);
  file->path = nullptr;
}

// The record named longest ago; the cache holds one at least.
uint32_t LeastRecentlyNamed(const FileCache& cache) {
  uint32_t oldest = kNoFile;
  for (uint32_t i = 0; i < cache.capacity; ++i) {
    if (cache.lastNamed[i] != 0 && (oldest == kNoFile || cache.lastNamed[i] < cache.lastNamed[oldest])) {
      oldest = i;
    }
  }
  return oldest;
}

// Lets the file named longest ago go: its memory, its place in its chain, its record to the free ones.
void LetOldestGo(FileCache* cache) {
  const uint32_t index = LeastRecentlyNamed(*cache);
  FileSlot& slot = cache->slots[index];
  uint32_t* link = &cache->chains[ChainOf(*cache, slot.hash)];
  while (*link != index) {
    link = &cache->slots[*link].next;
  }
  *link = slot.next;
  CachedFile& file = cache->files[index];
  cache->bytes -= file.bytes;
  Release(&file);
  cache->lastNamed[index] = 0;
  --cache->held;
  slot.next = cache->firstFree;
  cache->firstFree = index;
}

// What a line reads of its file after the record, asked for at once, so that their misses overlap
// instead of following one another: the start of its section table's indexes (their starts and owners in
// one block) and of its shown names.
void AskForWhatLinesRead(const CachedFile& file) {
  __builtin_prefetch(file.headers.rawOffsetIndex.starts);
  __builtin_prefetch(file.headers.rvaIndex.starts);
  __builtin_prefetch(file.names.packedAt);
  __builtin_prefetch(file.names.packedTexts);
}

// The first cache lines of a record, which every line that names it reads.
constexpr uint32_t kRecordLinesRead = 4;

uint32_t Find(const FileCache& cache, const char* path, uint32_t length, uint64_t hash) {
  for (uint32_t i = cache.chains[ChainOf(cache, hash)]; i != kNoFile; i = cache.slots[i].next) {
    // Asked for while the slot is compared: most lines find their file in the chain's first slot.
    for (uint32_t line = 0; line < kRecordLinesRead; ++line) {
      __builtin_prefetch(reinterpret_cast<const char*>(&cache.files[i]) + line * kCacheLineBytes);
    }
    // The path's first bytes are compared in the slot, the rest (of a longer path) in the record.
    const FileSlot& slot = cache.slots[i];
    const uint32_t start = length < kSlotPathBytes ? length : kSlotPathBytes;
    if (slot.hash == hash && slot.pathLength == length && std::memcmp(slot.pathStart, path, start) == 0 &&
        (length == start || std::memcmp(cache.files[i].path + start, path + start, length - start) == 0)) {
      return i;
    }
  }
  return kNoFile;
}

// Zero-filled memory for count items of size bytes from a cache line's start on (the C library's large
// blocks start 16 bytes past a page's start, so that every 64-byte slot lay across two lines); *block is
// what to free. nullptr when no memory can be had.
void* LineAlignedItems(uint32_t count, size_t size, void** block) {
  *block = nullptr;
  if (size != 0 && count > (SIZE_MAX - kCacheLineBytes) / size) {
    return nullptr;
  }
  *block = std::calloc(1, count * size + kCacheLineBytes - 1);
  if (*block == nullptr) {
    return nullptr;
  }
  const uintptr_t start = reinterpret_cast<uintptr_t>(*block);
  return reinterpret_cast<void*>((start + kCacheLineBytes - 1) & ~uintptr_t{kCacheLineBytes - 1});
}

}  // namespace

void FreeReadParts(CachedFile* file) {
  FreeExportTable(&file->exports);
  FreeImageNames(&file->names);
  FreePeHeaders(&file->headers);
}

bool StartFileCache(FileCache* cache, uint32_t capacity, uint64_t budget) {
  *cache = {};
  cache->capacity = capacity;
  cache->budget = budget;
  cache->chainCount = 1;
  while (cache->chainCount < 2 * capacity) {
    cache->chainCount *= 2;
  }
  cache->files = static_cast<CachedFile*>(LineAlignedItems(capacity, sizeof(CachedFile), &cache->filesBlock));
  cache->slots = static_cast<FileSlot*>(LineAlignedItems(capacity, sizeof(FileSlot), &cache->slotsBlock));
  cache->lastNamed = static_cast<uint64_t*>(std::calloc(capacity, sizeof(uint64_t)));
  cache->chains = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * cache->chainCount));
  if (cache->files == nullptr || cache->slots == nullptr || cache->lastNamed == nullptr ||
      cache->chains == nullptr) {
    FreeFileCache(cache);
    return false;
  }
  for (uint32_t i = 0; i < cache->chainCount; ++i) {
    cache->chains[i] = kNoFile;
  }
  for (uint32_t i = 0; i < capacity; ++i) {
    cache->slots[i].next = i + 1 < capacity ? i + 1 : kNoFile;
  }
  cache->firstFree = 0;
  cache->noMemory.code = WordOf(FileCode::OutOfMemory);
  std::snprintf(cache->noMemory.reason, sizeof cache->noMemory.reason, "not enough memory for its path");
  return true;
}

const CachedFile* FileNamed(FileCache* cache, const char* path, uint32_t length, const FileLoader& loader) {
  const uint64_t hash = PathHash(path, length);
  uint32_t index = Find(*cache, path, length, hash);
  if (index != kNoFile) {
    cache->lastNamed[index] = ++cache->namings;
    AskForWhatLinesRead(cache->files[index]);
    return &cache->files[index];
  }
  if (cache->firstFree == kNoFile) {
    LetOldestGo(cache);
  }
  index = cache->firstFree;
  CachedFile& file = cache->files[index];
  char* kept = static_cast<char*>(std::malloc(length + 1));
  if (kept == nullptr) {
    return &cache->noMemory;
  }
  FileSlot& slot = cache->slots[index];
  cache->firstFree = slot.next;
  file = {};
  file.path = kept;
  std::memcpy(file.path, path, length);
  file.path[length] = '\0';
  file.pathLength = length;
  loader.load(loader.context, &file);
  ++cache->loads;
  file.bytes = HeldBytes(file);
  // The new file is not in the cache yet: only others are let go for it.
  while (cache->held > 0 && cache->bytes + file.bytes > cache->budget) {
    LetOldestGo(cache);
  }
  cache->bytes += file.bytes;
  const uint32_t chain = ChainOf(*cache, hash);
  slot.hash = hash;
  slot.pathLength = length;
  slot.next = cache->chains[chain];
  std::memcpy(slot.pathStart, path, length < kSlotPathBytes ? length : kSlotPathBytes);
  cache->chains[chain] = index;
  cache->lastNamed[index] = ++cache->namings;
  ++cache->held;
  return &file;
}

void FreeFileCache(FileCache* cache) {
  // At the end the order does not matter: every record in use is let go as it lies.
  for (uint32_t i = 0; cache->files != nullptr && cache->lastNamed != nullptr && i < cache->capacity; ++i) {
    if (cache->lastNamed[i] != 0) {
      Release(&cache->files[i]);
    }
  }
  std::free(cache->filesBlock);
  std::free(cache->slotsBlock);
  std::free(cache->lastNamed);
  std::free(cache->chains);
  cache->files = nullptr;
  cache->slots = nullptr;
  cache->filesBlock = nullptr;
  cache->slotsBlock = nullptr;
  cache->lastNamed = nullptr;
  cache->chains = nullptr;
}
