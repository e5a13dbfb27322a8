#include "pe/deciding_entries.h"

#include <cstdlib>

namespace {

int CompareValues(const void* a, const void* b) {
  const uint32_t x = *static_cast<const uint32_t*>(a);
  const uint32_t y = *static_cast<const uint32_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

uint32_t IndexOf(const uint32_t* points, uint32_t count, uint32_t value) {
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

}  // namespace

bool FindDecidingEntries(const SectionHeader* sections, uint32_t count, MapFrom from, bool* decides) {
  // The ranges' ends cut the values into pieces; painting each entry's pieces in table order, an entry
  // decides a value exactly when one of its pieces is still unpainted.
  uint32_t* points = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (2 * uint64_t{count} + 1)));
  uint32_t* next = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (2 * uint64_t{count} + 1)));
  if (points == nullptr || next == nullptr) {
    std::free(points);
    std::free(next);
    return false;
  }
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
  // Piece p is [points[p], points[p + 1]); the last point starts no piece and is never painted.
  for (uint32_t p = 0; p < unique; ++p) {
    next[p] = p;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const SectionRange range = EntryRange(sections[i], from);
    decides[i] = false;
    if (!RangeHoldsValues(range)) {
      continue;
    }
    const uint32_t end = IndexOf(points, unique, range.end);
    for (uint32_t p = FirstUncovered(next, IndexOf(points, unique, range.start)); p < end;
         p = FirstUncovered(next, p)) {
      decides[i] = true;
      next[p] = p + 1;
    }
  }
  std::free(points);
  std::free(next);
  return true;
}
