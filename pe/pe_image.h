// The PE image model: the record of one file's bytes in memory, the header checks, and the two mappings
// between raw file offsets and RVAs through the section table. Pure functions of bytes in memory, with
// no state: the window's one held image is the loading code's (engine/image_loading.h).
#pragma once

#include <cstdint>

struct PeImage {
  uint8_t* bytes;      // private copy of the whole file; present exactly when an image is held
  uint32_t size;       // length of bytes, the file's length
  uint32_t imageBase;  // read once from bytes at load
};

// Optional-header magic of a PE32+ (64-bit) image.
constexpr uint16_t kPe32PlusMagic = 0x20B;

// True when the buffer starts with "MZ" and the 32 bits at e_lfanew are "PE\0\0".
bool IsPeFile(const uint8_t* bytes, uint32_t length);

// ImageBase, the 32 bits at e_lfanew + 0x34; 0 when the buffer is too short for it.
uint32_t ReadImageBase(const uint8_t* bytes, uint32_t length);

// True when the 32 bits of ImageBase lie inside the buffer.
bool HoldsImageBase(const uint8_t* bytes, uint32_t length);

// True when the optional-header magic (16 bits at e_lfanew + 24) marks a PE32+ image.
bool IsPe32PlusImage(const uint8_t* bytes, uint32_t length);

// Where the section table lies: e_lfanew + 24 + SizeOfOptionalHeader, as the Windows loader finds it.
struct SectionTable {
  uint64_t start;   // 64 bits: e_lfanew near 2^32 plus the header must not wrap back into the buffer
  uint16_t count;   // NumberOfSections
  uint32_t lfanew;  // where the NT headers start
  uint16_t optionalHeaderSize;  // SizeOfOptionalHeader
};

// The three fields of a section entry that the mappings read.
struct SectionEntry {
  uint32_t virtualAddress;
  uint32_t sizeOfRawData;
  uint32_t pointerToRawData;
};

// Each IMAGE_SECTION_HEADER is 40 bytes.
constexpr uint64_t kSectionEntrySize = 40;

// False when the buffer is too short for e_lfanew, NumberOfSections or SizeOfOptionalHeader.
bool LocateSectionTable(const uint8_t* bytes, uint32_t length, SectionTable* table);

// Entry index of the table; false when index is not below count or the entry's fields are not wholly
// inside the buffer.
bool ReadSectionEntry(const uint8_t* bytes, uint32_t length, const SectionTable& table, uint32_t index,
                      SectionEntry* entry);

// Each entry starts with its name: 8 bytes, padded with zeros, not terminated when all 8 are used.
constexpr uint32_t kSectionNameSize = 8;

enum class MapFrom { RawOffset, Rva };

// The first entry in table order whose range [start, start + SizeOfRawData) holds value, and the value
// mapped through it. A result of 0 counts as no match, as it does for the two mappings below.
struct SectionMatch {
  bool found;
  uint32_t index;
  uint32_t result;
};
constexpr SectionMatch kNoSectionMatch = {false, 0, 0};
SectionMatch FindSection(const PeImage& image, uint32_t value, MapFrom from);

// The rule for one entry, which every walk of a table applies in table order: true when its range
// [start, start + SizeOfRawData) holds value, the end taken modulo 2^32 (so a range that reaches 2^32
// holds nothing); *result is then the value mapped through it.
// Inline: each walk runs it on every entry, once per value.
inline bool EntryHolds(const SectionEntry& entry, uint32_t value, MapFrom from, uint32_t* result) {
  const uint32_t start = from == MapFrom::RawOffset ? entry.pointerToRawData : entry.virtualAddress;
  const uint32_t target = from == MapFrom::RawOffset ? entry.virtualAddress : entry.pointerToRawData;
  const uint32_t end = start + entry.sizeOfRawData;
  if (start <= value && value < end) {
    *result = value - start + target;
    return true;
  }
  return false;
}

// The match that the first entry holding value gives: a result of 0 cannot be told from no match, so
// the callers read it as a miss.
inline SectionMatch MatchThrough(uint32_t index, uint32_t result) {
  return result == 0 ? kNoSectionMatch : SectionMatch{true, index, result};
}

// Raw file offset to RVA through the first section whose raw range holds it; 0 when none does.
uint32_t RawOffsetToRva(const PeImage& image, uint32_t rawOffset);

// RVA to raw file offset through the first section whose RVA range holds it; 0 when none does.
uint32_t RvaToRawOffset(const PeImage& image, uint32_t rva);
