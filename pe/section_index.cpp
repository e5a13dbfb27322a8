#include "pe/section_index.h"

#include <cstdlib>
#include <cstring>

#include "pe/pe_headers.h"

namespace {

int CompareValues(const void* a, const void* b) {
  const uint32_t x = *static_cast<const uint32_t*>(a);
  const uint32_t y = *static_cast<const uint32_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The first of count sorted points that is not below value.
uint32_t FirstNotBelow(const uint32_t* points, uint32_t count, uint32_t value) {
  uint32_t low = 0;
  uint32_t high = count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (points[middle] < value) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The first piece at or after piece that no earlier entry covers; next[] points past covered pieces.
uint32_t FirstUncovered(uint32_t* next, uint32_t piece) {
  uint32_t root = piece;
  while (next[root] != root) {
    root = next[root];
  }
  while (next[piece] != root) {
    const uint32_t following = next[piece];
    next[piece] = root;
    piece = following;
  }
  return root;
}

// The sorted, distinct ends of the ranges that hold values, and their number.
uint32_t RangeEnds(const SectionHeader* sections, uint32_t count, MapFrom from, uint32_t* points) {
  uint32_t pointCount = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const SectionRange range = EntryRange(sections[i], from);
    if (RangeHoldsValues(range)) {
      points[pointCount++] = range.start;
      points[pointCount++] = range.end;  // past the start: a range that holds values does not wrap
    }
  }
  std::qsort(points, pointCount, sizeof(uint32_t), CompareValues);
  uint32_t unique = 0;
  for (uint32_t i = 0; i < pointCount; ++i) {
    if (unique == 0 || points[unique - 1] != points[i]) {
      points[unique++] = points[i];
    }
  }
  return unique;
}

// The last of the pieces whose start is at or below value, or pieceCount when value lies below them all.
// Without branches on the comparisons, which a value in a random section would mispredict.
uint32_t PieceHolding(const uint32_t* starts, uint32_t pieceCount, uint32_t value) {
  if (pieceCount == 0 || value < starts[0]) {
    return pieceCount;
  }
  const uint32_t* low = starts;
  uint32_t length = pieceCount;
  while (length > 1) {
    const uint32_t half = length / 2;
    low = low[half] <= value ? low + half : low;
    length -= half;
  }
  return static_cast<uint32_t>(low - starts);
}

// Cuts the values at the ends of the ranges and gives each piece its owner: starts and owners have room
// for 2 count + 1 each; *pieceCount is their number. False when no memory can be had.
bool DecidePieces(const SectionHeader* sections, uint32_t count, MapFrom from, uint32_t* starts,
                  PieceOwner* owners, uint32_t* pieceCount) {
  uint32_t* next = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (2 * uint64_t{count} + 1)));
  if (next == nullptr) {
    return false;
  }
  const uint32_t pieces = RangeEnds(sections, count, from, starts);
  // Painting each entry's pieces in table order: a piece takes the first entry that covers it, and later
  // entries skip the pieces already painted. The last start ends a range, so its piece stays unpainted.
  for (uint32_t p = 0; p < pieces; ++p) {
    next[p] = p;
    owners[p] = {kNoDecidingEntry, 0};
  }
  for (uint32_t i = 0; i < count; ++i) {
    const SectionRange range = EntryRange(sections[i], from);
    if (!RangeHoldsValues(range)) {
      continue;
    }
    const uint32_t end = FirstNotBelow(starts, pieces, range.end);
    for (uint32_t p = FirstUncovered(next, FirstNotBelow(starts, pieces, range.start)); p < end;
         p = FirstUncovered(next, p)) {
      owners[p] = {i, EntryShift(MappedFieldsOf(sections[i]), from)};
      next[p] = p + 1;
    }
  }
  std::free(next);
  *pieceCount = pieces;
  return true;
}

}  // namespace

// The starts and the owners in one block, the owners right after the starts: a lookup reads both, and a
// header view held among a thousand others then finds them in neighbouring cache lines.
bool BuildSectionIndex(const SectionHeader* sections, uint32_t count, MapFrom from, SectionIndex* index) {
  const uint64_t capacity = 2 * uint64_t{count} + 1;
  const uint64_t startsBytes = sizeof(uint32_t) * capacity;
  char* block = static_cast<char*>(std::malloc(startsBytes + sizeof(PieceOwner) * capacity));
  uint32_t* starts = reinterpret_cast<uint32_t*>(block);
  uint32_t pieceCount = 0;
  if (block == nullptr || !DecidePieces(sections, count, from, starts,
                                        reinterpret_cast<PieceOwner*>(block + startsBytes), &pieceCount)) {
    std::free(block);
    return false;
  }
  // The owners move down to follow the pieces' starts.
  PieceOwner* owners = reinterpret_cast<PieceOwner*>(block + sizeof(uint32_t) * pieceCount);
  std::memmove(owners, block + startsBytes, sizeof(PieceOwner) * pieceCount);
  *index = {starts, owners, pieceCount};
  return true;
}

void FreeSectionIndex(SectionIndex* index) {
  std::free(index->starts);  // the block, which holds the owners too
  *index = {};
}

SectionMatch FindSectionIndexed(const SectionIndex& index, const SectionHeader* sections, uint32_t count,
                                uint32_t value, MapFrom from) {
  if (index.starts == nullptr) {
    return FindSectionInHeaders(sections, count, value, from);
  }
  const uint32_t piece = PieceHolding(index.starts, index.pieceCount, value);
  if (piece == index.pieceCount || index.owners[piece].entry == kNoDecidingEntry) {
    return kNoSectionMatch;
  }
  // The piece lies in its owner's range.
  return MatchThrough(index.owners[piece].entry, value + index.owners[piece].shift);
}
