#include "cli/section_listing.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/values.h"
#include "pe/deciding_entries.h"

namespace {

constexpr uint32_t kHeadingLines = 3;      // the bases, the table's position, the column heading
constexpr uint32_t kJsonHeadingLines = 1;  // the image's object
constexpr uint32_t kColumnGap = 2;
constexpr uint32_t kHexWidth = 8;
constexpr uint32_t kRangeWidth = 2 * kHexWidth + 1;                      // "00000400-000017FF"
constexpr uint32_t kAddressRangeWidth = 2 * 16 + 1;                      // a PE32+ address range
constexpr uint32_t kFlagsWidth = 8;                                      // one place per letter below
constexpr uint32_t kCharacteristicsWidth = kFlagsWidth + 1 + kHexWidth;  // "C----R-X 60000020"
constexpr uint32_t kListedNameTextCapacity = 4 * kLongNameCapacity + 4;  // escaped, and "..."
constexpr char kCutMark[] = "...";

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

struct EntryTexts {
  char index[12];
  char name[kListedNameTextCapacity];
  char nameField[kNameTextCapacity];
  char fields[4][kHexWidth + 1];  // VirtualSize, VirtualAddress, SizeOfRawData, PointerToRawData
  char letters[kFlagsWidth + 1];
  char characteristics[kCharacteristicsWidth + 1];  // the letters and the raw value
  char rawRange[kRangeWidth + 1];
  char rvaRange[kRangeWidth + 1];
  char addressRange[kAddressRangeWidth + 1];
  const char* note;
};

uint32_t ListedNameText(const ListedEntry& entry, char text[kListedNameTextCapacity]) {
  uint32_t length = EscapedNameText(entry.name, entry.nameLength, text);
  if (entry.nameCut) {
    std::memcpy(text + length, kCutMark, sizeof kCutMark);
    length += sizeof kCutMark - 1;
  }
  return length;
}

// The note of an entry whose range holds values that earlier entries decide, all of them.
const char* NoteOf(const SectionHeader& header, const ListedEntry& entry) {
  const bool rawInside = RangeHoldsValues(EntryRange(header, MapFrom::RawOffset)) && !entry.decidesRaw;
  const bool rvaInside = RangeHoldsValues(EntryRange(header, MapFrom::Rva)) && !entry.decidesRva;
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

EntryTexts TextsOf(const SectionListing& listing, uint32_t index) {
  const PeHeaders& headers = *listing.headers;
  const SectionHeader& header = headers.sections[index];
  const ListedEntry& entry = listing.entries[index];
  EntryTexts texts = {};
  std::snprintf(texts.index, sizeof texts.index, "%u", static_cast<unsigned>(index));
  ListedNameText(entry, texts.name);
  SectionNameText(header.name, texts.nameField);
  const uint32_t fields[4] = {header.virtualSize, header.virtualAddress, header.sizeOfRawData,
                              header.pointerToRawData};
  for (uint32_t i = 0; i < 4; ++i) {
    std::snprintf(texts.fields[i], sizeof texts.fields[i], "%08" PRIX32, fields[i]);
  }
  for (uint32_t i = 0; i < kFlagsWidth; ++i) {
    texts.letters[i] = (header.characteristics & kFlagLetters[i].bit) != 0 ? kFlagLetters[i].letter : '-';
  }
  std::snprintf(texts.characteristics, sizeof texts.characteristics, "%s %08" PRIX32, texts.letters,
                header.characteristics);
  RangeText(header, MapFrom::RawOffset, 0, kHexWidth, false, texts.rawRange, sizeof texts.rawRange);
  RangeText(header, MapFrom::Rva, 0, kHexWidth, false, texts.rvaRange, sizeof texts.rvaRange);
  // Addresses are base + RVA; a PE32 address wraps modulo 2^32, as the conversions' do.
  RangeText(header, MapFrom::Rva, listing.base, AddressDigits(headers), !headers.pe32Plus, texts.addressRange,
            sizeof texts.addressRange);
  texts.note = NoteOf(header, entry);
  return texts;
}

OutputLine BasesLine(const SectionListing& listing) {
  const PeHeaders& headers = *listing.headers;
  OutputLine out = {};
  AppendText(&out, "ImageBase ");
  AppendHex(&out, headers.imageBase, AddressDigits(headers));
  AppendText(&out, headers.pe32Plus ? " (PE32+)" : " (PE32)");
  if (listing.rebased) {
    AppendText(&out, ", --base ");
    AppendHex(&out, listing.base, AddressDigits(headers));
  }
  return out;
}

OutputLine TableLine(const PeHeaders& headers) {
  OutputLine out = {};
  AppendFormat(
      &out, "section table at %08" PRIX64 " (e_lfanew %08" PRIX32 " + 24 + SizeOfOptionalHeader %u), %u %s",
      headers.table.start, headers.table.lfanew, static_cast<unsigned>(headers.table.optionalHeaderSize),
      static_cast<unsigned>(headers.table.count), headers.table.count == 1 ? "entry" : "entries");
  return out;
}

uint32_t AddressRangeWidth(const PeHeaders& headers) {
  return headers.pe32Plus ? kAddressRangeWidth : kRangeWidth;
}

// The table's columns in order, with the widest value each can hold; the last, the note, is not padded.
enum Column {
  kIndexColumn,
  kNameColumn,
  kVirtualSizeColumn,
  kVirtualAddressColumn,
  kSizeOfRawDataColumn,
  kPointerToRawDataColumn,
  kCharacteristicsColumn,
  kRawRangeColumn,
  kRvaRangeColumn,
  kAddressRangeColumn,
  kNoteColumn,
  kColumnCount
};

constexpr const char* kHeadings[kColumnCount] = {
    "index",           "name",      "VirtualSize", "VirtualAddress", "SizeOfRawData", "PointerToRawData",
    "Characteristics", "raw range", "RVA range",   "address range",  "note",
};

uint32_t ColumnWidth(const SectionListing& listing, uint32_t column) {
  uint32_t values = kHexWidth;
  switch (column) {
    case kIndexColumn:
      values = listing.indexWidth;
      break;
    case kNameColumn:
      values = listing.nameWidth;
      break;
    case kCharacteristicsColumn:
      values = kCharacteristicsWidth;
      break;
    case kRawRangeColumn:
    case kRvaRangeColumn:
      values = kRangeWidth;
      break;
    case kAddressRangeColumn:
      values = AddressRangeWidth(*listing.headers);
      break;
  }
  const uint32_t heading = static_cast<uint32_t>(std::strlen(kHeadings[column]));
  return heading > values ? heading : values;
}

// The cells joined by two spaces, each padded to its column; nothing trails the last cell that has text.
OutputLine RowLine(const SectionListing& listing, const char* const cells[kColumnCount]) {
  uint32_t used = kColumnCount;
  while (used > 0 && cells[used - 1][0] == '\0') {
    --used;
  }
  OutputLine out = {};
  for (uint32_t column = 0; column < used; ++column) {
    AppendText(&out, cells[column]);
    if (column + 1 < used) {
      const uint32_t length = static_cast<uint32_t>(std::strlen(cells[column]));
      for (uint32_t i = length; i < ColumnWidth(listing, column) + kColumnGap; ++i) {
        AppendText(&out, " ");
      }
    }
  }
  return out;
}

OutputLine EntryLine(const SectionListing& listing, uint32_t index) {
  const EntryTexts texts = TextsOf(listing, index);
  const char* const cells[kColumnCount] = {
      texts.index,           texts.name,      texts.fields[0],
      texts.fields[1],       texts.fields[2], texts.fields[3],
      texts.characteristics, texts.rawRange,  texts.rvaRange,
      texts.addressRange,    texts.note,
  };
  return RowLine(listing, cells);
}

void JsonKey(OutputLine* line, const char* key, bool first = false) {
  AppendFormat(line, "%s\"%s\":", first ? "" : ",", key);
}

void JsonHex(OutputLine* line, const char* key, uint64_t value, uint32_t digits) {
  JsonKey(line, key);
  AppendText(line, "\"");
  AppendHex(line, value, digits);
  AppendText(line, "\"");
}

void JsonText(OutputLine* line, const char* key, const char* text) {
  JsonKey(line, key);
  AppendJsonString(line, text, static_cast<uint32_t>(std::strlen(text)));
}

void JsonNumber(OutputLine* line, const char* key, uint32_t value) {
  JsonKey(line, key);
  AppendFormat(line, "%u", static_cast<unsigned>(value));
}

void JsonBool(OutputLine* line, const char* key, bool value) {
  JsonKey(line, key);
  AppendText(line, value ? "true" : "false");
}

OutputLine ImageObject(const SectionListing& listing) {
  const PeHeaders& headers = *listing.headers;
  OutputLine out = {};
  AppendText(&out, "{");
  JsonKey(&out, "image", true);
  AppendText(&out, headers.pe32Plus ? "\"PE32+\"" : "\"PE32\"");
  JsonHex(&out, "image_base", headers.imageBase, AddressDigits(headers));
  if (listing.rebased) {
    JsonHex(&out, "base", listing.base, AddressDigits(headers));
  }
  JsonHex(&out, "e_lfanew", headers.table.lfanew, kHexWidth);
  JsonNumber(&out, "size_of_optional_header", headers.table.optionalHeaderSize);
  JsonHex(&out, "table", headers.table.start, kHexWidth);
  JsonNumber(&out, "entries", headers.table.count);
  AppendText(&out, "}");
  return out;
}

OutputLine EntryObject(const SectionListing& listing, uint32_t index) {
  const SectionHeader& header = listing.headers->sections[index];
  const ListedEntry& entry = listing.entries[index];
  const EntryTexts texts = TextsOf(listing, index);
  OutputLine out = {};
  AppendText(&out, "{");
  JsonKey(&out, "index", true);
  AppendText(&out, texts.index);
  JsonText(&out, "name", texts.name);
  if (entry.nameCut) {
    JsonBool(&out, "name_cut", true);
  }
  JsonText(&out, "name_field", texts.nameField);
  JsonHex(&out, "virtual_size", header.virtualSize, kHexWidth);
  JsonHex(&out, "virtual_address", header.virtualAddress, kHexWidth);
  JsonHex(&out, "size_of_raw_data", header.sizeOfRawData, kHexWidth);
  JsonHex(&out, "pointer_to_raw_data", header.pointerToRawData, kHexWidth);
  JsonHex(&out, "pointer_to_relocations", header.pointerToRelocations, kHexWidth);
  JsonHex(&out, "pointer_to_linenumbers", header.pointerToLinenumbers, kHexWidth);
  JsonNumber(&out, "number_of_relocations", header.numberOfRelocations);
  JsonNumber(&out, "number_of_linenumbers", header.numberOfLinenumbers);
  JsonHex(&out, "characteristics", header.characteristics, kHexWidth);
  JsonText(&out, "flags", texts.letters);
  JsonText(&out, "raw_range", texts.rawRange);
  JsonText(&out, "rva_range", texts.rvaRange);
  JsonText(&out, "address_range", texts.addressRange);
  JsonBool(&out, "decides_raw", entry.decidesRaw);
  JsonBool(&out, "decides_rva", entry.decidesRva);
  AppendText(&out, "}");
  return out;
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
    ListedEntry& entry = listing->entries[i];
    const LongNameResult name = ReadLongSectionName(source, headers, headers.sections[i], entry.name,
                                                    kLongNameCapacity, &entry.nameLength, &entry.nameCut);
    if (name != LongNameResult::Found) {
      std::memcpy(entry.name, headers.sections[i].name, kSectionNameSize);
      entry.nameLength = kSectionNameSize;
      entry.nameCut = false;
    }
    char text[kListedNameTextCapacity];
    const uint32_t width = ListedNameText(entry, text);
    listing->nameWidth = width > listing->nameWidth ? width : listing->nameWidth;
  }
  return true;
}

void FreeSectionListing(SectionListing* listing) {
  std::free(listing->entries);
  listing->entries = nullptr;
}

uint32_t SectionListingLineCount(const SectionListing& listing, bool json) {
  return (json ? kJsonHeadingLines : kHeadingLines) + listing.headers->table.count;
}

OutputLine FormatSectionListingLine(const SectionListing& listing, uint32_t line, bool json) {
  if (json) {
    return line == 0 ? ImageObject(listing) : EntryObject(listing, line - kJsonHeadingLines);
  }
  switch (line) {
    case 0:
      return BasesLine(listing);
    case 1:
      return TableLine(*listing.headers);
    case 2:
      return RowLine(listing, kHeadings);
    default:
      return EntryLine(listing, line - kHeadingLines);
  }
}
