// The sinc reader's lane loops for processors with AVX2 (FlangerLanes.h):
// LaneLoopBody in AVX2 code, whose feedback pass runs a chunk at a time
// through SincFeedbackChunkAVX2 (FlangerLanesSincReadsAVX2.h).
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesAVX2.h"
#include "effect/FlangerLanesSinc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <utility>

namespace flanger_lanes {

// The feedback pass of LaneLoopBody's AVX2 form for the sinc reader.
template <>
struct LaneFeedback<true, true> {
  template <bool Jet, bool DepthRamping, bool Saturating>
  [[gnu::always_inline]] static void Run(const LaneFinish<Jet, DepthRamping, Saturating>& finish, ChunkValues& values,
                                         int32_t count) {
    finish.guard = _mm_or_ps(
        finish.guard, SincFeedbackChunkAVX2<Jet, DepthRamping, Saturating>(
                          finish.modulated0, finish.modulated1, values, finish.dryInput0, finish.dryInput1,
                          finish.output0, finish.output1, count, finish.dryGain, finish.wetGain, finish.wetBlocker));
  }
};

namespace {

template <std::size_t... I>
constexpr auto MakeSincLaneLoopTableAVX2(std::index_sequence<I...>) {
  return std::array<FlangerLaneLoop, sizeof...(I)>{
      &LaneLoopAVX2<true, (I & 16) != 0, (I & 8) != 0, (I & 4) != 0, (I & 2) != 0, (I & 1) != 0>...};
}

}  // namespace

FlangerLaneLoop SelectSincLaneLoopAVX2(std::size_t index) {
  static constexpr auto kLoops = MakeSincLaneLoopTableAVX2(std::make_index_sequence<32>{});
  return kLoops[index];
}

}  // namespace flanger_lanes
