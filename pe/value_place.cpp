/*
 * Classifies a raw offset or RVA that the section mapping leaves unconverted, and finds a later
 * section entry that owns a value which an earlier one decided. Both questions compare two views
 * of an entry: the mapping's range from EntryRange, and the narrower or longer extent that the
 * loader maps, from InsideVirtualSize. PlaceValue expects a value that the mapping has already
 * failed to convert, since it reads a range hit as a mapping to 0. NoEntryShadowed tests the whole
 * table in advance, so that FindShadowedOwner can skip its scan.
 */
#include "pe/value_place.h"

namespace {

// What the loader maps for an entry, in 64 bits: VirtualAddress + VirtualSize may reach 2^32 and past.
struct Extent {
  uint64_t start;
  uint64_t end;  // excluded
};

bool Holds(const Extent& extent, uint64_t value) {
  return extent.start <= value && value < extent.end;
}

// What the loader maps for the entry: its VirtualSize from VirtualAddress, or for a raw offset the part
// of its raw data that VirtualSize covers.
Extent InsideVirtualSize(const SectionHeader& entry, MapFrom from) {
  if (from == MapFrom::Rva) {
    // Widened before adding: 0xFFFFF000 + 0x2000 must give 0x100001000, as a sum wrapped to 0x1000
    // would make the extent hold nothing.
    return {entry.virtualAddress, uint64_t{entry.virtualAddress} + LoadedSize(entry)};
  }
  // With VirtualSize 0x1234 and SizeOfRawData 0x1400, the extent is 0x1234 bytes and the last
  // 0x1CC are padding.
  const uint32_t size = LoadedSize(entry) < entry.sizeOfRawData ? LoadedSize(entry) : entry.sizeOfRawData;
  return {entry.pointerToRawData, uint64_t{entry.pointerToRawData} + size};
}

}  // namespace

uint32_t LoadedSize(const SectionHeader& entry) {
  return entry.virtualSize != 0 ? entry.virtualSize : entry.sizeOfRawData;
}

uint64_t RawDataEnd(const PeHeaders& headers) {
  uint64_t end = 0;
  for (uint32_t i = 0; i < headers.table.count; ++i) {
    const SectionRange range = EntryRange(headers.sections[i], MapFrom::RawOffset);
    if (RangeHoldsValues(range) && range.end > end) {
      end = range.end;
    }
  }
  return end;
}

uint64_t HeadersEnd(const PeHeaders& headers) {
  const uint64_t tableEnd = headers.table.start + kSectionEntrySize * headers.table.count;
  return headers.sizeOfHeaders > tableEnd ? headers.sizeOfHeaders : tableEnd;
}

ValuePlace PlaceValue(const PeHeaders& headers, uint64_t value, MapFrom from) {
  for (uint32_t i = 0; i < headers.table.count; ++i) {
    if (RangeHoldsWide(EntryRange(headers.sections[i], from), value)) {
      return {Place::MapsToZero, i};
    }
  }
  if (from == MapFrom::RawOffset) {
    if (value >= headers.fileSize) {
      return {Place::PastEndOfFile, 0};
    }
  } else {
    if (value >= headers.sizeOfImage) {
      return {Place::PastSizeOfImage, 0};
    }
    // The first loop has ruled out the raw ranges, so a hit here is in an entry's tail.
    for (uint32_t i = 0; i < headers.table.count; ++i) {
      if (Holds(InsideVirtualSize(headers.sections[i], MapFrom::Rva), value)) {
        return {Place::Uninitialised, i};
      }
    }
  }
  if (value < HeadersEnd(headers)) {
    return {Place::Headers, 0};
  }
  // Tested after the headers: with no raw data RawDataEnd is 0, which would otherwise claim the
  // header bytes too.
  if (from == MapFrom::RawOffset && value >= RawDataEnd(headers)) {
    return {Place::Overlay, 0};
  }
  return {Place::Gap, 0};
}

bool NoEntryShadowed(const SectionHeader* sections, uint32_t count) {
  if (count > kShadowCheckedEntries) {
    return false;
  }
  const MapFrom spaces[] = {MapFrom::RawOffset, MapFrom::Rva};
  for (const MapFrom from : spaces) {
    for (uint32_t j = 0; j < count; ++j) {
      const SectionRange range = EntryRange(sections[j], from);
      if (!RangeHoldsValues(range)) {
        continue;
      }
      for (uint32_t i = j + 1; i < count; ++i) {
        const Extent inside = InsideVirtualSize(sections[i], from);
        // An empty extent strictly inside the range also counts as a meeting, which costs only the
        // scan in FindShadowedOwner.
        if (inside.start < range.end && range.start < inside.end) {
          return false;
        }
      }
    }
  }
  return true;
}

bool FindShadowedOwner(const PeHeaders& headers, uint32_t decider, uint32_t value, MapFrom from,
                       uint32_t* owner) {
  // The bound on decider must come before it indexes sections; *owner is left untouched whenever
  // the result is false.
  if (headers.noEntryShadowed || decider >= headers.table.count ||
      Holds(InsideVirtualSize(headers.sections[decider], from), value)) {
    return false;
  }
  for (uint32_t i = decider + 1; i < headers.table.count; ++i) {
    if (Holds(InsideVirtualSize(headers.sections[i], from), value)) {
      *owner = i;
      return true;
    }
  }
  return false;
}
