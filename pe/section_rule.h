// The section table's rule, the one thing that every reader of the table shares: the window's walk over
// its held image (pe_image.h), the companion's header view (pe_headers.h), where a value lies
// (value_place.h), which entries decide (deciding_entries.h) and the companion's listing. An entry's range
// in one direction is [start, start + SizeOfRawData), its end taken modulo 2^32, so that a range that
// reaches 2^32 holds nothing; the first entry in table order whose range holds a value decides, and maps
// it to the same distance from its other start; a result of 0 counts as no match.
// Inline: the walks run it on every entry, once per value, and must not call out or allocate.
#pragma once

#include <cstdint>

// Each IMAGE_SECTION_HEADER is 40 bytes.
constexpr uint64_t kSectionEntrySize = 40;

// Each entry starts with its name: 8 bytes, padded with zeros, not terminated when all 8 are used.
constexpr uint32_t kSectionNameSize = 8;

// Where the section table lies: e_lfanew + 24 + SizeOfOptionalHeader, as the Windows loader finds it.
struct SectionTable {
  uint64_t start;   // 64 bits: e_lfanew near 2^32 plus the header must not wrap back into the buffer
  uint16_t count;   // NumberOfSections
  uint32_t lfanew;  // where the NT headers start
  uint16_t optionalHeaderSize;  // SizeOfOptionalHeader
};

enum class MapFrom { RawOffset, Rva };

// The three fields of a section entry that the rule reads.
struct MappedFields {
  uint32_t virtualAddress;
  uint32_t sizeOfRawData;
  uint32_t pointerToRawData;
};

// An entry's range in one direction: [start, end), end = start + SizeOfRawData modulo 2^32. It holds
// nothing when it is empty (end == start) or reaches 2^32 (end then wraps below start).
struct SectionRange {
  uint32_t start;
  uint32_t end;
};

inline SectionRange EntryRange(const MappedFields& entry, MapFrom from) {
  const uint32_t start = from == MapFrom::RawOffset ? entry.pointerToRawData : entry.virtualAddress;
  return {start, start + entry.sizeOfRawData};
}

inline bool RangeHolds(const SectionRange& range, uint32_t value) {
  return range.start <= value && value < range.end;
}

// The same for a 64-bit value (an RVA far above a PE32+ base): one of 2^32 or more no range holds.
inline bool RangeHoldsWide(const SectionRange& range, uint64_t value) {
  return value <= UINT32_MAX && RangeHolds(range, static_cast<uint32_t>(value));
}

// A range holds values exactly when it holds its first one.
inline bool RangeHoldsValues(const SectionRange& range) {
  return RangeHolds(range, range.start);
}

// The first entry in table order whose range holds value, and the value mapped through it.
struct SectionMatch {
  bool found;
  uint32_t index;
  uint32_t result;
};
constexpr SectionMatch kNoSectionMatch = {false, 0, 0};

// What entry adds to a value of its range to map it: the start of its other range less that of its
// range, modulo 2^32.
inline uint32_t EntryShift(const MappedFields& entry, MapFrom from) {
  const uint32_t target = from == MapFrom::RawOffset ? entry.virtualAddress : entry.pointerToRawData;
  return target - EntryRange(entry, from).start;
}

// True when entry's range holds value; *result is then the value mapped through it.
inline bool EntryHolds(const MappedFields& entry, uint32_t value, MapFrom from, uint32_t* result) {
  if (!RangeHolds(EntryRange(entry, from), value)) {
    return false;
  }
  *result = value + EntryShift(entry, from);
  return true;
}

// The match that the first entry holding value gives: a result of 0 cannot be told from no match, so
// the callers read it as a miss.
inline SectionMatch MatchThrough(uint32_t index, uint32_t result) {
  return result == 0 ? kNoSectionMatch : SectionMatch{true, index, result};
}

// The walk of every reader: entries in table order, the first whose range holds value deciding.
// entryAt(i, &entry) gives entry i, or false where the table is cut short; no later entry is asked for.
template <typename EntryAt>
inline SectionMatch FirstEntryHolding(uint32_t count, uint32_t value, MapFrom from, EntryAt entryAt) {
  for (uint32_t i = 0; i < count; ++i) {
    MappedFields entry = {0, 0, 0};
    if (!entryAt(i, &entry)) {
      return kNoSectionMatch;
    }
    uint32_t result = 0;
    if (EntryHolds(entry, value, from, &result)) {
      return MatchThrough(i, result);
    }
  }
  return kNoSectionMatch;
}
