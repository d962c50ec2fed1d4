// The sinc reader's lane loops in SSE2 code (FlangerLanes.h): LaneLoopBody
// with this file's feedback pass, which sums up to eight samples' reads side
// by side while they lie clear of the writes before them.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesLoopBody.h"
#include "effect/FlangerLanesSinc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <utility>

namespace flanger_lanes {

namespace {

// G samples' sinc reads of both lanes (reads[2 g + lane]), the G sums side
// by side.
template <int32_t G>
inline void SincPairs(SincProductsFunction products, const SincRead* reads, __m128* w) {
  static_assert(G == 2 || G == 4 || G == 8);
  alignas(32) double p[G][kSincTaps + 2][2];
  for (int32_t g = 0; g < G; ++g) products(reads[2 * g], reads[2 * g + 1], p[g]);
  // Named sums, so that they stay in registers.
  __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
  for (int32_t n = 0; n < kSincTaps; ++n) {
    s0 = _mm_add_pd(s0, _mm_load_pd(p[0][n]));
    s1 = _mm_add_pd(s1, _mm_load_pd(p[1][n]));
    if constexpr (G >= 4) {
      s2 = _mm_add_pd(s2, _mm_load_pd(p[G > 2 ? 2 : 0][n]));
      s3 = _mm_add_pd(s3, _mm_load_pd(p[G > 3 ? 3 : 0][n]));
    }
    if constexpr (G == 8) {
      s4 = _mm_add_pd(s4, _mm_load_pd(p[G > 4 ? 4 : 0][n]));
      s5 = _mm_add_pd(s5, _mm_load_pd(p[G > 5 ? 5 : 0][n]));
      s6 = _mm_add_pd(s6, _mm_load_pd(p[G > 6 ? 6 : 0][n]));
      s7 = _mm_add_pd(s7, _mm_load_pd(p[G > 7 ? 7 : 0][n]));
    }
  }
  const __m128d sums[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  for (int32_t g = 0; g < G; ++g) w[g] = _mm_cvtpd_ps(sums[g]);
}

}  // namespace

// The feedback pass of LaneLoopBody's SSE2 form for the sinc reader.
template <>
struct LaneFeedback<true, false> {
  // Sample k's reads and those of the samples after it, up to eight, that
  // lie clear of the writes before them: their sums side by side, then the
  // samples finish. Returns how many.
  template <bool Jet, bool DepthRamping, bool Saturating>
  [[gnu::always_inline]] static int32_t ReadGroup(const LaneFinish<Jet, DepthRamping, Saturating>& finish,
                                                  const ChunkValues& values, int32_t k, int32_t count) {
    const MVibratoRing& modulated0 = finish.modulated0;
    const MVibratoRing& modulated1 = finish.modulated1;
    float window0[kSincTaps], window1[kSincTaps];
    const SincRead a(SincWindowAt(modulated0, values.whole[k][0] + modulated0.position, window0), values.t[k][0]);
    const SincRead b(SincWindowAt(modulated1, values.whole[k][1] + modulated1.position, window1), values.t[k][1]);
    int32_t group = 1;
    while (group < kSincGroup && k + group < count) {
      if (!AheadOfWrites(modulated0, modulated1, values.whole[k + group], kSincHalfTaps, kSincHalfTaps, group)) break;
      ++group;
    }
    if (group > 1) {
      group = group >= 8 ? 8 : group >= 4 ? 4 : 2;
      float windows[2 * kSincGroup][kSincTaps];
      SincRead reads[2 * kSincGroup] = {a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b};
      int32_t position0 = modulated0.position, position1 = modulated1.position;
      for (int32_t g = 1; g < group; ++g) {
        position0 = position0 + 1 >= modulated0.length ? 0 : position0 + 1;
        position1 = position1 + 1 >= modulated1.length ? 0 : position1 + 1;
        reads[2 * g] =
            SincRead(SincWindowAt(modulated0, values.whole[k + g][0] + position0, windows[2 * g]), values.t[k + g][0]);
        reads[2 * g + 1] = SincRead(SincWindowAt(modulated1, values.whole[k + g][1] + position1, windows[2 * g + 1]),
                                    values.t[k + g][1]);
      }
      __m128 w[kSincGroup];
      if (group == 8)
        SincPairs<8>(&SincProducts, reads, w);
      else if (group == 4)
        SincPairs<4>(&SincProducts, reads, w);
      else
        SincPairs<2>(&SincProducts, reads, w);
      for (int32_t g = 0; g < group; ++g) finish(k + g, w[g]);
      return group;
    }
    finish(k, SincPair(&SincProducts, a, b));
    return 1;
  }

  template <bool Jet, bool DepthRamping, bool Saturating>
  [[gnu::always_inline]] static void Run(const LaneFinish<Jet, DepthRamping, Saturating>& finish, ChunkValues& values,
                                         int32_t count) {
    FeedbackSamples<true>(
        finish, values,
        count, [&](int32_t k) __attribute__((always_inline)) { return ReadGroup(finish, values, k, count); });
  }
};

namespace {

template <std::size_t... I>
constexpr auto MakeSincLaneLoopTable(std::index_sequence<I...>) {
  return std::array<FlangerLaneLoop, sizeof...(I)>{
      &LaneLoop<true, (I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>...};
}

}  // namespace

FlangerLaneLoop SelectSincLaneLoopSSE2(std::size_t index) {
  static constexpr auto kLoops = MakeSincLaneLoopTable(std::make_index_sequence<32>{});
  return kLoops[index];
}

}  // namespace flanger_lanes
