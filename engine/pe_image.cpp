#include "pe_image.h"

#include "byte_reader.h"

PeImage g_heldImage = {nullptr, 0, 0};

namespace {

constexpr uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint64_t kLfanewPosition = 0x3C;

// Distances from e_lfanew.
constexpr uint64_t kNumberOfSectionsOffset = 6;
constexpr uint64_t kOptionalMagicOffset = 24;
constexpr uint64_t kImageBaseOffset = 0x34;
// Signature (4) + IMAGE_FILE_HEADER (20) + IMAGE_OPTIONAL_HEADER32 (224).
constexpr uint64_t kSectionTableOffset = 248;

// IMAGE_SECTION_HEADER and the three of its fields that the mappings read.
constexpr uint64_t kSectionEntrySize = 40;
constexpr uint64_t kVirtualAddressInEntry = 12;
constexpr uint64_t kSizeOfRawDataInEntry = 16;
constexpr uint64_t kPointerToRawDataInEntry = 20;
constexpr uint64_t kEntryFieldsEnd = 24;

bool ReadLfanew(const uint8_t* bytes, uint32_t length, uint32_t* lfanew) {
  return ReadLe32(bytes, length, kLfanewPosition, lfanew);
}

enum class MapFrom { RawOffset, Rva };

// Walks the section table in order; the first entry whose half-open range [start, start + SizeOfRawData)
// holds value decides. Ends wrap modulo 2^32, so a range that reaches 2^32 never matches.
uint32_t MapThroughSections(const PeImage& image, uint32_t value, MapFrom from) {
  uint32_t lfanew = 0;
  uint16_t sectionCount = 0;
  if (!ReadLfanew(image.bytes, image.size, &lfanew) ||
      !ReadLe16(image.bytes, image.size, lfanew + kNumberOfSectionsOffset, &sectionCount)) {
    return 0;
  }
  const uint64_t tableStart = lfanew + kSectionTableOffset;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const uint64_t entry = tableStart + kSectionEntrySize * i;
    // Entries lie in table order, so once one runs past the buffer every later one does too.
    if (!HasBytes(image.size, entry + kVirtualAddressInEntry, kEntryFieldsEnd - kVirtualAddressInEntry)) {
      return 0;
    }
    uint32_t virtualAddress = 0;
    uint32_t sizeOfRawData = 0;
    uint32_t pointerToRawData = 0;
    ReadLe32(image.bytes, image.size, entry + kVirtualAddressInEntry, &virtualAddress);
    ReadLe32(image.bytes, image.size, entry + kSizeOfRawDataInEntry, &sizeOfRawData);
    ReadLe32(image.bytes, image.size, entry + kPointerToRawDataInEntry, &pointerToRawData);

    const uint32_t start = from == MapFrom::RawOffset ? pointerToRawData : virtualAddress;
    const uint32_t target = from == MapFrom::RawOffset ? virtualAddress : pointerToRawData;
    const uint32_t end = start + sizeOfRawData;
    if (start <= value && value < end) {
      return value - start + target;
    }
  }
  return 0;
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
  if (!ReadLfanew(bytes, length, &lfanew) ||
      !ReadLe32(bytes, length, lfanew + kImageBaseOffset, &imageBase)) {
    return 0;
  }
  return imageBase;
}

bool HoldsImageBase(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  return ReadLfanew(bytes, length, &lfanew) && HasBytes(length, lfanew + kImageBaseOffset, 4);
}

bool IsPe32PlusImage(const uint8_t* bytes, uint32_t length) {
  uint32_t lfanew = 0;
  uint16_t magic = 0;
  return ReadLfanew(bytes, length, &lfanew) &&
         ReadLe16(bytes, length, lfanew + kOptionalMagicOffset, &magic) && magic == kPe32PlusMagic;
}

uint32_t RawOffsetToRva(const PeImage& image, uint32_t rawOffset) {
  return MapThroughSections(image, rawOffset, MapFrom::RawOffset);
}

uint32_t RvaToRawOffset(const PeImage& image, uint32_t rva) {
  return MapThroughSections(image, rva, MapFrom::Rva);
}
