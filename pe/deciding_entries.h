// Which entries of a table the rule ever lets decide a value: an entry that lies wholly inside earlier
// entries' ranges decides none, since the first entry in table order that holds a value decides it. The
// companion's listing notes such entries; beside FindShadowedOwner (value_place.h), which tells for one
// value whether a later entry owns the bytes that an earlier one decides.
#pragma once

#include <cstdint>

#include "pe/pe_headers.h"

// For each of count entries, whether it decides some value of from: whether a part of its range lies
// in no earlier entry's range (ranges as the mapping reads them, so an empty one, or one that reaches
// 2^32, decides nothing). Near-linear in count. False when no memory can be had.
bool FindDecidingEntries(const SectionHeader* sections, uint32_t count, MapFrom from, bool* decides);
