// Header views filled by hand, field by field, for the tests of the pure functions over a parsed view
// (where a value lies, the loaded layout): each edge is one field away from a plain layout.
#pragma once

#include <cstdint>
#include <vector>

#include "pe/pe_headers.h"

// A header view and the entries it points to; ViewOf points the view at them.
struct HeaderRecords {
  PeHeaders view;
  std::vector<SectionHeader> entries;
};

inline SectionHeader SectionRecord(uint32_t virtualAddress, uint32_t virtualSize, uint32_t sizeOfRawData,
                                   uint32_t pointerToRawData) {
  SectionHeader entry = {};
  entry.virtualAddress = virtualAddress;
  entry.virtualSize = virtualSize;
  entry.sizeOfRawData = sizeOfRawData;
  entry.pointerToRawData = pointerToRawData;
  return entry;
}

inline PeHeaders& ViewOf(HeaderRecords* h) {
  h->view.sections = h->entries.data();
  h->view.table.count = static_cast<uint16_t>(h->entries.size());
  return h->view;
}
