#pragma once
// The cubic reader's taps in the lane loops (FlangerLanes.h), for its SSE2
// and AVX2 loops alike: the Catmull-Rom step in every lane and the four
// samples a read takes from its ring. Private to the lane loops' files.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesCommon.h"

#include <cstdint>
#include <immintrin.h>

namespace flanger_lanes {

// The Catmull-Rom step of vibrato_detail::CatmullRom in every lane.
[[gnu::always_inline]] inline __m128 CatmullRomLanes(__m128 xm1, __m128 x0, __m128 x1, __m128 x2, __m128 t) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 inner = _mm_add_ps(
      _mm_sub_ps(_mm_add_ps(_mm_mul_ps(x1, _mm_set1_ps(2.0f)), xm1),
                 _mm_mul_ps(_mm_add_ps(_mm_mul_ps(x0, _mm_set1_ps(5.0f)), x2), half)),
      _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_sub_ps(x0, x1), _mm_set1_ps(3.0f)), xm1), x2), half),
                 t));
  return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(inner, t), _mm_mul_ps(_mm_sub_ps(x1, xm1), half)), t), x0);
}

// The four samples x[i - 1] .. x[i + 2] of a cubic read at ring index
// `index` (not yet reduced), as vibrato_detail::CubicRing takes them.
[[gnu::always_inline]] inline __m128 CubicTaps(const MDelayRing& ring, int64_t index) {
  const int64_t length = ring.length;
  const int64_t i = length >= 4 ? vibrato_detail::Reduce(index, length) : index;
  const float* x = ring.data;
  if (i >= 1 && i + 2 < length) return _mm_loadu_ps(x + (i - 1));
  using vibrato_detail::Wrap;
  return _mm_setr_ps(x[Wrap(i - 1, length)], x[Wrap(i, length)], x[Wrap(i + 1, length)], x[Wrap(i + 2, length)]);
}

// A ring's write position j samples on.
inline int32_t PositionAhead(int32_t position, int32_t length, int32_t j) {
  const int32_t p = position + j;
  return p >= length ? p - length : p;
}

}  // namespace flanger_lanes
