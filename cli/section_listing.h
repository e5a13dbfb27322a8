// The listing of the section table that `sections` prints: an aligned table for people, or JSON lines
// for scripts (one object for the image, one per entry). Pure, but for the long names, which are read
// through a ByteSource.
#pragma once

#include <cstdint>

#include "cli/output_line.h"

// A long name is shown up to this many bytes, then cut (with "...").
constexpr uint32_t kLongNameCapacity = 64;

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
};

// Reads the long names from source (a name that cannot be read stays its "/N" field) and works out
// which entries decide values. base: --base, or nullptr. False when no memory can be had.
bool PrepareSectionListing(const ByteSource& source, const PeHeaders& headers, const uint64_t* base,
                           SectionListing* listing);
void FreeSectionListing(SectionListing* listing);

// Plain: the bases, where the table lies, a column heading, then one line per entry. JSON: the image's
// object, then one per entry.
uint32_t SectionListingLineCount(const SectionListing& listing, bool json);
OutputLine FormatSectionListingLine(const SectionListing& listing, uint32_t line, bool json);
