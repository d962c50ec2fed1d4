#pragma once
// The flanger's delay lines run as rings over their queue storage: per sample
// the owner reads, writes the input at the write position and advances it.
// For a block the line's storage, length and position are copied into a
// small view (explicit state in locals) and the position is stored back
// afterwards.
//
// The modulated line is read at a fractional distance behind the write
// position, either by a four-point Catmull-Rom cubic or by the 37-tap
// windowed sinc of SincKernel.h. The flanger's loops are specialised per
// reader, so the reader is chosen once per block and inlined.
//
// Thread: the owning effect's audio thread; nothing here allocates.

#include "dsp/filters/MAudioFiltersDelay.h"
#include "effect/SincKernel.h"

#include <cstdint>

// A line as the per-sample loop sees it.
struct MDelayRing {
  float* data = nullptr;
  int32_t length = 0;    // L >= 1 once the line was sized
  int32_t position = 0;  // write position, 0 <= position < L

  static MDelayRing Of(MAudioFilters::Delay<float>& line) {
    return MDelayRing{line.GetData(), line.GetQueued(), line.GetStart()};
  }
  void StoreTo(MAudioFilters::Delay<float>& line) const { line.SetStart(position); }

  // One plain delay step: the input of L steps earlier comes out.
  float Step(float x) {
    const float y = data[position];
    data[position] = x;
    if (++position >= length) position = 0;
    return y;
  }
  // Writes the sample of this instant and advances (the modulated line).
  void Write(float x) {
    data[position] = x;
    if (++position >= length) position = 0;
  }
};

// The modulated line with its geometry: L = 2 M + w.
struct MVibratoRing : MDelayRing {
  int32_t halfWindow = 2;    // w / 2 in whole numbers: 2 (cubic) or 19 (sinc)
  double twiceMargin = 0.0;  // 2 M

  static MVibratoRing Of(MAudioFilters::Vibrato<float>& line) {
    MVibratoRing ring;
    static_cast<MDelayRing&>(ring) = MDelayRing::Of(line);
    ring.halfWindow = line.readWindow / 2;
    ring.twiceMargin = 2.0 * line.sweepMargin;
    return ring;
  }
};

// The ring readers at ring index `index` (not yet reduced) plus fraction t.
float InterpolateCubicRing(const MDelayRing& ring, int64_t index, double t);
float InterpolateSincRing(const MDelayRing& ring, int64_t index, double t);

// Reads the modulated line m samples away from its centre (m <= 0): the
// point lies ceil(w / 2) - m samples back, 3 - m for the cubic reader and
// 20 - m for the sinc reader (the sample written one step ago is 1 back).
float ReadCubic(const MVibratoRing& ring, double m);
float ReadSinc(const MVibratoRing& ring, double m);
float ReadCubic(MAudioFilters::Vibrato<float>& line, double m);
float ReadSinc(MAudioFilters::Vibrato<float>& line, double m);

using MVibratoReader = float (*)(const MVibratoRing& ring, double m);

// The readers' bodies, for loops that inline them.
namespace vibrato_detail {

inline int64_t Wrap(int64_t index, int64_t length) {
  const int64_t r = index % length;
  return r < 0 ? r + length : r;
}

// index mod length for the flanger's indices, which stay below 2 L: one
// subtraction instead of a division on the per-sample path.
inline int64_t Reduce(int64_t index, int64_t length) {
  if (index >= length) index -= length;
  if (index >= length || index < 0) index = Wrap(index, length);
  return index;
}

inline float CatmullRom(float xm1, float x0, float x1, float x2, float t) {
  return ((x1 * 2.0f + xm1 - (x0 * 5.0f + x2) * 0.5f + ((x0 - x1) * 3.0f - xm1 + x2) * 0.5f * t) * t +
          (x1 - xm1) * 0.5f) *
             t +
         x0;
}

// The ring readers.
[[gnu::always_inline]] inline float CubicRing(const MDelayRing& ring, int64_t index, double t) {
  const int64_t length = ring.length;
  const int64_t i = length >= 4 ? Reduce(index, length) : index;
  const float* x = ring.data;
  const float ft = static_cast<float>(t);
  if (i >= 1 && i + 2 < length) return CatmullRom(x[i - 1], x[i], x[i + 1], x[i + 2], ft);
  return CatmullRom(x[Wrap(i - 1, length)], x[Wrap(i, length)], x[Wrap(i + 1, length)], x[Wrap(i + 2, length)], ft);
}

inline float SincRing(const MDelayRing& ring, int64_t index, double t) {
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

template <bool Sinc>
[[gnu::always_inline]] inline float ReadAt(const MVibratoRing& ring, double m) {
  const double q = m + ring.halfWindow + ring.twiceMargin;
  const int64_t whole = static_cast<int64_t>(q);
  const double t = q - static_cast<double>(whole);
  if constexpr (Sinc)
    return SincRing(ring, whole + ring.position, t);
  else
    return CubicRing(ring, whole + ring.position, t);
}

}  // namespace vibrato_detail
