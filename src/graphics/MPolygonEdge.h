#pragma once
// The edge records of the polygon fill: one non-horizontal edge of an
// outline, and the list that holds them by value (the framework's list, so
// the capacity follows the count: the count up to 2, else the next power of
// two; RemoveAt throws "Index out of range." for a bad index).

#include "foundation/MList.h"

#include <cstdint>

struct MPolygonEdge {
  int32_t x;   // column on the current row
  int32_t y;   // the current row
  int32_t x0;  // upper end (the smaller y)
  int32_t y0;
  int32_t x1;  // lower end
  int32_t y1;
  int32_t direction;  // +1 when the outline runs downward along the edge, -1 upward
};

class MPolygonEdgeList : public MList<MPolygonEdge, 2> {
 public:
  // Sorts the records first..last (inclusive) in place, ascending by row,
  // then column. Not stable: the order of equal records is the one this
  // quicksort gives, and the span rule of the fill depends on it.
  void Sort(int32_t first, int32_t last) noexcept;
  // The selection sort of short ranges: the greatest record (the first of
  // equal ones) goes to the end, and the range shrinks.
  void SortSmallRange(int32_t first, int32_t last) noexcept;
};
