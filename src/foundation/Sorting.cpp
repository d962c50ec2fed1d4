#include "foundation/Sorting.h"

#include "foundation/MString.h"

int32_t CompareNames(const MString& a, const MString& b) noexcept {
  return MString::CompareRange(a, 0, b, 0, MString::kWholeLength);
}

int32_t CompareDoubles(double x, double y) noexcept {
  double d = x - y;
  if (d > 1e-50) return 1;
  if (d < -1e-50) return -1;
  return 0;
}

int32_t CompareFloatKeys(float x, float y) noexcept {
  float d = x - y;
  if (d > 1e-20f) return 1;
  if (d < -1e-20f) return -1;
  return 0;
}

void QuickSortDoubles(double* values, int32_t lo, int32_t hi) { QuickSortList(values, lo, hi, CompareDoubles); }
