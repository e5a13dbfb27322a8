#include "cli/section_listing.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/values.h"
#include "cli/words.h"
#include "pe/deciding_entries.h"

namespace {

// An entry's range as the mapping reads it, its last byte included, moved by offset (a base) in digits
// digits.
void RangeText(const SectionHeader& entry, MapFrom from, uint64_t offset, uint32_t digits, bool wrap32,
               char* text, uint32_t capacity) {
  const SectionRange range = EntryRange(entry, from);
  if (!RangeHoldsValues(range)) {
    std::snprintf(text, capacity, "%s", entry.sizeOfRawData == 0 ? "none (empty)" : "none (to 2^32)");
  } else {
    uint64_t first = offset + range.start;
    uint64_t last = offset + range.end - 1;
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

// Why an entry decides no value of a kind, or that it decides some.
enum class Undecided { No, Empty, To2To32, Inside };

Undecided UndecidedOf(const SectionHeader& entry, MapFrom from, bool decides) {
  if (decides) {
    return Undecided::No;
  }
  if (!RangeHoldsValues(EntryRange(entry, from))) {
    return entry.sizeOfRawData == 0 ? Undecided::Empty : Undecided::To2To32;
  }
  return Undecided::Inside;
}

// The reason said of one range ("is empty") or of both ("are empty").
const char* ReasonOf(Undecided why, bool both) {
  switch (why) {
    case Undecided::Empty:
      return both ? "are empty" : "is empty";
    case Undecided::To2To32:
      return both ? "reach 2^32" : "reaches 2^32";
    case Undecided::Inside:
      return both ? "lie inside earlier entries'" : "lies inside earlier entries'";
    case Undecided::No:
      break;
  }
  return "";
}

// The note of an entry that decides no value of a kind, and why: its range of that kind is empty,
// reaches 2^32 or lies inside earlier entries'. Empty for an entry that decides values of both kinds.
void NoteOf(const SectionHeader& entry, const ListedEntry& listed, char* note, uint32_t capacity) {
  const Undecided raw = UndecidedOf(entry, MapFrom::RawOffset, listed.decidesRaw);
  const Undecided rva = UndecidedOf(entry, MapFrom::Rva, listed.decidesRva);
  if (raw != Undecided::No && raw == rva) {
    std::snprintf(note, capacity, "%s: its ranges %s", WordOf(ListingNote::DecidesNothing),
                  ReasonOf(raw, true));
  } else if (raw != Undecided::No && rva != Undecided::No) {
    std::snprintf(note, capacity, "%s: its raw range %s, its RVA range %s",
                  WordOf(ListingNote::DecidesNothing), ReasonOf(raw, false), ReasonOf(rva, false));
  } else if (raw != Undecided::No) {
    std::snprintf(note, capacity, "%s: its raw range %s", WordOf(ListingNote::DecidesNoRawOffset),
                  ReasonOf(raw, false));
  } else if (rva != Undecided::No) {
    std::snprintf(note, capacity, "%s: its RVA range %s", WordOf(ListingNote::DecidesNoRva),
                  ReasonOf(rva, false));
  } else {
    note[0] = '\0';
  }
}

}  // namespace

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
    texts.letters[i] = (entry.characteristics & kCharacteristicsLetters[i].bit) != 0
                           ? kCharacteristicsLetters[i].letter
                           : '-';
  }
  std::snprintf(texts.characteristics, sizeof texts.characteristics, "%s %08" PRIX32, texts.letters,
                entry.characteristics);
  RangeText(entry, MapFrom::RawOffset, 0, kHexWidth, false, texts.rawRange, sizeof texts.rawRange);
  RangeText(entry, MapFrom::Rva, 0, kHexWidth, false, texts.rvaRange, sizeof texts.rvaRange);
  // Addresses are base + RVA; a PE32 address wraps modulo 2^32, as the conversions' do.
  RangeText(entry, MapFrom::Rva, listing.base, AddressDigits(headers), !headers.pe32Plus, texts.addressRange,
            sizeof texts.addressRange);
  NoteOf(entry, listed, texts.note, sizeof texts.note);
  return texts;
}
