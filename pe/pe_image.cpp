/*
 * Checks the headers of a PE file held in memory and maps values between raw offsets and RVAs.
 * Each header query starts from e_lfanew and reports failure when a read would pass the buffer's
 * end. For a mapping, the section table is located afresh, then its entries are read one by one
 * until the shared rule in section_rule.h settles on one.
 */
#include "pe/pe_image.h"

#include "pe/byte_reader.h"
#include "pe/pe_format.h"

namespace {

bool ReadLfanew(const uint8_t* bytes, uint32_t length, uint32_t* lfanew) {
  return ReadLe32(bytes, length, kLfanewAt, lfanew);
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

uint32_t ReadImageBase(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  uint32_t imageBase = 0;
  if (!ReadLfanew(bytes, length, &lfanew) || !ReadLe32(bytes, length, lfanew + kImageBaseAt, &imageBase)) {
    return 0;
  }
  return imageBase;
}

// Tells a stored ImageBase of 0 from one that is cut off, since ReadImageBase returns 0 for both.
bool HoldsImageBase(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  return ReadLfanew(bytes, length, &lfanew) && HasBytes(length, lfanew + kImageBaseAt, 4);
}

bool IsPe32PlusImage(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  uint16_t magic = 0;
  return ReadLfanew(bytes, length, &lfanew) && ReadLe16(bytes, length, lfanew + kOptionalMagicAt, &magic) &&
         magic == kPe32PlusMagic;
}

bool LocateSectionTable(const uint8_t* bytes, uint32_t length, SectionTable* table) {
  SectionTable found = {0, 0, 0, 0};
  if (!ReadLfanew(bytes, length, &found.lfanew) ||
      !ReadLe16(bytes, length, found.lfanew + kNumberOfSectionsAt, &found.count) ||
      !ReadLe16(bytes, length, found.lfanew + kSizeOfOptionalHeaderAt, &found.optionalHeaderSize)) {
    return false;
  }
  // With e_lfanew 0x80 and an optional header of 0xE0 bytes, the table starts at 0x80 + 0x18 +
  // 0xE0 = 0x178. Whether entries fit in the buffer is left to ReadMappedFields.
  found.start = found.lfanew + kFileHeaderEnd + found.optionalHeaderSize;
  *table = found;
  return true;
}

bool ReadMappedFields(const uint8_t* bytes, uint32_t length, const SectionTable& table, uint32_t index,
                      MappedFields* entry) {
  const uint64_t at = table.start + kSectionEntrySize * index;
  if (index >= table.count ||
      !HasBytes(length, at + kVirtualAddressInEntry, kMappedFieldsEnd - kVirtualAddressInEntry)) {
    return false;
  }
  // The check above spans all three fields, so these reads' results need no test.
  ReadLe32(bytes, length, at + kVirtualAddressInEntry, &entry->virtualAddress);
  ReadLe32(bytes, length, at + kSizeOfRawDataInEntry, &entry->sizeOfRawData);
  ReadLe32(bytes, length, at + kPointerToRawDataInEntry, &entry->pointerToRawData);
  return true;
}

SectionMatch FindSectionInImage(const PeImage& image, uint32_t value, MapFrom from) {
  SectionTable table = {0, 0, 0, 0};
  if (!LocateSectionTable(image.bytes, image.size, &table)) {
    return kNoSectionMatch;
  }
  // Entries lie in table order, so once one runs past the buffer every later one does too.
  return FirstEntryHolding(table.count, value, from, [&image, &table](uint32_t index, MappedFields* entry) {
    return ReadMappedFields(image.bytes, image.size, table, index, entry);
  });
}

// With VirtualAddress 0x1000, PointerToRawData 0x400 and SizeOfRawData 0x200, offset 0x450 gives
// 0x1050, while 0x600 is past the range and gives 0.
uint32_t RawOffsetToRva(const PeImage& image, uint32_t rawOffset) {
  return FindSectionInImage(image, rawOffset, MapFrom::RawOffset).result;
}

// An RVA in the headers that no section's range covers gives 0, not itself.
uint32_t RvaToRawOffset(const PeImage& image, uint32_t rva) {
  return FindSectionInImage(image, rva, MapFrom::Rva).result;
}
