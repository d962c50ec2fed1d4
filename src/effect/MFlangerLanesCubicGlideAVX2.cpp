// The cubic reader's AVX2 lane loops while the sweep width glides
// (MFlangerLanesCubicAVX2.h).
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/MFlangerLanesCubicAVX2.h"

namespace flanger_lanes {

#define MFLANGER_DEFINE(Dry, Saturating, DepthRamping, Jet) \
  template MFLANGER_CUBIC_GLIDING_LOOP(Dry, Saturating, DepthRamping, Jet);
MFLANGER_CUBIC_GLIDING_LOOPS(MFLANGER_DEFINE)
#undef MFLANGER_DEFINE

}  // namespace flanger_lanes
