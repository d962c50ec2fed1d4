// The cubic reader's lane loops at a fixed sweep width for processors with
// AVX2, and the table of all its AVX2 loops (FlangerLanesCubicAVX2.h).
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesCubicAVX2.h"

namespace flanger_lanes {

// In FlangerLanesCubicGlideAVX2.cpp.
#define FLANGER_DECLARE(Dry, Saturating, DepthRamping, Jet) \
  extern template FLANGER_CUBIC_GLIDING_LOOP(Dry, Saturating, DepthRamping, Jet);
FLANGER_CUBIC_GLIDING_LOOPS(FLANGER_DECLARE)
#undef FLANGER_DECLARE

namespace {

// At a fixed sweep width CubicLaneLoopAVX2; while the sweep width glides,
// LaneLoopBody's AVX2 form.
template <std::size_t I>
constexpr FlangerLaneLoop CubicLoopAVX2() {
  if constexpr ((I & 4) == 0)
    return &CubicLaneLoopAVX2<(I & 16) != 0, (I & 8) != 0, (I & 2) != 0, (I & 1) != 0>;
  else
    return &LaneLoopAVX2<false, (I & 16) != 0, (I & 8) != 0, true, (I & 2) != 0, (I & 1) != 0>;
}

template <std::size_t... I>
constexpr auto MakeCubicLaneLoopTableAVX2(std::index_sequence<I...>) {
  return std::array<FlangerLaneLoop, sizeof...(I)>{CubicLoopAVX2<I>()...};
}

}  // namespace

FlangerLaneLoop SelectCubicLaneLoopAVX2(std::size_t index) {
  static constexpr auto kLoops = MakeCubicLaneLoopTableAVX2(std::make_index_sequence<32>{});
  return kLoops[index];
}

}  // namespace flanger_lanes
