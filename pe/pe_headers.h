// A view of a PE file's headers, parsed once from where they lie in the file: the DOS header, the NT
// headers at e_lfanew and the section table after the optional header, and nothing in between (the
// sections listing alone reads long names from the COFF string table, through ReadLongSectionName). The
// companion reads files through it without holding them whole (pe/README.md says why it is not the
// window's reader); its mapping is the same rule (section_rule.h) that FindSectionInImage applies to a held
// image.
#pragma once

#include <cstdint>

#include "pe/section_index.h"
#include "pe/section_rule.h"

// The size of a source whose length is not known before it ends: a pipe, a device.
constexpr uint64_t kUnknownSourceSize = UINT64_MAX;

// Where the bytes come from: a file, or a buffer in memory.
struct ByteSource {
  void* context;
  uint64_t size;  // the source's length in bytes, or kUnknownSourceSize
  // Copies at most length bytes from offset into buffer and sets *got to the number copied, fewer only
  // at the end of the source; false on a read error (a file's source leaves errno set). ReadPeHeaders
  // asks for no byte at or past size, and for each byte once, in increasing order of offset, so a
  // source that can only skip forward (a pipe) serves.
  bool (*readAt)(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got);
};

// A source over bytes in memory; the bytes stay the caller's. Its readAt copies what it is asked for,
// which must lie inside the bytes.
ByteSource MemoryByteSource(const uint8_t* bytes, uint64_t length);

// The fields of one IMAGE_SECTION_HEADER (40 bytes).
struct SectionHeader {
  uint8_t name[kSectionNameSize];  // zero-padded, not terminated when all 8 are used
  uint32_t virtualSize;            // at 8
  uint32_t virtualAddress;         // at 12
  uint32_t sizeOfRawData;          // at 16
  uint32_t pointerToRawData;       // at 20
  uint32_t pointerToRelocations;   // at 24
  uint32_t pointerToLinenumbers;   // at 28
  uint16_t numberOfRelocations;    // at 32
  uint16_t numberOfLinenumbers;    // at 34
  uint32_t characteristics;        // at 36
};

// The fields of header that the rule reads, and its range in one direction.
inline MappedFields MappedFieldsOf(const SectionHeader& header) {
  return {header.virtualAddress, header.sizeOfRawData, header.pointerToRawData};
}
inline SectionRange EntryRange(const SectionHeader& header, MapFrom from) {
  return EntryRange(MappedFieldsOf(header), from);
}

// The optional header ends with at most 16 data directories of 8 bytes each: an RVA and a size (the
// certificate table's, directory 4, is a file offset instead).
constexpr uint32_t kMaxDataDirectories = 16;
constexpr uint32_t kDataDirectorySize = 8;

struct DataDirectory {
  uint32_t virtualAddress;
  uint32_t size;
};

struct PeHeaders {
  // What every value's conversion reads comes first, so that it stays together in few cache lines.
  uint64_t fileSize;  // the source's size: kUnknownSourceSize for a pipe
  bool pe32Plus;
  // No entry's range meets a later entry's loaded extent, as raw offsets or as RVAs, so that no value is
  // ever shadowed (FindShadowedOwner, pe/value_place.h): worked out for tables of up to
  // kShadowCheckedEntries entries by ReadPeHeaders; false (every value asked) otherwise.
  bool noEntryShadowed;
  uint64_t imageBase;       // 64 bits at e_lfanew + 0x30 for PE32+, else the 32 bits at e_lfanew + 0x34
  SectionTable table;       // e_lfanew, SizeOfOptionalHeader, where the table starts, NumberOfSections
  SectionHeader* sections;  // table.count entries, in table order; FreePeHeaders gives them back
  // For a table of kIndexedTableSize entries or more, the index of each direction (none where memory ran
  // short), through which FindSectionOfHeaders answers; FreePeHeaders gives them back.
  SectionIndex rawOffsetIndex;
  SectionIndex rvaIndex;
  // The optional header's fields below are 0 where they lie past the end of the source (see
  // ReadPeHeaders).
  uint32_t sectionAlignment;  // e_lfanew + 24 + 32, in both forms
  uint32_t fileAlignment;     // e_lfanew + 24 + 36, in both forms
  uint32_t sizeOfImage;       // e_lfanew + 24 + 56, in both forms
  uint32_t sizeOfHeaders;     // e_lfanew + 24 + 60, in both forms
  // Where the optional header's parts end, as distances from e_lfanew: the standard fields at 24 + 28
  // (PE32) or 24 + 24 (PE32+, which has no BaseOfData), the Windows-specific fields where the data
  // directories start, 24 + 96 or 24 + 112.
  uint32_t standardFieldsEnd;
  uint32_t directoriesStart;
  uint32_t numberOfRvaAndSizes;   // the last Windows-specific field, 4 bytes before the directories
  uint32_t directoryCount;        // NumberOfRvaAndSizes, at most 16: the directories read
  uint32_t pointerToSymbolTable;  // e_lfanew + 12: the COFF string table follows the symbols
  uint32_t numberOfSymbols;       // e_lfanew + 16; each symbol is 18 bytes
  // directoryCount of them, the certificate table's (4) a file offset and size; the rest are 0.
  DataDirectory directories[kMaxDataDirectories];
};

enum class HeaderReadResult {
  Whole,          // headers and every entry read
  NoMzSignature,  // no "MZ" at the start
  NoPeSignature,  // no "PE\0\0" at e_lfanew
  CutShort,       // the file ends before the end of its section table (or of ImageBase)
  TablePast4GiB,  // e_lfanew + 24 + SizeOfOptionalHeader lies at or beyond 4 GiB (or e_lfanew + 24 does,
                  // when the file ends before SizeOfOptionalHeader): no loader reads headers there
  ReadError,      // the source failed
  OutOfMemory,    // no room for the entries
};

// Reads the headers of source: the DOS header, then at e_lfanew the signature, the file header and the
// optional header's fields, then the section table; the bytes it needs and no others, so time and memory
// are bounded by the size of the headers and the table, whatever e_lfanew. The headers reach to the end
// of the table and at least to the end of ImageBase; a file shorter than that is CutShort (a file of
// known size before any entry is read). The optional header's fields are read where the loader reads
// them, up to the end of the data directories that NumberOfRvaAndSizes counts (at most 16), even where
// the table starts before them or SizeOfOptionalHeader ends before them; a field past the end of the
// source reads as 0. Nothing is read past the end of the table or of those fields, whichever is later.
// On any result but Whole, headers holds no entries.
HeaderReadResult ReadPeHeaders(const ByteSource& source, PeHeaders* headers);
void FreePeHeaders(PeHeaders* headers);

// The rule (section_rule.h) over parsed entries: the first entry in table order whose range holds
// value decides; a result of 0 counts as no match.
SectionMatch FindSectionInHeaders(const SectionHeader* sections, uint32_t count, uint32_t value,
                                  MapFrom from);

// The same answer for headers that ReadPeHeaders gave: through the index of from where the table has one,
// in O(log n), by the walk otherwise.
SectionMatch FindSectionOfHeaders(const PeHeaders& headers, uint32_t value, MapFrom from);

// A name field "/N" (N decimal, as MinGW and other GNU linkers write names longer than 8 bytes) stands
// for the zero-terminated name at offset N of the COFF string table, which follows the symbol table:
// PointerToSymbolTable + 18 * NumberOfSymbols, and starts with its own size (4 bytes, counted in it).
enum class LongNameResult {
  NotLong,       // the name field is the name itself
  Found,         // name holds the long name
  OutsideTable,  // no string table, N outside it, or the name past the file's end: the field is all there is
  ReadError,     // the source failed (a pipe cannot go back to the table)
};

// Where the COFF string table starts: PointerToSymbolTable + 18 * NumberOfSymbols (there is none when
// PointerToSymbolTable is 0).
uint64_t StringTableStart(const PeHeaders& headers);

// True when entry's name field is "/N"; *offset is then N.
bool LongNameOffset(const SectionHeader& entry, uint32_t* offset);

// Reads the long name of entry: the table's size field and at most capacity bytes of the name (and the
// byte after them, when they hold no zero), and no other byte. *length is the name's length, up to its zero
// or the end of the table or file; *cut is true when the name goes on past capacity bytes. These reads may go
// back in the source, unlike ReadPeHeaders'.
LongNameResult ReadLongSectionName(const ByteSource& source, const PeHeaders& headers,
                                   const SectionHeader& entry, uint8_t* name, uint32_t capacity,
                                   uint32_t* length, bool* cut);
