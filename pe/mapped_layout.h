// A file laid out as the loader maps its image (a memory dump): a byte's offset in the file is its RVA, and
// each section spans its loaded extent. Which section holds a value there, where a value lies that none
// holds, the evidence in the headers alone that a file is laid out so, and where an RVA range's bytes lie
// in a file of either layout. Pure functions of a parsed header view; SectionAlignment is a parameter.
#pragma once

#include <cstdint>

#include "pe/pe_headers.h"
#include "pe/value_place.h"

// How a file holds its image's bytes: as on disk, where the section rule (section_rule.h) maps an RVA to
// its raw offset, or as the loader mapped it, where a byte's offset is its RVA.
enum class FileLayout { OnDisk, Mapped };

// The RVAs an entry spans once loaded: [VirtualAddress, VirtualAddress + LoadedSize rounded up to
// SectionAlignment), in 64 bits, its end held at 2^32: an extent that would pass 2^32 holds the RVAs up
// to it and none past it, and never wraps to low ones. A SectionAlignment of 0 rounds nothing; one that
// is not a power of two rounds to its multiples all the same.
struct LoadedExtent {
  uint64_t start;
  uint64_t end;  // excluded
};
LoadedExtent LoadedExtentOf(const SectionHeader& entry, uint32_t sectionAlignment);

// size rounded up to a multiple of alignment (0 rounds nothing), in 64 bits so that it cannot wrap.
uint64_t RoundUpTo(uint64_t size, uint32_t alignment);

// The entry that holds rva in the loaded layout: the first in table order whose loaded extent holds it.
struct MappedMatch {
  bool found;
  uint32_t index;
};
MappedMatch FindSectionInMapped(const PeHeaders& headers, uint32_t sectionAlignment, uint64_t rva);

// Where a value (an offset that is an RVA) lies that FindSectionInMapped finds no entry for. The first
// that holds decides: PastEndOfFile (at or past the file's size, when it is known), PastSizeOfImage,
// Headers (below the headers' end, HeadersEnd, rounded up to SectionAlignment, as the loader maps them a
// page at least), else Gap. No byte of a loaded image is uninitialised or overlay.
Place PlaceInMapped(const PeHeaders& headers, uint32_t sectionAlignment, uint64_t value);

// The evidence, from the headers alone, that a file is laid out as mapped. All of these hold:
//  - the file's size is known and is SizeOfImage (not 0), or SizeOfImage rounded up to SectionAlignment;
//  - some entry with raw data (a range that holds values, as the rule reads it) has a PointerToRawData
//    other than its VirtualAddress, so that the two layouts differ;
//  - the end of the last raw data (RawDataEnd) lies before the file's end: on disk, the bytes after it
//    would be an overlay exactly as long as the loaded image's excess over its raw data.
// A file whose raw data lies at its RVAs (FileAlignment = SectionAlignment, every PointerToRawData =
// VirtualAddress) reads the same either way and is never called mapped.
bool LaidOutAsMapped(const PeHeaders& headers, uint32_t sectionAlignment);

// Where the bytes of the RVAs [rva, rva + size) lie in the file, when they lie there in one piece: true,
// and *offset is the first one's offset. Mapped: at their RVAs, inside the file. On disk: the entry that
// decides rva (FindSectionInHeaders) holds the whole range in its RVA range, no earlier entry's RVA range
// holds any of it (it would decide those bytes), and the raw bytes lie inside the file. A file of
// unknown size (a pipe) holds no range; a size of 0 none.
bool FileRangeOfRvas(const PeHeaders& headers, FileLayout layout, uint32_t rva, uint32_t size,
                     uint64_t* offset);
