// The listing of the section table that `sections` prints: its data (the long names, which entries
// decide values, the columns' widths) and the texts of each entry's cells, prepared here once for both
// printers (cli/printer.h), which lay them out as an aligned table or as JSON lines. Pure, but for the
// long names, which are read through a ByteSource.
#pragma once

#include <cstdint>

#include "cli/output_line.h"
#include "cli/words.h"

// A long name is shown up to this many bytes, then cut (with "...").
constexpr uint32_t kLongNameCapacity = 64;

// The widths of the texts of an entry.
constexpr uint32_t kHexWidth = 8;
constexpr uint32_t kRangeWidth = 2 * kHexWidth + 1;  // "00000400-000017FF"
constexpr uint32_t kAddressRangeWidth = 2 * 16 + 1;  // a PE32+ address range
// One place per characteristics letter.
constexpr uint32_t kFlagsWidth = sizeof kCharacteristicsLetters / sizeof kCharacteristicsLetters[0];
constexpr uint32_t kCharacteristicsWidth = kFlagsWidth + 1 + kHexWidth;  // "C----R-X 60000020"
constexpr uint32_t kListedNameTextCapacity = 4 * kLongNameCapacity + 4;  // escaped, and "..."
constexpr uint32_t kNoteCapacity = 128;  // the longest note names both ranges and their reasons
// An address range that runs past the image's last address ends there, and so.
constexpr char kWrapsMark[] = " (wraps)";
constexpr uint32_t kAddressRangeTextCapacity = kAddressRangeWidth + sizeof kWrapsMark;

// A name of up to kLongNameCapacity bytes, escaped as a section name is, with "..." after it when cut;
// gives the text's length.
uint32_t LongNameText(const uint8_t* name, uint32_t length, bool cut, char text[kListedNameTextCapacity]);

struct ListedEntry {
  uint8_t name[kLongNameCapacity];  // the name shown: the long name of a "/N" field, else the field
  uint32_t nameLength;
  bool nameCut;
  bool decidesRaw;  // some raw offset is decided by this entry: its raw range is not all in earlier ones
  bool decidesRva;  // the same for RVAs
};

struct SectionListing {
  const PeHeaders* headers;
  ListedEntry* entries;  // one per entry; FreeSectionListing gives them back
  bool rebased;          // --base was given
  uint64_t base;         // where the image is loaded: --base, else ImageBase
  uint32_t indexWidth;   // the columns' widths, so that they align whatever the names
  uint32_t nameWidth;
  uint32_t addressWidth = 0;  // the widest address range's text
};

// Reads the long names from source (a name that cannot be read stays its "/N" field) and works out
// which entries decide values. base: --base, or nullptr. False when no memory can be had.
bool PrepareSectionListing(const ByteSource& source, const PeHeaders& headers, const uint64_t* base,
                           SectionListing* listing);
void FreeSectionListing(SectionListing* listing);

// VirtualSize, VirtualAddress, SizeOfRawData, PointerToRawData.
constexpr uint32_t kListedFieldCount = 4;

// One entry's texts, as both printers show them.
struct ListedEntryTexts {
  char index[12];
  char name[kListedNameTextCapacity];  // escaped as a section name is, "..." after a cut one
  char nameField[kNameTextCapacity];   // the name field itself ("/4" for a long name)
  char fields[kListedFieldCount][kHexWidth + 1];
  char letters[kFlagsWidth + 1];                    // the characteristics as letters, '-' where clear
  char characteristics[kCharacteristicsWidth + 1];  // the letters and the raw value
  // As the mapping reads them, the last byte included, or "none (empty)", "none (to 2^32)"; each with
  // the room of an address range, as they are written by one function.
  char rawRange[kAddressRangeWidth + 1];
  char rvaRange[kAddressRangeWidth + 1];
  // base + RVA range, or "none (wraps)" when it starts past the last address (2^32 - 1, or 2^64 - 1),
  // and " (wraps)" after the last address when it runs past it
  char addressRange[kAddressRangeTextCapacity];
  // "decides nothing: ...", "decides no raw offset: ..." or "decides no RVA: ..." and why, for an entry
  // that decides no value of a kind; empty for one that decides both kinds.
  char note[kNoteCapacity];
};

ListedEntryTexts ListedEntryTextsOf(const SectionListing& listing, uint32_t index);
