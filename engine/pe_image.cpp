/*
 * Recognises a PE file in a byte buffer, reads its ImageBase and maps numbers between raw offsets
 * and RVAs. Each header read starts from e_lfanew, and the mappings go on through
 * LocateSectionTable, which finds the table, and FindSection, which walks its entries until one
 * holds the value. Reads are checked against the buffer's length, so a short file ends in false or
 * 0. The functions keep no state between calls.
 */
#include "pe_image.h"

#include "byte_reader.h"

PeImage g_heldImage = {nullptr, 0, 0};

namespace {

// Read little-endian, so the low byte 0x4D, 'M', is the first in the file.
constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint64_t kLfanewPosition = 0x3C;

// Distances from e_lfanew.
constexpr uint64_t kNumberOfSectionsOffset = 6;
constexpr uint64_t kSizeOfOptionalHeaderOffset = 20;
constexpr uint64_t kOptionalMagicOffset = 24;
// The PE32 position: 24 bytes to the optional header and 28 into it. PE32+ places the field
// elsewhere, so IsPe32PlusImage has to rule that format out first.
constexpr uint64_t kImageBaseOffset = 0x34;
// The optional header follows the signature (4) and IMAGE_FILE_HEADER (20); the section table follows
// the optional header, whatever its size, as the loader's IMAGE_FIRST_SECTION finds it.
constexpr uint64_t kOptionalHeaderOffset = 24;

// IMAGE_SECTION_HEADER and the three of its fields that the mappings read.
constexpr uint64_t kVirtualAddressInEntry = 12;
constexpr uint64_t kSizeOfRawDataInEntry = 16;
constexpr uint64_t kPointerToRawDataInEntry = 20;
// The end of PointerToRawData, 20 + 4; an entry's later bytes are not needed by the mappings.
constexpr uint64_t kEntryFieldsEnd = 24;

bool ReadLfanew(const uint8_t* bytes, uint32_t length, uint32_t* lfanew) {
  return ReadLe32(bytes, length, kLfanewPosition, lfanew);
}

}  // namespace

bool IsPeFile(const uint8_t* bytes, uint32_t length) {
  uint16_t magic = 0;
  if (!ReadLe16(bytes, length, 0, &magic) || magic != kDosMagic) {
    return false;
  }
  uint32_t lfanew = 0;
  uint32_t signature = 0;
  return ReadLfanew(bytes, length, &lfanew) && ReadLe32(bytes, length, lfanew, &signature) &&
         signature == kPeSignature;
}

// A stored ImageBase of 0 looks the same as a failed read; HoldsImageBase tells the two apart.
uint32_t ReadImageBase(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  uint32_t imageBase = 0;
  if (!ReadLfanew(bytes, length, &lfanew) ||
      !ReadLe32(bytes, length, lfanew + kImageBaseOffset, &imageBase)) {
    return 0;
  }
  return imageBase;
}

bool HoldsImageBase(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  // The sum is 64-bit, so a huge e_lfanew cannot wrap back into the buffer: 0xFFFFFFF0 + 0x34 is
  // 0x100000024.
  return ReadLfanew(bytes, length, &lfanew) && HasBytes(length, lfanew + kImageBaseOffset, 4);
}

// False also covers a buffer too short for the magic, so it does not by itself prove a PE32 image.
bool IsPe32PlusImage(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  uint16_t magic = 0;
  return ReadLfanew(bytes, length, &lfanew) &&
         ReadLe16(bytes, length, lfanew + kOptionalMagicOffset, &magic) && magic == kPe32PlusMagic;
}

bool LocateSectionTable(const uint8_t* bytes, uint32_t length, SectionTable* table) {
  uint32_t lfanew = 0;
  uint16_t count = 0;
  uint16_t optionalHeaderSize = 0;
  if (!ReadLfanew(bytes, length, &lfanew) ||
      !ReadLe16(bytes, length, lfanew + kNumberOfSectionsOffset, &count) ||
      !ReadLe16(bytes, length, lfanew + kSizeOfOptionalHeaderOffset, &optionalHeaderSize)) {
    return false;
  }
  // With e_lfanew 0x80 and an optional header of 0xE0 bytes the table starts at 0x80 + 0x18 + 0xE0
  // = 0x178. Neither start nor count is checked against the length here; ReadSectionEntry does
  // that for each entry.
  table->start = lfanew + kOptionalHeaderOffset + optionalHeaderSize;
  table->count = count;
  table->lfanew = lfanew;
  table->optionalHeaderSize = optionalHeaderSize;
  return true;
}

bool ReadSectionEntry(const uint8_t* bytes, uint32_t length, const SectionTable& table, uint32_t index,
                      SectionEntry* entry) {
  const uint64_t at = table.start + kSectionEntrySize * index;
  if (index >= table.count ||
      !HasBytes(length, at + kVirtualAddressInEntry, kEntryFieldsEnd - kVirtualAddressInEntry)) {
    return false;
  }
  // The results can be ignored because the one test above covers all 12 bytes of the three fields.
  ReadLe32(bytes, length, at + kVirtualAddressInEntry, &entry->virtualAddress);
  ReadLe32(bytes, length, at + kSizeOfRawDataInEntry, &entry->sizeOfRawData);
  ReadLe32(bytes, length, at + kPointerToRawDataInEntry, &entry->pointerToRawData);
  return true;
}

// Table order decides when ranges overlap: the first entry that holds the value wins. A table cut
// short still serves values held by the entries before the cut.
SectionMatch FindSection(const PeImage& image, uint32_t value, MapFrom from) {
  SectionTable table = {0, 0, 0, 0};
  if (!LocateSectionTable(image.bytes, image.size, &table)) {
    return kNoSectionMatch;
  }
  for (uint32_t i = 0; i < table.count; ++i) {
    SectionEntry entry = {0, 0, 0};
    // Entries lie in table order, so once one runs past the buffer every later one does too.
    if (!ReadSectionEntry(image.bytes, image.size, table, i, &entry)) {
      return kNoSectionMatch;
    }
    uint32_t result = 0;
    if (EntryHolds(entry, value, from, &result)) {
      return MatchThrough(i, result);
    }
  }
  return kNoSectionMatch;
}

uint32_t RawOffsetToRva(const PeImage& image, uint32_t rawOffset) {
  return FindSection(image, rawOffset, MapFrom::RawOffset).result;
}

uint32_t RvaToRawOffset(const PeImage& image, uint32_t rva) {
  return FindSection(image, rva, MapFrom::Rva).result;
}
