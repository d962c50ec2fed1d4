/*
 * Sorts edge records in place with a quicksort that hands ranges below eight records to a
 * selection sort. The pivot stays in the array and is followed by its index.
 */
#include "graphics/MPolygonEdge.h"

#include <utility>

namespace {

// Differences in 32 bits, as the order is defined; rows and columns of
// edges that are scanned stay far from the ends of the range.
bool Greater(const MPolygonEdge& a, const MPolygonEdge& b) noexcept {
  // Columns count only within one row; 64-bit differences cannot overflow.
  const int64_t dy = int64_t{a.y} - b.y;
  if (dy != 0) return dy > 0;
  return int64_t{a.x} - b.x > 0;
}

bool Equal(const MPolygonEdge& a, const MPolygonEdge& b) noexcept { return a.y == b.y && a.x == b.x; }

}  // namespace

void MPolygonEdgeList::SortSmallRange(int32_t first, int32_t last) noexcept {
  MPolygonEdge* r = GetData();
  while (last > first) {
    int32_t greatest = first;
    for (int32_t i = first + 1; i <= last; ++i) {
      if (Greater(r[i], r[greatest])) greatest = i;
    }
    std::swap(r[greatest], r[last]);
    --last;
  }
}

void MPolygonEdgeList::Sort(int32_t first, int32_t last) noexcept {
  MPolygonEdge* r = GetData();
  while (last - first + 1 >= 8) {
    const int32_t mid = first + (last - first) / 2;
    if (Greater(r[first], r[last])) std::swap(r[first], r[last]);
    if (Greater(r[first], r[mid])) std::swap(r[first], r[mid]);
    if (Greater(r[mid], r[last])) std::swap(r[mid], r[last]);
    // First, middle and last are now in order, so both scans step inward before their first
    // comparison.
    int32_t lower = first, upper = last, p = mid;
    for (;;) {
      if (p > lower) {
        do {
          ++lower;
        } while (lower < p && !Greater(r[lower], r[p]));
      }
      if (p <= lower) {
        do {
          ++lower;
        } while (lower <= last && !Greater(r[lower], r[p]));
      }
      do {
        --upper;
      } while (upper > p && Greater(r[upper], r[p]));
      if (upper < lower) break;
      std::swap(r[lower], r[upper]);
      // The swap moved the pivot from upper to lower, so its index must follow.
      if (p == upper) p = lower;
    }
    // Steps upper back past records equal to the pivot, which are already in place and need no
    // recursion.
    ++upper;
    if (p < upper) {
      do {
        --upper;
      } while (upper > p && Equal(r[upper], r[p]));
    }
    if (p >= upper) {
      do {
        --upper;
      } while (upper > first && Equal(r[upper], r[p]));
    }
    // Recurses into the lower part only; the loop carries on with the upper one.
    Sort(first, upper);
    first = lower;
  }
  SortSmallRange(first, last);
}
