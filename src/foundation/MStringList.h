#pragma once
// List of strings stored by value, with joining, sorting and bisection by
// the no-case name comparison. Grows and shrinks by the list rule.
//
// MString::Split lives here too: it appends the parts of a string between
// separators to a list (which is not emptied first). Leading separators give
// nothing, separators in a row give empty parts, and a trailing separator
// gives no empty last part: ",a,,b," gives "a", "" and "b".
// MString::SplitAtText does the same at a separator text found without
// regard to A-Z case, except that a leading separator gives an empty first
// part: " - a - b - " split at " - " gives "", "a" and "b".

#include "foundation/MList.h"
#include "foundation/MString.h"

#include <cstdint>

class MStringList : public MList<MString, 2> {
 public:
  // The elements with `separator` between them; empty for an empty list.
  MString Join(const MString& separator) const;
  // Sorts elements first to last in place (not stable). A non-empty range
  // reaching outside the list throws "Index out of range.".
  void Sort(int32_t first, int32_t last);
  void Sort() { Sort(0, GetCount() - 1); }
  // Bisection of the sorted range first to last: an index of an element
  // equal to `text`, or -1; a non-empty range reaching outside the list
  // throws "Index out of range.".
  int32_t BinarySearch(int32_t first, int32_t last, const MString& text) const;
};

// b when a is empty, a when b is empty, otherwise "a - b".
MString JoinWithDash(const MString& a, const MString& b);
// The three joined as JoinWithDash(JoinWithDash(a, b), c), in one block.
MString JoinWithDash(const MString& a, const MString& b, const MString& c);
inline MString ConcatenateWithDash(const MString& a, const MString& b) { return JoinWithDash(a, b); }
