#pragma once
// The framework's one quicksort, its selection sort for small ranges, the
// stable cocktail sort, and the one bisection search of sorted lists.
//
// A comparison cmp(x, y) returns an int that is > 0 when x comes after y,
// < 0 when before and 0 when they are equal. None of the quicksort's choices
// (cut-over at 8, median of three, skipping the pivot's equal run) may
// change: they fix which arrangement of equal elements a sort leaves.

#include "foundation/MList.h"

#include <cstdint>
#include <utility>

class MString;

// Sorts a[lo..hi] by repeated selection of the largest element; among equal
// largest elements the first found is taken.
template <class T, class Compare>
void SelectionSortRange(T* a, int32_t lo, int32_t hi, Compare&& cmp) {
  using std::swap;
  while (hi > lo) {
    int32_t largest = lo;
    for (int32_t p = lo + 1; p <= hi; ++p) {
      if (cmp(a[p], a[largest]) > 0) largest = p;
    }
    if (largest != hi) swap(a[largest], a[hi]);
    --hi;
  }
}

// Sorts a[lo..hi] ascending; not stable.
template <class T, class Compare>
void QuickSortList(T* a, int32_t lo, int32_t hi, Compare&& cmp) {
  using std::swap;
  while (hi - lo + 1 >= 8) {
    int32_t mid = lo + (hi - lo) / 2;
    if (cmp(a[lo], a[hi]) > 0) swap(a[lo], a[hi]);
    if (cmp(a[lo], a[mid]) > 0) swap(a[lo], a[mid]);
    if (cmp(a[mid], a[hi]) > 0) swap(a[mid], a[hi]);

    int32_t l = lo;
    int32_t h = hi;
    for (;;) {
      bool foundGreater = false;
      if (mid > l) {
        while (l < mid && cmp(a[l], a[mid]) <= 0) ++l;
        foundGreater = l < mid;
      }
      if (!foundGreater) {
        do {
          ++l;
        } while (l <= hi && cmp(a[l], a[mid]) <= 0);
      }
      do {
        --h;
      } while (h > mid && cmp(a[h], a[mid]) > 0);
      if (h < l) break;
      swap(a[l], a[h]);
      if (mid == h) mid = l;
    }

    ++h;
    if (mid < h) {
      do {
        --h;
      } while (h > mid && cmp(a[h], a[mid]) == 0);
    }
    if (mid >= h) {
      do {
        --h;
      } while (h > lo && cmp(a[h], a[mid]) == 0);
    }

    // The two parts are disjoint, so the order in which they are sorted does
    // not change the result; recursing into the smaller one bounds the stack.
    if (h - lo <= hi - l) {
      QuickSortList(a, lo, h, cmp);
      lo = l;
    } else {
      QuickSortList(a, l, hi, cmp);
      hi = h;
    }
  }
  SelectionSortRange(a, lo, hi, cmp);
}

template <class T, int32_t N, class Compare>
void QuickSortList(MList<T, N>& list, int32_t lo, int32_t hi, Compare&& cmp) {
  QuickSortList(list.GetData(), lo, hi, cmp);
}
template <class T, int32_t N, class Compare>
void QuickSortList(MList<T, N>& list, Compare&& cmp) {
  QuickSortList(list.GetData(), 0, list.GetCount() - 1, cmp);
}

// Alternating bubble passes until one swaps nothing; stable.
template <class T, class Compare>
void CocktailSort(T* a, int32_t count, Compare&& cmp) {
  using std::swap;
  if (count < 2) return;
  for (;;) {
    bool swapped = false;
    for (int32_t i = 1; i < count; ++i) {
      if (cmp(a[i - 1], a[i]) > 0) {
        swap(a[i - 1], a[i]);
        swapped = true;
      }
    }
    if (!swapped) return;
    swapped = false;
    for (int32_t i = count - 1; i >= 1; --i) {
      if (cmp(a[i - 1], a[i]) > 0) {
        swap(a[i - 1], a[i]);
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

// Bisection of a sorted range a[first..last] for a key; cmp(element, key)
// takes the element first. The index of an element equal to the key, or -1.
template <class T, class Key, class Compare>
int32_t BisectSearch(const T* a, int32_t first, int32_t last, const Key& key, Compare&& cmp) {
  if (first > last) return -1;
  int32_t n = last - first + 1;
  for (;;) {
    int32_t half = n / 2;
    if (half == 0) return cmp(a[first], key) == 0 ? first : -1;
    int32_t mid = (n & 1) != 0 ? first + half : first + half - 1;
    int r = cmp(a[mid], key);
    if (r == 0) return mid;
    if (r > 0)
      last = mid - 1;
    else
      first = mid + 1;
    if (first > last) return -1;
    n = last - first + 1;
  }
}

template <class T, int32_t N, class Key, class Compare>
int32_t BisectSearch(const MList<T, N>& list, int32_t first, int32_t last, const Key& key, Compare&& cmp) {
  return BisectSearch(list.GetData(), first, last, key, cmp);
}

// The comparisons of the framework's sort and search instances.

// Names: the no-case comparison over whole strings.
int32_t CompareNames(const MString& a, const MString& b) noexcept;
// Doubles closer than 1e-50 are equal.
int32_t CompareDoubles(double x, double y) noexcept;
// Float keys closer than 1e-20 (difference taken in float) are equal.
int32_t CompareFloatKeys(float x, float y) noexcept;

void QuickSortDoubles(double* values, int32_t lo, int32_t hi);
inline void QuickSortDoubles(MList<double, 2>& values) { QuickSortDoubles(values.GetData(), 0, values.GetCount() - 1); }

// Sorts pointers to records by the name `getName(record)` returns.
template <class T, class GetName>
void QuickSortByName(T** records, int32_t lo, int32_t hi, GetName&& getName) {
  QuickSortList(records, lo, hi, [&](T* x, T* y) { return CompareNames(getName(x), getName(y)); });
}

// Stable sort of record pointers by name.
template <class T, class GetName>
void CocktailSortByName(T** records, int32_t count, GetName&& getName) {
  CocktailSort(records, count, [&](T* x, T* y) { return CompareNames(getName(x), getName(y)); });
}

// Searches records (values or pointers) sorted by name for `name`;
// `getName(element)` gives an element's name.
template <class T, class GetName>
int32_t BinarySearchByName(const T* elements, int32_t first, int32_t last, const MString& name, GetName&& getName) {
  return BisectSearch(elements, first, last, name,
                      [&](const T& element, const MString& key) { return CompareNames(getName(element), key); });
}
