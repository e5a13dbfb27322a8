// One table of mapping cases, each a fixture layout, a value and the entry that must decide it. The
// PE reader's mapping tests and the command-line companion's tests both run it, so that the two front ends
// cannot drift apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pe/pe_image.h"
#include "tests/support/pe_builder.h"

struct MappingCase {
  const char* name;
  PeLayout layout;
  MapFrom from;
  uint32_t value;
  bool found;      // false: no section holds the value (or the mapped result is 0)
  uint32_t index;  // the entry that decides, when found; else the one a maps-to-zero or uninitialised names
  uint32_t result;
  // When not found: where the companion says the value lies ("headers", "gap", ...), with the layout's
  // SizeOfHeaders, SizeOfImage and length.
  const char* where = nullptr;
};

std::vector<MappingCase> MappingCases();

// The companion's section listing of SampleLayout(): its heading, for a table of tableEntries entries,
// and the lines of the sample's three entries.
std::vector<std::string> SampleSectionListing(int tableEntries);
