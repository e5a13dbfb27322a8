// The files that --files lines name, each held with its headers from the first line that names it, so
// that its headers are read once however many lines name it and in whatever order; the memory held is
// bounded: at most a count of files and a budget of bytes for their paths and section tables, the file
// named longest ago let go first (least recently used). A file named again after it was let go is read
// again. Pure: the reading is the loader's.
#pragma once

#include <cstdint>

#include "cli/answers.h"
#include "cli/image_names.h"
#include "cli/run_lookups.h"
#include "cli/values.h"
#include "pe/pe_headers.h"

// The companion's bounds: 1024 files, and 16 MiB for their paths, tables, the tables' indexes, long
// names, shown names and export tables. A table has at most 65535 entries, 40 bytes each in memory (2.5 MiB),
// its indexes at most 48 more each (3 MiB) and its long names 72 more each (4.5 MiB); a table of up to
// kKeptShownNamesEntries entries keeps its names as answers show them too (64 KiB at most); a file whose
// export table is larger than what is left is held alone.
constexpr uint32_t kCachedFileCount = 1024;
constexpr uint64_t kCachedFileBytes = 16 * 1024 * 1024;

constexpr uint32_t kNoFile = UINT32_MAX;

// The records and slots start at a cache line's start, so that each spans as few lines as its size
// allows: lines that name a thousand files in turn find few of them in the cache.
constexpr uint32_t kCacheLineBytes = 64;

// What every line that names the file reads comes first, so that it lies in the record's first cache
// lines.
struct alignas(kCacheLineBytes) CachedFile {
  // Usable: the headers, whole, and how values are read and converted on them (--base checked against
  // its addresses). Otherwise why not, as a code ("cannot-open") and in words.
  bool usable;
  ValueOptions options;
  ImageNames names;  // usable: the entries' names, the long ones read before the file was closed
  PeHeaders headers;
  char* path;  // zero-terminated
  uint32_t pathLength;
  // What the run asks to be read with the headers (set before the loader reads them), and, usable, what
  // was read: the string table's size and the export table for --structure and --exports.
  AnswerLookups lookups;
  WantedLookups wanted;
  ExportTable exports;
  ExportReadResult exportsRead;
  const char* code;
  char reason[kReasonCapacity];
  uint64_t bytes;  // beyond its record: its path, entries, their indexes and long names, its export table
};

// What finding a file reads of each record, apart and dense, one cache line each: its path's hash, its
// length and first bytes, and the next record in its hash chain (or, free, the next free record); kNoFile
// ends each.
constexpr uint32_t kSlotPathBytes = 48;
struct alignas(kCacheLineBytes) FileSlot {
  uint64_t hash;
  uint32_t pathLength;
  uint32_t next;
  char pathStart[kSlotPathBytes];
};
static_assert(sizeof(FileSlot) == kCacheLineBytes, "a slot is one cache line");

// Fills file's usable, headers, options or code and reason for the file at file->path.
struct FileLoader {
  void* context;
  void (*load)(void* context, CachedFile* file);
};

struct FileCache {
  uint32_t capacity;
  uint64_t budget;
  CachedFile* files;  // capacity records
  FileSlot* slots;    // one per record
  void* filesBlock;   // the blocks that files and slots lie in, each from a cache line's start on
  void* slotsBlock;
  // When each record was last named, as a count of namings (0: free): the least recently named is the
  // one with the smallest, found by a pass over them when one must go. A naming writes its own count
  // alone, where a list of the order would touch two other records.
  uint64_t* lastNamed;
  uint64_t namings;
  uint32_t* chains;  // chainCount heads of hash chains
  uint32_t chainCount;
  uint32_t firstFree;  // the free records, linked through their slots
  uint32_t held;       // the records in use
  uint64_t bytes;
  uint64_t loads;       // files read so far
  CachedFile noMemory;  // the answer when no memory is left for a path
};

// Gives back what was read of a file: its headers, names and export table (each may be empty), as a
// loader does for a file it then finds unusable, and the cache for a file it lets go.
void FreeReadParts(CachedFile* file);

// False when there is no memory for the records.
bool StartFileCache(FileCache* cache, uint32_t capacity, uint64_t budget);
// The file at path (length bytes, no NUL among them), read through loader unless it is held. The record
// stays valid until the next call.
const CachedFile* FileNamed(FileCache* cache, const char* path, uint32_t length, const FileLoader& loader);
void FreeFileCache(FileCache* cache);
