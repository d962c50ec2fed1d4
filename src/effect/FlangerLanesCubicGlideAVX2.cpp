// The cubic reader's AVX2 lane loops while the sweep width glides
// (FlangerLanesCubicAVX2.h).
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesCubicAVX2.h"

namespace flanger_lanes {

#define FLANGER_DEFINE(Dry, Saturating, DepthRamping, Jet) \
  template FLANGER_CUBIC_GLIDING_LOOP(Dry, Saturating, DepthRamping, Jet);
FLANGER_CUBIC_GLIDING_LOOPS(FLANGER_DEFINE)
#undef FLANGER_DEFINE

}  // namespace flanger_lanes
