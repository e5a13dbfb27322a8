// A second, deliberately plain reading of the parts of a PE file that the engine looks at, for the fuzz
// targets to compare the engine's every answer with. It is written from the engine's documented rules,
// not from its code, and does all arithmetic in 64 bits, so that nothing here can wrap by accident.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace reference {

constexpr uint64_t kLfanewPosition = 0x3C;
constexpr uint32_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint32_t kPe32PlusMagic = 0x20B;

// Distances from e_lfanew.
constexpr uint64_t kNumberOfSectionsAt = 6;
constexpr uint64_t kOptionalMagicAt = 24;
constexpr uint64_t kImageBaseAt = 0x34;
constexpr uint64_t kSizeOfOptionalHeaderAt = 20;
constexpr uint64_t kOptionalHeaderAt =
    24;  // the section table follows the optional header, whatever its size

// An IMAGE_SECTION_HEADER, and where its fields lie in it.
constexpr uint64_t kSectionEntrySize = 40;
constexpr uint64_t kVirtualAddressAt = 12;
constexpr uint64_t kSizeOfRawDataAt = 16;
constexpr uint64_t kPointerToRawDataAt = 20;
constexpr uint64_t kMappedFieldsEnd = 24;  // the mappings read nothing of an entry past this

constexpr uint64_t kTwoTo32 = uint64_t{1} << 32;

struct Section {
  uint32_t virtualAddress;
  uint32_t sizeOfRawData;
  uint32_t pointerToRawData;
};

inline bool Fits(size_t length, uint64_t position, uint64_t width) {
  return position + width <= length;  // cannot wrap: both are far below 2^63
}

inline uint32_t Byte(const uint8_t* bytes, uint64_t position) {
  return bytes[position];
}

inline bool Read16(const uint8_t* bytes, size_t length, uint64_t position, uint32_t* value) {
  if (!Fits(length, position, 2)) {
    return false;
  }
  *value = Byte(bytes, position) | Byte(bytes, position + 1) << 8;
  return true;
}

inline bool Read32(const uint8_t* bytes, size_t length, uint64_t position, uint32_t* value) {
  if (!Fits(length, position, 4)) {
    return false;
  }
  *value = Byte(bytes, position) | Byte(bytes, position + 1) << 8 | Byte(bytes, position + 2) << 16 |
           Byte(bytes, position + 3) << 24;
  return true;
}

inline bool Lfanew(const uint8_t* bytes, size_t length, uint64_t* lfanew) {
  uint32_t value = 0;
  if (!Read32(bytes, length, kLfanewPosition, &value)) {
    return false;
  }
  *lfanew = value;
  return true;
}

inline bool IsPeFile(const uint8_t* bytes, size_t length) {
  uint32_t magic = 0;
  uint64_t lfanew = 0;
  uint32_t signature = 0;
  return Read16(bytes, length, 0, &magic) && magic == kDosMagic && Lfanew(bytes, length, &lfanew) &&
         Read32(bytes, length, lfanew, &signature) && signature == kPeSignature;
}

inline bool HoldsImageBase(const uint8_t* bytes, size_t length) {
  uint64_t lfanew = 0;
  return Lfanew(bytes, length, &lfanew) && Fits(length, lfanew + kImageBaseAt, 4);
}

inline uint32_t ImageBase(const uint8_t* bytes, size_t length) {
  uint64_t lfanew = 0;
  uint32_t value = 0;
  if (!Lfanew(bytes, length, &lfanew) || !Read32(bytes, length, lfanew + kImageBaseAt, &value)) {
    return 0;
  }
  return value;
}

inline bool IsPe32Plus(const uint8_t* bytes, size_t length) {
  uint64_t lfanew = 0;
  uint32_t magic = 0;
  return Lfanew(bytes, length, &lfanew) && Read16(bytes, length, lfanew + kOptionalMagicAt, &magic) &&
         magic == kPe32PlusMagic;
}

// The entries that the mappings walk: NumberOfSections of them in table order, up to the first whose
// mapped fields do not all lie inside the buffer (every later entry lies further out).
inline std::vector<Section> ReadSections(const uint8_t* bytes, size_t length) {
  std::vector<Section> sections;
  uint64_t lfanew = 0;
  uint32_t count = 0;
  uint32_t optionalHeaderSize = 0;
  if (!Lfanew(bytes, length, &lfanew) || !Read16(bytes, length, lfanew + kNumberOfSectionsAt, &count) ||
      !Read16(bytes, length, lfanew + kSizeOfOptionalHeaderAt, &optionalHeaderSize)) {
    return sections;
  }
  const uint64_t table = lfanew + kOptionalHeaderAt + optionalHeaderSize;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t entry = table + kSectionEntrySize * i;
    if (!Fits(length, entry, kMappedFieldsEnd)) {
      break;
    }
    Section s = {};
    Read32(bytes, length, entry + kVirtualAddressAt, &s.virtualAddress);
    Read32(bytes, length, entry + kSizeOfRawDataAt, &s.sizeOfRawData);
    Read32(bytes, length, entry + kPointerToRawDataAt, &s.pointerToRawData);
    sections.push_back(s);
  }
  return sections;
}

enum class From { RawOffset, Rva };

inline uint64_t StartOf(const Section& s, From from) {
  return from == From::RawOffset ? s.pointerToRawData : s.virtualAddress;
}

inline uint64_t TargetOf(const Section& s, From from) {
  return from == From::RawOffset ? s.virtualAddress : s.pointerToRawData;
}

// True when the range [start, start + SizeOfRawData) holds value. A range whose end reaches 2^32 holds
// nothing: the engine keeps its ends in 32 bits, where such an end wraps to below its start.
inline bool Holds(const Section& s, From from, uint32_t value) {
  const uint64_t start = StartOf(s, from);
  const uint64_t end = start + s.sizeOfRawData;
  return end < kTwoTo32 && start <= value && value < end;
}

// Index of the first section that holds value, or -1.
inline long FirstHolder(const std::vector<Section>& sections, From from, uint32_t value) {
  for (size_t i = 0; i < sections.size(); ++i) {
    if (Holds(sections[i], from, value)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// The mapping through the first section that holds value, modulo 2^32; 0 when none does.
inline uint32_t Map(const std::vector<Section>& sections, From from, uint32_t value) {
  const long i = FirstHolder(sections, from, value);
  if (i < 0) {
    return 0;
  }
  const Section& s = sections[i];
  return static_cast<uint32_t>(value - StartOf(s, from) + TargetOf(s, from));
}

inline bool RangesOverlap(uint64_t a, uint64_t aSize, uint64_t b, uint64_t bSize) {
  return aSize != 0 && bSize != 0 && a < b + bSize && b < a + aSize;
}

// True when no range reaches 2^32 and no two sections share a raw offset or an RVA: then the two
// mappings are each other's inverse on every value that one of them maps.
inline bool IsPlainTable(const std::vector<Section>& sections) {
  for (size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    if (uint64_t{s.pointerToRawData} + s.sizeOfRawData >= kTwoTo32 ||
        uint64_t{s.virtualAddress} + s.sizeOfRawData >= kTwoTo32) {
      return false;
    }
    for (size_t j = 0; j < i; ++j) {
      const Section& t = sections[j];
      if (RangesOverlap(s.pointerToRawData, s.sizeOfRawData, t.pointerToRawData, t.sizeOfRawData) ||
          RangesOverlap(s.virtualAddress, s.sizeOfRawData, t.virtualAddress, t.sizeOfRawData)) {
        return false;
      }
    }
  }
  return true;
}

// The value of a text of '0'-'9' and 'A'-'F', modulo 2^32.
inline uint32_t HexValue(const char* text, size_t length) {
  uint64_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const uint64_t digit = c <= '9' ? static_cast<uint64_t>(c - '0') : static_cast<uint64_t>(c - 'A' + 10);
    value = (value * 16 + digit) % kTwoTo32;
  }
  return static_cast<uint32_t>(value);
}

inline bool IsUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// --- The whole headers, as the companion reads them from a file: every field of every entry, the sizes
// that say where a value lies, and the string table of long section names.

// More distances from e_lfanew.
constexpr uint64_t kFileHeaderEnd = 24;  // the signature and IMAGE_FILE_HEADER
constexpr uint64_t kPointerToSymbolTableAt = 12;
constexpr uint64_t kNumberOfSymbolsAt = 16;
constexpr uint64_t kPe32PlusImageBaseAt = 0x30;  // 64 bits, ending where the PE32 ImageBase ends
constexpr uint64_t kImageBaseEnd = 0x38;
constexpr uint64_t kSectionAlignmentAt = kOptionalHeaderAt + 32;
constexpr uint64_t kFileAlignmentAt = kOptionalHeaderAt + 36;
constexpr uint64_t kSizeOfImageAt = kOptionalHeaderAt + 56;
constexpr uint64_t kSizeOfHeadersAt = kOptionalHeaderAt + 60;
// NumberOfRvaAndSizes, then the data directories (an RVA and a size each, at most 16 counted), and where
// the standard fields end: PE32 has BaseOfData at 24, PE32+ a wider ImageBase in its place.
constexpr uint64_t kPe32NumberOfRvaAndSizesAt = kOptionalHeaderAt + 92;
constexpr uint64_t kPe32PlusNumberOfRvaAndSizesAt = kOptionalHeaderAt + 108;
constexpr uint64_t kDirectoryEntrySize = 8;
constexpr uint32_t kMaxDirectories = 16;
constexpr uint64_t kPe32StandardFieldsSize = 28;
constexpr uint64_t kPe32PlusStandardFieldsSize = 24;
constexpr uint64_t kDosHeaderSize = 0x40;

// The rest of an IMAGE_SECTION_HEADER.
constexpr size_t kNameSize = 8;
constexpr uint64_t kVirtualSizeAt = 8;
constexpr uint64_t kPointerToRelocationsAt = 24;
constexpr uint64_t kPointerToLinenumbersAt = 28;
constexpr uint64_t kNumberOfRelocationsAt = 32;
constexpr uint64_t kNumberOfLinenumbersAt = 34;
constexpr uint64_t kCharacteristicsAt = 36;

// A COFF symbol is 18 bytes; the string table after the symbols starts with its own 4-byte size.
constexpr uint64_t kSymbolSize = 18;
constexpr uint64_t kStringTableSizeField = 4;

struct Entry {
  uint8_t name[kNameSize];
  uint32_t virtualSize;
  uint32_t virtualAddress;
  uint32_t sizeOfRawData;
  uint32_t pointerToRawData;
  uint32_t pointerToRelocations;
  uint32_t pointerToLinenumbers;
  uint32_t numberOfRelocations;
  uint32_t numberOfLinenumbers;
  uint32_t characteristics;
};

enum class Verdict { Whole, NoMzSignature, NoPeSignature, CutShort, TablePast4GiB };

struct Headers {
  Verdict verdict;
  uint64_t fileSize;
  uint64_t lfanew;
  uint32_t optionalHeaderSize;
  uint32_t count;       // NumberOfSections
  uint64_t tableStart;  // e_lfanew + 24 + SizeOfOptionalHeader
  bool pe32Plus;
  uint64_t imageBase;
  uint32_t sizeOfImage;  // 0 when the field does not lie wholly inside the file, as every field below
  uint32_t sizeOfHeaders;
  uint32_t sectionAlignment;
  uint32_t fileAlignment;
  uint64_t standardFieldsEnd;  // distances from e_lfanew
  uint64_t directoriesStart;   // just after NumberOfRvaAndSizes
  uint32_t numberOfRvaAndSizes;
  uint32_t directoryCount;  // NumberOfRvaAndSizes, but never more than 16
  uint32_t directoryAddress[kMaxDirectories];
  uint32_t directorySize[kMaxDirectories];
  uint32_t pointerToSymbolTable;
  uint32_t numberOfSymbols;
  std::vector<Entry> entries;     // Whole only: count of them, in table order
  std::vector<Section> sections;  // the same entries' mapped fields
};

inline uint64_t TableEnd(const Headers& h) {
  return h.tableStart + kSectionEntrySize * h.count;
}

// How far the headers reach: to the end of the section table, and at least to the end of ImageBase. A
// file shorter than that is cut short, and nothing past it is read.
inline uint64_t Reach(const Headers& h) {
  const uint64_t imageBaseEnd = h.lfanew + kImageBaseEnd;
  return TableEnd(h) > imageBaseEnd ? TableEnd(h) : imageBaseEnd;
}

// How far a reader of the headers may ask: their reach, and the optional header's fields up to the end
// of the data directories counted (or of NumberOfRvaAndSizes, when it reads 0), which are read where they
// lie even when the table ends before them.
inline uint64_t ReadExtent(const Headers& h) {
  const uint64_t fieldsEnd = h.lfanew + h.directoriesStart + kDirectoryEntrySize * h.directoryCount;
  return Reach(h) > fieldsEnd ? Reach(h) : fieldsEnd;
}

// A 32-bit field of the optional header where the loader reads it, whatever SizeOfOptionalHeader says,
// or 0 when its four bytes do not all lie inside the file.
inline uint32_t OptionalHeaderField(const uint8_t* bytes, size_t length, const Headers& h, uint64_t at) {
  uint32_t value = 0;
  Read32(bytes, length, h.lfanew + at, &value);
  return value;
}

inline Entry ReadEntry(const uint8_t* bytes, size_t length, uint64_t at) {
  Entry e = {};
  for (size_t i = 0; i < kNameSize; ++i) {
    e.name[i] = bytes[at + i];
  }
  Read32(bytes, length, at + kVirtualSizeAt, &e.virtualSize);
  Read32(bytes, length, at + kVirtualAddressAt, &e.virtualAddress);
  Read32(bytes, length, at + kSizeOfRawDataAt, &e.sizeOfRawData);
  Read32(bytes, length, at + kPointerToRawDataAt, &e.pointerToRawData);
  Read32(bytes, length, at + kPointerToRelocationsAt, &e.pointerToRelocations);
  Read32(bytes, length, at + kPointerToLinenumbersAt, &e.pointerToLinenumbers);
  Read16(bytes, length, at + kNumberOfRelocationsAt, &e.numberOfRelocations);
  Read16(bytes, length, at + kNumberOfLinenumbersAt, &e.numberOfLinenumbers);
  Read32(bytes, length, at + kCharacteristicsAt, &e.characteristics);
  return e;
}

// The verdict in the order a reader meets the headers: "MZ", e_lfanew, the signature where the file
// holds it, the file header, where the table lies, the file's end.
inline Headers ReadHeaders(const uint8_t* bytes, size_t length) {
  Headers h = {};
  h.fileSize = length;
  uint32_t magic = 0;
  if (!Read16(bytes, length, 0, &magic) || magic != kDosMagic) {
    h.verdict = Verdict::NoMzSignature;
    return h;
  }
  if (!Lfanew(bytes, length, &h.lfanew)) {
    h.verdict = Verdict::CutShort;
    return h;
  }
  uint32_t signature = 0;
  if (Read32(bytes, length, h.lfanew, &signature) && signature != kPeSignature) {
    h.verdict = Verdict::NoPeSignature;
    return h;
  }
  if (!Fits(length, h.lfanew, kFileHeaderEnd)) {
    // Without the file header the table lies at least 24 bytes on, which may be past 4 GiB already.
    h.verdict = h.lfanew + kFileHeaderEnd >= kTwoTo32 ? Verdict::TablePast4GiB : Verdict::CutShort;
    return h;
  }
  Read16(bytes, length, h.lfanew + kNumberOfSectionsAt, &h.count);
  Read16(bytes, length, h.lfanew + kSizeOfOptionalHeaderAt, &h.optionalHeaderSize);
  Read32(bytes, length, h.lfanew + kPointerToSymbolTableAt, &h.pointerToSymbolTable);
  Read32(bytes, length, h.lfanew + kNumberOfSymbolsAt, &h.numberOfSymbols);
  h.tableStart = h.lfanew + kOptionalHeaderAt + h.optionalHeaderSize;
  if (h.tableStart >= kTwoTo32) {
    h.verdict = Verdict::TablePast4GiB;
    return h;
  }
  if (length < Reach(h)) {
    h.verdict = Verdict::CutShort;
    return h;
  }
  h.verdict = Verdict::Whole;
  uint32_t optionalMagic = 0;
  Read16(bytes, length, h.lfanew + kOptionalMagicAt, &optionalMagic);
  h.pe32Plus = optionalMagic == kPe32PlusMagic;
  uint32_t low = 0;
  uint32_t high = 0;
  if (h.pe32Plus) {
    Read32(bytes, length, h.lfanew + kPe32PlusImageBaseAt, &low);
    Read32(bytes, length, h.lfanew + kPe32PlusImageBaseAt + 4, &high);
  } else {
    Read32(bytes, length, h.lfanew + kImageBaseAt, &low);
  }
  h.imageBase = uint64_t{high} * kTwoTo32 + low;
  h.sizeOfImage = OptionalHeaderField(bytes, length, h, kSizeOfImageAt);
  h.sizeOfHeaders = OptionalHeaderField(bytes, length, h, kSizeOfHeadersAt);
  h.sectionAlignment = OptionalHeaderField(bytes, length, h, kSectionAlignmentAt);
  h.fileAlignment = OptionalHeaderField(bytes, length, h, kFileAlignmentAt);
  const uint64_t countAt = h.pe32Plus ? kPe32PlusNumberOfRvaAndSizesAt : kPe32NumberOfRvaAndSizesAt;
  h.standardFieldsEnd =
      kOptionalHeaderAt + (h.pe32Plus ? kPe32PlusStandardFieldsSize : kPe32StandardFieldsSize);
  h.directoriesStart = countAt + 4;
  h.numberOfRvaAndSizes = OptionalHeaderField(bytes, length, h, countAt);
  h.directoryCount = std::min(h.numberOfRvaAndSizes, kMaxDirectories);
  for (uint32_t i = 0; i < h.directoryCount; ++i) {
    const uint64_t at = h.directoriesStart + kDirectoryEntrySize * i;
    h.directoryAddress[i] = OptionalHeaderField(bytes, length, h, at);
    h.directorySize[i] = OptionalHeaderField(bytes, length, h, at + 4);
  }
  for (uint64_t i = 0; i < h.count; ++i) {
    const Entry e = ReadEntry(bytes, length, h.tableStart + kSectionEntrySize * i);
    h.entries.push_back(e);
    h.sections.push_back({e.virtualAddress, e.sizeOfRawData, e.pointerToRawData});
  }
  return h;
}

// --- Where a value lies that the mapping does not convert, and whose bytes a converted one is in.

// The headers' end: SizeOfHeaders, or the end of the table when that is later.
inline uint64_t HeadersEnd(const Headers& h) {
  return h.sizeOfHeaders > TableEnd(h) ? h.sizeOfHeaders : TableEnd(h);
}

// What the loader maps of an entry, a VirtualSize of 0 read as SizeOfRawData: from its VirtualAddress,
// or from its raw data for a raw offset, where only the raw data inside the loaded size count.
inline bool InsideLoadedPart(const Entry& e, From from, uint64_t value) {
  const uint64_t loaded = e.virtualSize != 0 ? e.virtualSize : e.sizeOfRawData;
  if (from == From::Rva) {
    return e.virtualAddress <= value && value < uint64_t{e.virtualAddress} + loaded;
  }
  const uint64_t size = loaded < e.sizeOfRawData ? loaded : e.sizeOfRawData;
  return e.pointerToRawData <= value && value < uint64_t{e.pointerToRawData} + size;
}

// Where the raw data end: the furthest end of a range that holds values, 0 when none does.
inline uint64_t RawDataEnd(const Headers& h) {
  uint64_t end = 0;
  for (const Section& s : h.sections) {
    const uint64_t sectionEnd = uint64_t{s.pointerToRawData} + s.sizeOfRawData;
    if (s.sizeOfRawData != 0 && sectionEnd < kTwoTo32 && sectionEnd > end) {
      end = sectionEnd;
    }
  }
  return end;
}

enum class Place { MapsToZero, PastEndOfFile, PastSizeOfImage, Uninitialised, Headers, Overlay, Gap };

struct Placement {
  Place place;
  long entry;  // MapsToZero and Uninitialised: the entry named; else -1
};

// The places in their order, the first that holds deciding. value is 64 bits: an address far above a
// PE32+ base leaves an RVA of 4 GiB or more, which no range holds.
inline Placement PlaceOf(const Headers& h, uint64_t value, From from) {
  if (value < kTwoTo32) {
    const long holder = FirstHolder(h.sections, from, static_cast<uint32_t>(value));
    if (holder >= 0) {
      return {Place::MapsToZero, holder};
    }
  }
  if (from == From::RawOffset && value >= h.fileSize) {
    return {Place::PastEndOfFile, -1};
  }
  if (from == From::Rva) {
    if (value >= h.sizeOfImage) {
      return {Place::PastSizeOfImage, -1};
    }
    for (size_t i = 0; i < h.entries.size(); ++i) {
      if (InsideLoadedPart(h.entries[i], From::Rva, value)) {
        return {Place::Uninitialised, static_cast<long>(i)};
      }
    }
  }
  if (value < HeadersEnd(h)) {
    return {Place::Headers, -1};
  }
  if (from == From::RawOffset && value >= RawDataEnd(h)) {
    return {Place::Overlay, -1};
  }
  return {Place::Gap, -1};
}

// The later entry whose loaded part holds a value that decider holds only outside its own, or -1.
inline long ShadowingOwner(const Headers& h, size_t decider, uint32_t value, From from) {
  if (InsideLoadedPart(h.entries[decider], from, value)) {
    return -1;
  }
  for (size_t i = decider + 1; i < h.entries.size(); ++i) {
    if (InsideLoadedPart(h.entries[i], from, value)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// --- What the section listing reads and decides.

// True when some value of entry i's range lies in no earlier entry's range, so that entry i decides it:
// the earlier ranges that hold values, swept in order of their starts across entry i's range.
inline bool Decides(const std::vector<Section>& sections, size_t i, From from) {
  const Section& s = sections[i];
  const uint64_t start = StartOf(s, from);
  const uint64_t end = start + s.sizeOfRawData;
  if (s.sizeOfRawData == 0 || end >= kTwoTo32) {
    return false;
  }
  std::vector<std::pair<uint64_t, uint64_t>> earlier;
  for (size_t j = 0; j < i; ++j) {
    const uint64_t a = StartOf(sections[j], from);
    const uint64_t b = a + sections[j].sizeOfRawData;
    if (sections[j].sizeOfRawData != 0 && b < kTwoTo32) {
      earlier.push_back({a, b});
    }
  }
  std::sort(earlier.begin(), earlier.end());
  uint64_t covered = start;  // [start, covered) lies in earlier ranges
  for (const auto& range : earlier) {
    if (range.first > covered) {
      break;
    }
    if (range.second > covered) {
      covered = range.second;
    }
  }
  return covered < end;
}

// A name field "/N", N of decimal digits and zeros after them to the field's end, names the string at
// offset N of the string table.
inline bool IsLongNameField(const Entry& e, uint64_t* offset) {
  if (e.name[0] != '/' || e.name[1] < '0' || e.name[1] > '9') {
    return false;
  }
  uint64_t n = 0;
  size_t i = 1;
  while (i < kNameSize && e.name[i] >= '0' && e.name[i] <= '9') {
    n = n * 10 + (e.name[i] - '0');
    ++i;
  }
  while (i < kNameSize) {
    if (e.name[i++] != 0) {
      return false;
    }
  }
  *offset = n;
  return true;
}

struct LongName {
  enum Kind {
    NotLong,
    Found,
    OutsideTable
  } kind;                      // OutsideTable: no string table, N outside it, or past the file
  std::vector<uint8_t> bytes;  // Found: up to its zero, at most capacity of them
  bool cut;                    // a byte other than zero follows the capacity's worth, inside table and file
};

// The long name of entry e, at most capacity bytes: the string table lies after the symbols
// (PointerToSymbolTable + 18 * NumberOfSymbols, none when PointerToSymbolTable is 0); its size counts
// its own 4 bytes, and a name ends at a zero, at the table's end or at the file's.
inline LongName ReadLongName(const uint8_t* bytes, size_t length, const Headers& h, const Entry& e,
                             size_t capacity) {
  LongName name = {LongName::NotLong, {}, false};
  uint64_t offset = 0;
  uint32_t tableSize = 0;
  if (!IsLongNameField(e, &offset)) {
    return name;
  }
  name.kind = LongName::OutsideTable;
  const uint64_t table = h.pointerToSymbolTable + kSymbolSize * h.numberOfSymbols;
  if (h.pointerToSymbolTable == 0 || !Read32(bytes, length, table, &tableSize) ||
      offset < kStringTableSizeField || offset >= tableSize) {
    return name;
  }
  // A name that starts at or past the file's end is none, whatever the table's size says.
  if (table + offset >= length) {
    return name;
  }
  name.kind = LongName::Found;
  uint64_t at = table + offset;
  const uint64_t tableEnd = table + tableSize;
  while (name.bytes.size() < capacity && at < tableEnd && at < length && bytes[at] != 0) {
    name.bytes.push_back(bytes[at++]);
  }
  name.cut = name.bytes.size() == capacity && at < tableEnd && at < length && bytes[at] != 0;
  return name;
}

}  // namespace reference
