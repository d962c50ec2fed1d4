#include "effect/VibratoReaders.h"

#include "effect/SincKernel.h"

namespace {

inline int64_t Wrap(int64_t index, int64_t length);

// index mod length for the flanger's indices, which stay below 2 L: one
// subtraction instead of a division on the per-sample path.
inline int64_t Reduce(int64_t index, int64_t length) {
  if (index >= length) index -= length;
  if (index >= length || index < 0) index = Wrap(index, length);
  return index;
}

inline int64_t Wrap(int64_t index, int64_t length) {
  const int64_t r = index % length;
  return r < 0 ? r + length : r;
}

inline float CatmullRom(float xm1, float x0, float x1, float x2, float t) {
  return ((x1 * 2.0f + xm1 - (x0 * 5.0f + x2) * 0.5f + ((x0 - x1) * 3.0f - xm1 + x2) * 0.5f * t) * t +
          (x1 - xm1) * 0.5f) *
             t +
         x0;
}

inline float ReadAt(const MDelayRing& ring, double m, int32_t halfWindow, double twiceMargin, bool sinc) {
  const double q = m + halfWindow + twiceMargin;
  const int64_t whole = static_cast<int64_t>(q);
  const double t = q - static_cast<double>(whole);
  return sinc ? InterpolateSincRing(ring, whole + ring.position, t)
              : InterpolateCubicRing(ring, whole + ring.position, t);
}

}  // namespace

float InterpolateCubicRing(const MDelayRing& ring, int64_t index, double t) {
  const int64_t length = ring.length;
  const int64_t i = length >= 4 ? Reduce(index, length) : index;
  const float* x = ring.data;
  const float ft = static_cast<float>(t);
  if (i >= 1 && i + 2 < length) return CatmullRom(x[i - 1], x[i], x[i + 1], x[i + 2], ft);
  return CatmullRom(x[Wrap(i - 1, length)], x[Wrap(i, length)], x[Wrap(i + 1, length)], x[Wrap(i + 2, length)], ft);
}

float InterpolateSincRing(const MDelayRing& ring, int64_t index, double t) {
  const int64_t length = ring.length;
  if (length >= kSincTaps) {
    const int64_t i = Reduce(index, length);
    if (i >= kSincHalfTaps && i + kSincHalfTaps < length) return InterpolateSinc37(ring.data + (i - kSincHalfTaps), t);
    index = i;
  }
  float window[kSincTaps];
  for (int32_t k = 0; k < kSincTaps; ++k) window[k] = ring.data[Wrap(index - kSincHalfTaps + length + k, length)];
  return InterpolateSinc37(window, t);
}

float ReadCubic(const MVibratoRing& ring, double m) { return ReadAt(ring, m, ring.halfWindow, ring.twiceMargin, false); }
float ReadSinc(const MVibratoRing& ring, double m) { return ReadAt(ring, m, ring.halfWindow, ring.twiceMargin, true); }
float ReadCubic(MAudioFilters::Vibrato<float>& line, double m) { return ReadCubic(MVibratoRing::Of(line), m); }
float ReadSinc(MAudioFilters::Vibrato<float>& line, double m) { return ReadSinc(MVibratoRing::Of(line), m); }
