// A second, deliberately plain reading of the parts of a PE file that the engine looks at, for the fuzz
// targets to compare the engine's every answer with. It is written from the engine's documented rules,
// not from its code, and does all arithmetic in 64 bits, so that nothing here can wrap by accident.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace reference
