#include "pe/deciding_entries.h"

#include "pe/section_index.h"

bool FindDecidingEntries(const SectionHeader* sections, uint32_t count, MapFrom from, bool* decides) {
  // The ranges' ends cut the values into pieces, each decided by the first entry that covers it; an
  // entry decides a value exactly when it decides a piece.
  SectionIndex index = {};
  if (!BuildSectionIndex(sections, count, from, &index)) {
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    decides[i] = false;
  }
  for (uint32_t p = 0; p < index.pieceCount; ++p) {
    if (index.owners[p].entry != kNoDecidingEntry) {
      decides[index.owners[p].entry] = true;
    }
  }
  FreeSectionIndex(&index);
  return true;
}
