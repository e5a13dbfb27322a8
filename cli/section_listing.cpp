#include "cli/section_listing.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/values.h"
#include "pe/deciding_entries.h"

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

// An entry's range as the mapping reads it, its last byte included, moved by offset (a base) in digits
// digits. No value passes largest (the last address): a range that starts past it is none, and one that
// runs past it ends there, marked.
void RangeText(const SectionHeader& entry, MapFrom from, uint64_t offset, uint32_t digits, uint64_t largest,
               char* text, uint32_t capacity) {
  const SectionRange range = EntryRange(entry, from);
  const uint64_t room = largest - offset;  // offset is an address, at most largest
  if (!RangeHoldsValues(range)) {
    std::snprintf(text, capacity, "%s", entry.sizeOfRawData == 0 ? "none (empty)" : "none (to 2^32)");
  } else if (range.start > room) {
    std::snprintf(text, capacity, "none (wraps)");
  } else {
    const bool wraps = range.end - 1 > room;
    const uint64_t last = wraps ? largest : offset + range.end - 1;
    std::snprintf(text, capacity, "%0*" PRIX64 "-%0*" PRIX64 "%s", static_cast<int>(digits),
                  offset + range.start, static_cast<int>(digits), last, wraps ? kWrapsMark : "");
  }
}

// The entry's address range: the base plus its RVA range, no address past the image's last.
void AddressRangeText(const SectionListing& listing, const SectionHeader& entry,
                      char text[kAddressRangeTextCapacity]) {
  const PeHeaders& headers = *listing.headers;
  RangeText(entry, MapFrom::Rva, listing.base, AddressDigits(headers), LastAddress(headers), text,
            kAddressRangeTextCapacity);
}

uint32_t ListedNameText(const ListedEntry& listed, char text[kListedNameTextCapacity]) {
  return LongNameText(listed.name, listed.nameLength, listed.nameCut, text);
}

// The note of an entry whose range holds values that earlier entries decide, all of them.
const char* NoteOf(const SectionHeader& entry, const ListedEntry& listed) {
  const bool rawInside = RangeHoldsValues(EntryRange(entry, MapFrom::RawOffset)) && !listed.decidesRaw;
  const bool rvaInside = RangeHoldsValues(EntryRange(entry, MapFrom::Rva)) && !listed.decidesRva;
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

uint32_t LongNameText(const uint8_t* name, uint32_t length, bool cut, char text[kListedNameTextCapacity]) {
  uint32_t written = EscapedNameText(name, length, text);
  if (cut) {
    std::memcpy(text + written, kCutMark, sizeof kCutMark);
    written += sizeof kCutMark - 1;
  }
  return written;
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
    char range[kAddressRangeTextCapacity];
    AddressRangeText(*listing, headers.sections[i], range);
    const uint32_t rangeWidth = static_cast<uint32_t>(std::strlen(range));
    listing->addressWidth = rangeWidth > listing->addressWidth ? rangeWidth : listing->addressWidth;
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
  RangeText(entry, MapFrom::RawOffset, 0, kHexWidth, UINT64_MAX, texts.rawRange, sizeof texts.rawRange);
  RangeText(entry, MapFrom::Rva, 0, kHexWidth, UINT64_MAX, texts.rvaRange, sizeof texts.rvaRange);
  AddressRangeText(listing, entry, texts.addressRange);
  texts.note = NoteOf(entry, listed);
  return texts;
}
