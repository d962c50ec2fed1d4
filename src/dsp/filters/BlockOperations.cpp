/*
 * Plain loops over float blocks for stereo conversion, stretching and normalizing. The stereo pair
 * picks between two loop forms depending on whether the first output overwrites an input. The
 * other two functions handle short, equal or flat blocks first, so that their later divisions
 * never meet a zero.
 */
#include "dsp/filters/BlockOperations.h"

#include "dsp/kernels/VectorKernels.h"

#include <algorithm>
#include <cmath>

void MidSideEncode(float* mid, float* side, const float* left, const float* right, int32_t n) {
  if (n <= 0) return;
  // Testing mid alone is enough: side is written last, and each of its values needs only the
  // inputs at the same index, so it may replace left or right.
  if (mid != left && mid != right) {
    for (int32_t i = 0; i < n; ++i) mid[i] = left[i] + right[i];
    for (int32_t i = 0; i < n; ++i) side[i] = left[i] - right[i];
    ScaleFloats(mid, n, 0.5f);
    ScaleFloats(side, n, 0.5f);
    return;
  }
  // mid overwrites an input: both results from the same pair of reads.
  for (int32_t i = 0; i < n; ++i) {
    const float l = left[i], r = right[i];
    mid[i] = (l + r) * 0.5f;
    side[i] = (l - r) * 0.5f;
  }
}

void MidSideDecode(float* left, float* right, const float* mid, const float* side, int32_t n) {
  if (n <= 0) return;
  if (left != mid && left != side) {
    for (int32_t i = 0; i < n; ++i) left[i] = mid[i] + side[i];
    for (int32_t i = 0; i < n; ++i) right[i] = mid[i] - side[i];
    return;
  }
  // Here left replaces an input, so both values are read before either output is written.
  for (int32_t i = 0; i < n; ++i) {
    const float m = mid[i], s = side[i];
    left[i] = m + s;
    right[i] = m - s;
  }
}

void ResampleBlockLinear(float* dst, int32_t dstLength, const float* src, int32_t srcLength) {
  if (dstLength <= 0 || srcLength <= 0) return;
  if (srcLength == 1 || dstLength == 1) {
    std::fill(dst, dst + dstLength, src[0]);
    return;
  }
  if (srcLength == dstLength) {
    std::copy(src, src + srcLength, dst);
    return;
  }
  // Maps the first and last indices onto each other: 3 values onto 5 give a step of 0.5, so dst[1]
  // is halfway between src[0] and src[1], and dst[2] is src[1].
  const double step = double(srcLength - 1) / double(dstLength - 1);
  dst[0] = src[0];
  double x = 0.0;
  for (int32_t i = 1; i <= dstLength - 2; ++i) {
    x += step;
    // The accumulated position stays below the last source value; the clamp
    // only guards against rounding on extreme stretches.
    const int32_t k = std::min(int32_t(x), srcLength - 2);
    const double f = x - k;
    dst[i] = float((1.0 - f) * double(src[k]) + f * double(src[k + 1]));
  }
  // Copied rather than interpolated, so rounding in the accumulated x cannot reach the end point.
  dst[dstLength - 1] = src[srcLength - 1];
}

void NormalizeToUnitRange(float* dst, const float* src, int32_t n) {
  float lo = 0.0f, hi = 0.0f;
  if (n > 0) {
    lo = hi = src[0];
    for (int32_t i = 1; i < n; ++i) {
      lo = std::min(lo, src[i]);
      hi = std::max(hi, src[i]);
    }
  }
  const float range = hi - lo;
  // The negated test also returns when the range is NaN, which a plain "less than" would let
  // through.
  if (!(std::fabs(double(range)) >= 1e-20)) return;
  const float offset = -lo;
  // For 2, 4, 6 the offset is -2 and the range 4, giving 0, 2, 4 here and 0, 0.5, 1 after scaling.
  for (int32_t i = 0; i < n; ++i) dst[i] = src[i] + offset;
  ScaleFloats(dst, n, 1.0f / range);
}
