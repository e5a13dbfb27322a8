#include "cli/file_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/short_copy.h"
#include "cli/words.h"

namespace {

constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a over the path's 8-byte words (the last one padded with zeros), each folded down after its
// multiply so that every byte reaches the low bits that pick a chain: every line names its file, and a
// path is tens of bytes.
uint64_t PathHash(const char* path, uint32_t length) {
  uint64_t hash = kFnvOffsetBasis ^ length;
  for (uint32_t i = 0; i < length; i += 8) {
    uint64_t word = 0;
    CopyBytes(reinterpret_cast<char*>(&word), path + i, length - i < 8 ? length - i : 8);
    hash = (hash ^ word) * kFnvPrime;
    hash ^= hash >> 29;
  }
  return hash;
}

uint32_t ChainOf(const FileCache& cache, uint64_t hash) {
  return static_cast<uint32_t>(hash & (cache.chainCount - 1));
}

void Unlink(FileCache* cache, uint32_t index) {
  CachedFile& file = cache->files[index];
  if (file.newer != kNoFile) {
    cache->files[file.newer].older = file.older;
  } else {
    cache->newest = file.older;
  }
  if (file.older != kNoFile) {
    cache->files[file.older].newer = file.newer;
  } else {
    cache->oldest = file.newer;
  }
}

void LinkNewest(FileCache* cache, uint32_t index) {
  CachedFile& file = cache->files[index];
  file.newer = kNoFile;
  file.older = cache->newest;
  if (cache->newest != kNoFile) {
    cache->files[cache->newest].newer = index;
  } else {
    cache->oldest = index;
  }
  cache->newest = index;
}

// What a header view's index of one direction holds: two 32-bit numbers a piece.
uint64_t IndexBytes(const SectionIndex& index) {
  return index.starts != nullptr ? uint64_t{2 * sizeof(uint32_t)} * index.pieceCount : 0;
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
// names and its export table.
uint64_t HeldBytes(const CachedFile& file) {
  uint64_t bytes = file.pathLength + 1;
  if (file.usable) {
    const uint64_t count = file.headers.table.count;
    bytes += sizeof(SectionHeader) * count + IndexBytes(file.headers.rawOffsetIndex) +
             IndexBytes(file.headers.rvaIndex) +
             (file.names.known != nullptr ? sizeof(KnownLongName) * count : 0) +
             ExportTableBytes(file.exports);
  }
  return bytes;
}

void Release(CachedFile* file) {
  if (file->usable) {
    FreeExportTable(&file->exports);
    FreeImageNames(&file->names);
    FreePeHeaders(&file->headers);
  }
  std::free(file->path);
  file->path = nullptr;
}

// Lets the oldest file go: its memory, its place in its chain, its record to the free ones.
void LetOldestGo(FileCache* cache) {
  const uint32_t index = cache->oldest;
  CachedFile& file = cache->files[index];
  uint32_t* link = &cache->chains[ChainOf(*cache, file.hash)];
  while (*link != index) {
    link = &cache->files[*link].nextInChain;
  }
  *link = file.nextInChain;
  Unlink(cache, index);
  cache->bytes -= file.bytes;
  Release(&file);
  file.older = cache->firstFree;
  cache->firstFree = index;
}

uint32_t Find(const FileCache& cache, const char* path, uint32_t length, uint64_t hash) {
  for (uint32_t i = cache.chains[ChainOf(cache, hash)]; i != kNoFile; i = cache.files[i].nextInChain) {
    const CachedFile& file = cache.files[i];
    if (file.hash == hash && file.pathLength == length && std::memcmp(file.path, path, length) == 0) {
      return i;
    }
  }
  return kNoFile;
}

}  // namespace

bool StartFileCache(FileCache* cache, uint32_t capacity, uint64_t budget) {
  *cache = {};
  cache->capacity = capacity;
  cache->budget = budget;
  cache->chainCount = 1;
  while (cache->chainCount < 2 * capacity) {
    cache->chainCount *= 2;
  }
  cache->files = static_cast<CachedFile*>(std::calloc(capacity, sizeof(CachedFile)));
  cache->chains = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * cache->chainCount));
  if (cache->files == nullptr || cache->chains == nullptr) {
    FreeFileCache(cache);
    return false;
  }
  for (uint32_t i = 0; i < cache->chainCount; ++i) {
    cache->chains[i] = kNoFile;
  }
  for (uint32_t i = 0; i < capacity; ++i) {
    cache->files[i].older = i + 1 < capacity ? i + 1 : kNoFile;
  }
  cache->firstFree = 0;
  cache->newest = kNoFile;
  cache->oldest = kNoFile;
  cache->noMemory.code = WordOf(FileCode::OutOfMemory);
  std::snprintf(cache->noMemory.reason, sizeof cache->noMemory.reason, "not enough memory for its path");
  return true;
}

const CachedFile* FileNamed(FileCache* cache, const char* path, uint32_t length, const FileLoader& loader) {
  const uint64_t hash = PathHash(path, length);
  uint32_t index = Find(*cache, path, length, hash);
  if (index != kNoFile) {
    if (index != cache->newest) {
      Unlink(cache, index);
      LinkNewest(cache, index);
    }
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
  cache->firstFree = file.older;
  file = {};
  file.path = kept;
  std::memcpy(file.path, path, length);
  file.path[length] = '\0';
  file.pathLength = length;
  file.hash = hash;
  loader.load(loader.context, &file);
  ++cache->loads;
  file.bytes = HeldBytes(file);
  while (cache->oldest != kNoFile && cache->bytes + file.bytes > cache->budget) {
    LetOldestGo(cache);
  }
  cache->bytes += file.bytes;
  const uint32_t chain = ChainOf(*cache, hash);
  file.nextInChain = cache->chains[chain];
  cache->chains[chain] = index;
  LinkNewest(cache, index);
  return &file;
}

void FreeFileCache(FileCache* cache) {
  while (cache->files != nullptr && cache->oldest != kNoFile) {
    LetOldestGo(cache);
  }
  std::free(cache->files);
  std::free(cache->chains);
  cache->files = nullptr;
  cache->chains = nullptr;
}
