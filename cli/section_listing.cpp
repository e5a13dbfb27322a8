#include "cli/section_listing.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/values.h"

namespace {

// The characteristics that a reader looks for, one letter each in this order; '-' where the bit is clear.
struct FlagLetter {
  uint32_t bit;
  char letter;
};
constexpr FlagLetter kFlagLetters[kFlagsWidth] = {
    {0x00000020, 'C'},  // IMAGE_SCN_CNT_CODE
    {0x00000040, 'I'},  // IMAGE_SCN_CNT_INITIALIZED_DATA
    {0x00000080, 'U'},  // IMAGE_SCN_CNT_UNINITIALIZED_DATA
    {0x02000000, 'D'},  // IMAGE_SCN_MEM_DISCARDABLE
    {0x10000000, 'S'},  // IMAGE_SCN_MEM_SHARED
    {0x40000000, 'R'},  // IMAGE_SCN_MEM_READ
    {0x80000000, 'W'},  // IMAGE_SCN_MEM_WRITE
    {0x20000000, 'X'},  // IMAGE_SCN_MEM_EXECUTE
};

struct Range {
  uint32_t start;
  uint32_t size;
  bool holdsValues;
};

// A range holds values exactly when it holds its first one, by the mapping's own test (start <= v <
// start + size modulo 2^32): so an empty range, or one that reaches 2^32, holds none here either.
Range RangeOf(const SectionHeader& entry, MapFrom from) {
  const uint32_t start = from == MapFrom::RawOffset ? entry.pointerToRawData : entry.virtualAddress;
  uint32_t mapped = 0;
  const bool holds =
      EntryHolds({entry.virtualAddress, entry.sizeOfRawData, entry.pointerToRawData}, start, from, &mapped);
  return {start, entry.sizeOfRawData, holds};
}

int CompareValues(const void* a, const void* b) {
  const uint32_t x = *static_cast<const uint32_t*>(a);
  const uint32_t y = *static_cast<const uint32_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

uint32_t IndexOf(const uint32_t* points, uint32_t count, uint32_t value) {
  uint32_t low = 0;
  uint32_t high = count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (points[middle] < value) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The first piece at or after piece that no earlier entry covers; next[] points past covered pieces.
uint32_t FirstUncovered(uint32_t* next, uint32_t piece) {
  uint32_t root = piece;
  while (next[root] != root) {
    root = next[root];
  }
  while (next[piece] != root) {
    const uint32_t following = next[piece];
    next[piece] = root;
    piece = following;
  }
  return root;
}

// A range as the mapping reads it, its last byte included, moved by offset (a base) in digits digits.
void RangeText(const Range& range, uint64_t offset, uint32_t digits, bool wrap32, char* text,
               uint32_t capacity) {
  if (range.size == 0) {
    std::snprintf(text, capacity, "none (empty)");
  } else if (!range.holdsValues) {
    std::snprintf(text, capacity, "none (to 2^32)");
  } else {
    uint64_t first = offset + range.start;
    uint64_t last = first + range.size - 1;
    if (wrap32) {
      first &= UINT32_MAX;
      last &= UINT32_MAX;
    }
    std::snprintf(text, capacity, "%0*" PRIX64 "-%0*" PRIX64, static_cast<int>(digits), first,
                  static_cast<int>(digits), last);
  }
}

uint32_t ListedNameText(const ListedEntry& listed, char text[kListedNameTextCapacity]) {
  uint32_t length = EscapedNameText(listed.name, listed.nameLength, text);
  if (listed.nameCut) {
    std::memcpy(text + length, kCutMark, sizeof kCutMark);
    length += sizeof kCutMark - 1;
  }
  return length;
}

// The note of an entry whose range holds values that earlier entries decide, all of them.
const char* NoteOf(const SectionHeader& entry, const ListedEntry& listed) {
  const bool rawInside = RangeOf(entry, MapFrom::RawOffset).holdsValues && !listed.decidesRaw;
  const bool rvaInside = RangeOf(entry, MapFrom::Rva).holdsValues && !listed.decidesRva;
  if (rawInside && rvaInside) {
    return "decides nothing: its ranges lie inside earlier entries'";
  }
  if (rawInside) {
    return "decides no raw offset: its raw range lies inside earlier entries'";
  }
  if (rvaInside) {
    return "decides no RVA: its RVA range lies inside earlier entries'";
  }
  return "";
}

}  // namespace

bool FindDecidingEntries(const SectionHeader* sections, uint32_t count, MapFrom from, bool* decides) {
  // The ranges' ends cut the values into pieces; painting each entry's pieces in table order, an entry
  // decides a value exactly when one of its pieces is still unpainted.
  uint32_t* points = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (2 * uint64_t{count} + 1)));
  uint32_t* next = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (2 * uint64_t{count} + 1)));
  if (points == nullptr || next == nullptr) {
    std::free(points);
    std::free(next);
    return false;
  }
  uint32_t pointCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Range range = RangeOf(sections[i], from);
    if (range.holdsValues) {
      points[pointCount++] = range.start;
      points[pointCount++] = range.start + range.size;  // below 2^32, as the range holds values
    }
  }
  std::qsort(points, pointCount, sizeof(uint32_t), CompareValues);
  uint32_t unique = 0;
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (unique == 0 || points[unique - 1] != points[i]) {
      points[unique++] = points[i];
    }
  }
  // Piece p is [points[p], points[p + 1]); the last point starts no piece and is never painted.
  for (uint32_t p = 0; p < unique; ++p) {
    next[p] = p;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Range range = RangeOf(sections[i], from);
    decides[i] = false;
    if (!range.holdsValues) {
      continue;
    }
    const uint32_t end = IndexOf(points, unique, range.start + range.size);
    for (uint32_t p = FirstUncovered(next, IndexOf(points, unique, range.start)); p < end;
         p = FirstUncovered(next, p)) {
      decides[i] = true;
      next[p] = p + 1;
    }
  }
  std::free(points);
  std::free(next);
  return true;
}

bool PrepareSectionListing(const ByteSource& source, const PeHeaders& headers, const uint64_t* base,
                           SectionListing* listing) {
  const uint32_t count = headers.table.count;
  *listing = {&headers, nullptr, base != nullptr, base != nullptr ? *base : headers.imageBase, 0, 0};
  listing->entries = static_cast<ListedEntry*>(std::calloc(count > 0 ? count : 1, sizeof(ListedEntry)));
  bool* decides = static_cast<bool*>(std::malloc(count > 0 ? count : 1));
  if (listing->entries == nullptr || decides == nullptr) {
    std::free(decides);
    FreeSectionListing(listing);
    return false;
  }
  bool enough = FindDecidingEntries(headers.sections, count, MapFrom::RawOffset, decides);
  for (uint32_t i = 0; enough && i < count; ++i) {
    listing->entries[i].decidesRaw = decides[i];
  }
  enough = enough && FindDecidingEntries(headers.sections, count, MapFrom::Rva, decides);
  for (uint32_t i = 0; enough && i < count; ++i) {
    listing->entries[i].decidesRva = decides[i];
  }
  std::free(decides);
  if (!enough) {
    FreeSectionListing(listing);
    return false;
  }
  char indexText[12];
  const int indexDigits = std::snprintf(indexText, sizeof indexText, "%u", count > 0 ? count - 1 : 0);
  listing->indexWidth = static_cast<uint32_t>(indexDigits);
  for (uint32_t i = 0; i < count; ++i) {
    ListedEntry& listed = listing->entries[i];
    const LongNameResult name = ReadLongSectionName(source, headers, headers.sections[i], listed.name,
                                                    kLongNameCapacity, &listed.nameLength, &listed.nameCut);
    if (name != LongNameResult::Found) {
      std::memcpy(listed.name, headers.sections[i].name, kSectionNameSize);
      listed.nameLength = kSectionNameSize;
      listed.nameCut = false;
    }
    char text[kListedNameTextCapacity];
    const uint32_t width = ListedNameText(listed, text);
    listing->nameWidth = width > listing->nameWidth ? width : listing->nameWidth;
  }
  return true;
}

void FreeSectionListing(SectionListing* listing) {
  std::free(listing->entries);
  listing->entries = nullptr;
}

ListedEntryTexts ListedEntryTextsOf(const SectionListing& listing, uint32_t index) {
  const PeHeaders& headers = *listing.headers;
  const SectionHeader& entry = headers.sections[index];
  const ListedEntry& listed = listing.entries[index];
  ListedEntryTexts texts = {};
  std::snprintf(texts.index, sizeof texts.index, "%u", static_cast<unsigned>(index));
  ListedNameText(listed, texts.name);
  SectionNameText(entry.name, texts.nameField);
  const uint32_t fields[kListedFieldCount] = {entry.virtualSize, entry.virtualAddress, entry.sizeOfRawData,
                                              entry.pointerToRawData};
  for (uint32_t i = 0; i < kListedFieldCount; ++i) {
    std::snprintf(texts.fields[i], sizeof texts.fields[i], "%08" PRIX32, fields[i]);
  }
  for (uint32_t i = 0; i < kFlagsWidth; ++i) {
    texts.letters[i] = (entry.characteristics & kFlagLetters[i].bit) != 0 ? kFlagLetters[i].letter : '-';
  }
  std::snprintf(texts.characteristics, sizeof texts.characteristics, "%s %08" PRIX32, texts.letters,
                entry.characteristics);
  RangeText(RangeOf(entry, MapFrom::RawOffset), 0, kHexWidth, false, texts.rawRange, sizeof texts.rawRange);
  RangeText(RangeOf(entry, MapFrom::Rva), 0, kHexWidth, false, texts.rvaRange, sizeof texts.rvaRange);
  // Addresses are base + RVA; a PE32 address wraps modulo 2^32, as the conversions' do.
  RangeText(RangeOf(entry, MapFrom::Rva), listing.base, AddressDigits(headers), !headers.pe32Plus,
            texts.addressRange, sizeof texts.addressRange);
  texts.note = NoteOf(entry, listed);
  return texts;
}
