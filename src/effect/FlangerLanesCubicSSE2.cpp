// The cubic reader's lane loops in SSE2 code (FlangerLanes.h): LaneLoopBody
// with this file's feedback pass, which reads runs of samples whose reads
// lie clear of the run's writes before it feeds the line.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesCubic.h"
#include "effect/FlangerLanesLoopBody.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <utility>

namespace flanger_lanes {

// The feedback pass of LaneLoopBody's SSE2 form for the cubic reader.
template <>
struct LaneFeedback<false, false> {
  // The reads of sample k and of the samples after it, up to kCubicRun,
  // that lie clear of the run's writes go first, free of them; then the
  // run's samples finish. Returns how many.
  template <bool Jet, bool DepthRamping, bool Saturating>
  [[gnu::always_inline]] static int32_t ReadRun(const LaneFinish<Jet, DepthRamping, Saturating>& finish,
                                                const ChunkValues& values, int32_t k, int32_t count) {
    const MVibratoRing& modulated0 = finish.modulated0;
    const MVibratoRing& modulated1 = finish.modulated1;
    int32_t run = 1;
    while (run < kCubicRun && k + run < count) {
      if (!AheadOfWrites(modulated0, modulated1, values.whole[k + run], 1, 2, run)) break;
      ++run;
    }
    __m128 w[kCubicRun];
    for (int32_t j = 0; j < run; ++j) {
      const __m128 t = _mm_cvtpd_ps(_mm_load_pd(values.t[k + j]));
      const int32_t first0 = values.start[k + j][0], first1 = values.start[k + j][1];
      const __m128 a = first0 >= 0
                           ? _mm_loadu_ps(modulated0.data + first0)
                           : CubicTaps(modulated0, values.whole[k + j][0] +
                                                       PositionAhead(modulated0.position, modulated0.length, j));
      const __m128 b = first1 >= 0
                           ? _mm_loadu_ps(modulated1.data + first1)
                           : CubicTaps(modulated1, values.whole[k + j][1] +
                                                       PositionAhead(modulated1.position, modulated1.length, j));
      const __m128 low = _mm_unpacklo_ps(a, b);   // x[i - 1], x[i] of both lanes
      const __m128 high = _mm_unpackhi_ps(a, b);  // x[i + 1], x[i + 2]
      w[j] = CatmullRomLanes(low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high), t);
    }
    for (int32_t j = 0; j < run; ++j) finish(k + j, w[j]);
    return run;
  }

  template <bool Jet, bool DepthRamping, bool Saturating>
  [[gnu::always_inline]] static void Run(const LaneFinish<Jet, DepthRamping, Saturating>& finish, ChunkValues& values,
                                         int32_t count) {
    FeedbackSamples<false>(
        finish, values,
        count, [&](int32_t k) __attribute__((always_inline)) { return ReadRun(finish, values, k, count); });
  }
};

namespace {

template <std::size_t... I>
constexpr auto MakeCubicLaneLoopTable(std::index_sequence<I...>) {
  return std::array<FlangerLaneLoop, sizeof...(I)>{
      &LaneLoop<false, (I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>...};
}

}  // namespace

FlangerLaneLoop SelectCubicLaneLoopSSE2(std::size_t index) {
  static constexpr auto kLoops = MakeCubicLaneLoopTable(std::make_index_sequence<32>{});
  return kLoops[index];
}

}  // namespace flanger_lanes
