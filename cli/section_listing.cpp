/*
 * Turns the section table into texts that a printer can lay out as they are. PrepareSectionListing
 * must come first: it stores the base, finds which entries decide raw offsets and RVAs, reads the
 * names and measures the columns. ListedEntryTextsOf then builds one entry's cells from that state
 * at each call, without reading the file. Both go through the same name and address functions, so
 * the widths measured are those of the texts shown.
 */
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
    // The last byte is held against room before offset is added, so that no sum overflows unseen.
    // With largest FFFFFFFF and offset FFFFF000, room is FFF: a range with start 800 and end 1800
    // has its last byte at 17FF, past room, and gives "FFFFF800-FFFFFFFF (wraps)".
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

// Why an entry decides no value of a kind, or that it decides some.
enum class Undecided { No, Empty, To2To32, Inside };

Undecided UndecidedOf(const SectionHeader& entry, MapFrom from, bool decides) {
  if (decides) {
    return Undecided::No;
  }
  // The entry's own range is judged first; Inside is what remains, a range that holds values but
  // decides none of them.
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
  // A reason shared by both ranges is said once, as in "its ranges are empty"; two different
  // reasons each name their range. ReasonOf is reached only for a reason other than No, so its
  // empty string never ends a note.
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

uint32_t LongNameText(const uint8_t* name, uint32_t length, bool cut, char text[kListedNameTextCapacity]) {
  uint32_t written = EscapedNameText(name, length, text);
  if (cut) {
    // The mark is copied with its NUL, which the length leaves out. The capacity allows for the
    // longest name: 64 bytes at four characters each make 256, and the mark and its NUL take the
    // last four.
    std::memcpy(text + written, kCutMark, sizeof kCutMark);
    written += sizeof kCutMark - 1;
  }
  return written;
}

bool PrepareSectionListing(const ByteSource& source, const PeHeaders& headers, const uint64_t* base,
                           SectionListing* listing) {
  // The listing keeps a pointer to headers, not a copy, so headers must outlive it.
  const uint32_t count = headers.table.count;
  *listing = {&headers, nullptr, base != nullptr, base != nullptr ? *base : headers.imageBase, 0, 0};
  // At least one element is asked for, since a request for none may give null, which would pass
  // for a lack of memory.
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
  // One scratch array serves both kinds, so the raw answers must be copied out before this call
  // overwrites them; enough keeps the array of a failed call from being read.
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
  // The width is that of the highest index, not of the count: 10 entries end at index 9 and need
  // one digit, 11 need two.
  const int indexDigits = std::snprintf(indexText, sizeof indexText, "%u", count > 0 ? count - 1 : 0);
  listing->indexWidth = static_cast<uint32_t>(indexDigits);
  for (uint32_t i = 0; i < count; ++i) {
    ListedEntry& listed = listing->entries[i];
    const LongNameResult name = ReadLongSectionName(source, headers, headers.sections[i], listed.name,
                                                    kLongNameCapacity, &listed.nameLength, &listed.nameCut);
    // Any result but Found falls back to the name field; length and cut are set anew, whatever the
    // attempt left in them.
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
  // Cleared so that a second call, as after a failed PrepareSectionListing, frees nothing.
  listing->entries = nullptr;
}

ListedEntryTexts ListedEntryTextsOf(const SectionListing& listing, uint32_t index) {
  const PeHeaders& headers = *listing.headers;
  const SectionHeader& entry = headers.sections[index];
  const ListedEntry& listed = listing.entries[index];
  // The zero fill gives letters its closing NUL, which the loop over the flags does not write and
  // the "%s" after it needs. index must be below the table's count.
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
  // With no offset and the largest 64-bit value as the limit, neither range can wrap, so these
  // texts need no room for the mark.
  RangeText(entry, MapFrom::RawOffset, 0, kHexWidth, UINT64_MAX, texts.rawRange, sizeof texts.rawRange);
  RangeText(entry, MapFrom::Rva, 0, kHexWidth, UINT64_MAX, texts.rvaRange, sizeof texts.rvaRange);
  AddressRangeText(listing, entry, texts.addressRange);
  NoteOf(entry, listed, texts.note, sizeof texts.note);
  return texts;
}
