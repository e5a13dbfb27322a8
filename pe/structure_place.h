// Which PE structures hold a value, innermost first, and the value's offset inside each: the header
// parts, the data directories, the certificate table and the COFF symbol and string tables. Pure
// functions of a parsed header view: nothing is read from the file to name a structure.
//
// Where each is found, and the rules for hostile fields:
// - The header parts lie at raw offsets, and the loader maps the headers at RVA = offset, so an RVA below
//   HeadersEnd (value_place.h) is looked up as that offset. The optional header's parts lie where the
//   loader reads them (pe_headers.h), whatever SizeOfOptionalHeader says; the optional header reaches to
//   its SizeOfOptionalHeader or to the end of the directories counted, whichever is later.
// - A data directory but the certificate table holds [VirtualAddress, VirtualAddress + Size) of RVAs, in
//   64 bits and cut at SizeOfImage, so a range that would wrap past 2^32 or run past the image holds only
//   what lies inside the image. A raw offset is looked up as the RVA that the section rule maps it to,
//   or, where no entry maps it, below HeadersEnd as the header mapping's RVA = offset.
// - The certificate table (directory 4) holds [VirtualAddress, VirtualAddress + Size) of raw offsets, cut
//   at the file's size: its VirtualAddress is a file pointer; it holds no RVA.
// - The COFF symbol table holds [PointerToSymbolTable, + 18 * NumberOfSymbols) of raw offsets, and the
//   string table after it its size from its 4-byte size field (at least those 4 bytes), or those 4 bytes
//   alone when the size is not known; none when PointerToSymbolTable is 0. Both are cut at the file's
//   size, as every range of raw offsets is: a raw offset at or past the end of the file lies in nothing.
// - A directory past NumberOfRvaAndSizes (or past 16), one whose VirtualAddress or Size is 0, and the
//   reserved directory 15 hold nothing. Overlapping structures each hold what they cover.
// - Innermost first: by the size of the range as cut, smallest first; equal sizes in the order of
//   StructureKind, then by index.
#pragma once

#include <cstdint>

#include "pe/pe_headers.h"

// In the order that breaks ties between ranges of the same size: a part before the whole it is a part
// of. The data directories 0 to 14 follow each other in their index order.
enum class StructureKind : uint8_t {
  DosHeader,                     // [0, 0x40)
  DosStub,                       // [0x40, e_lfanew)
  PeSignature,                   // e_lfanew, 4 bytes
  FileHeader,                    // e_lfanew + 4, 20 bytes
  OptionalHeaderStandardFields,  // e_lfanew + 24, 28 bytes (PE32) or 24 (PE32+)
  OptionalHeaderWindowsFields,   // up to the data directories
  DataDirectoryEntry,            // one of the optional header's 8-byte entries; index: the directory's
  OptionalHeader,                // the three parts above, and up to SizeOfOptionalHeader
  SectionHeader,                 // one 40-byte entry of the section table; index: the entry's
  SectionTable,
  ExportDirectory,  // data directory 0
  ImportDirectory,
  ResourceDirectory,
  ExceptionDirectory,
  CertificateTable,  // data directory 4, by raw offset
  BaseRelocationDirectory,
  DebugDirectory,
  ArchitectureDirectory,
  GlobalPointerDirectory,
  TlsDirectory,
  LoadConfigDirectory,
  BoundImportDirectory,
  ImportAddressTable,
  DelayImportDirectory,
  ClrHeader,  // data directory 14
  CoffSymbolTable,
  CoffStringTable,
};
constexpr uint32_t kStructureKindCount = static_cast<uint32_t>(StructureKind::CoffStringTable) + 1;

// The fixed word of each kind (free of white space), as the companion prints it: "import-directory".
const char* StructureWord(StructureKind kind);

// The name of data directory index (0 to 15), as its entry in the optional header is named
// (data-directory[import]); "reserved" for 15.
const char* DataDirectoryName(uint32_t index);

// The kind of data directory index (0 to 14).
StructureKind DataDirectoryKind(uint32_t index);

// The string table's size as its 4-byte field gives it, when it has not been read.
constexpr uint64_t kStringTableSizeUnknown = UINT64_MAX;

struct HoldingStructure {
  StructureKind kind;
  uint32_t index;   // SectionHeader: the entry's; DataDirectoryEntry: the directory's; else 0
  uint64_t start;   // a raw offset, or for the data directories but the certificate table an RVA
  uint64_t end;     // excluded, as cut (see above)
  uint64_t offset;  // the value's distance from start
};

// At most 5 header parts hold one value (the DOS header overlapped by the NT headers, one part of the
// optional header, the optional header, a section entry and the table overlapped by the optional
// header), 14 RVA directories, the certificate table and one of the two COFF tables, which follow each
// other: 21.
constexpr uint32_t kMaxHoldingStructures = 21;

struct HoldingStructures {
  uint32_t count;
  HoldingStructure list[kMaxHoldingStructures];  // innermost first
};

// Every structure that holds value, a raw offset (from RawOffset) or an RVA (from Rva; 64 bits, as in
// PlaceValue). stringTableSize is the COFF string table's 4-byte size field, or kStringTableSizeUnknown.
HoldingStructures FindHoldingStructures(const PeHeaders& headers, uint64_t value, MapFrom from,
                                        uint64_t stringTableSize);

// What FindHoldingStructures works out of the headers alone, once per run instead of once per value: the
// data directories of RVAs that hold values, in index order. ready: worked out (zero-initialised: not).
struct RvaDirectoryRange {
  uint32_t index;
  uint64_t start;
  uint64_t end;  // excluded, not yet cut at SizeOfImage
};
struct StructureRanges {
  bool ready;
  uint32_t directoryCount;
  RvaDirectoryRange directories[kMaxDataDirectories];
  // The RVAs that some directory holds lie in [directoriesStart, directoriesEnd) (cut at SizeOfImage;
  // empty when none does), so that most values are past them all at once; a raw offset at or past
  // headerPartsEnd lies in no header part.
  uint64_t directoriesStart;
  uint64_t directoriesEnd;
  uint64_t headerPartsEnd;
};
StructureRanges StructureRangesOf(const PeHeaders& headers);
// The same answer as FindHoldingStructures, from ranges that StructureRangesOf gave for headers.
// rawMatch: for a raw offset, the rule's match of it (FindSectionOfHeaders) where the caller has made it
// already, so that it is not made twice; nullptr: made here.
HoldingStructures FindHoldingStructuresIn(const PeHeaders& headers, const StructureRanges& ranges,
                                          uint64_t value, MapFrom from, uint64_t stringTableSize,
                                          const SectionMatch* rawMatch = nullptr);
