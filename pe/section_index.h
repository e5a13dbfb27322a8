// The rule's answer without walking the table: the ranges' ends cut the 32-bit values into pieces, each
// piece is given the first entry in table order whose range covers it, and a value's piece is found by
// binary search, so that a lookup costs O(log n) however large or hostile the table. It gives exactly
// the walk's answer (section_rule.h's FirstEntryHolding), for overlapping ranges, empty ones and ones
// that reach 2^32 (which hold nothing) too. The pieces also tell which entries decide any value at all
// (deciding_entries.h).
#pragma once

#include <cstdint>

#include "pe/section_rule.h"

struct SectionHeader;

// The smallest table that gets an index: on smaller ones the walk is faster (bench/engine_bench.cpp's
// BM_FindSection measures both).
constexpr uint32_t kIndexedTableSize = 12;

// Stands for no entry: the piece's values lie in no range.
constexpr uint32_t kNoDecidingEntry = UINT32_MAX;

// The entry that decides a piece's values, or kNoDecidingEntry, and its EntryShift: a lookup then gives
// the result without reading the entry.
struct PieceOwner {
  uint32_t entry;
  uint32_t shift;
};

// Piece p is [starts[p], starts[p + 1]), the last one reaching to 2^32; values below starts[0] lie in no
// piece; owners[p] decides it. The pieces' starts are the ends of the ranges that hold values, so there
// are at most 2 per entry.
struct SectionIndex {
  uint32_t* starts;  // nullptr: no index, the walk answers
  PieceOwner* owners;
  uint32_t pieceCount;
};

// Builds the index of the ranges of from, whatever the table's size, into index (all zero before);
// false, leaving it without one (the walk answers), when no memory can be had. Near-linear in count.
bool BuildSectionIndex(const SectionHeader* sections, uint32_t count, MapFrom from, SectionIndex* index);
void FreeSectionIndex(SectionIndex* index);

// The rule's answer for value: through index when it has been built, from the same entries in the same
// direction, and by the walk otherwise.
SectionMatch FindSectionIndexed(const SectionIndex& index, const SectionHeader* sections, uint32_t count,
                                uint32_t value, MapFrom from);
