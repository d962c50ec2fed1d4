// The sinc reader's AVX2 feedback pass without jet, while the depth ramps
// (FlangerLanesSincReadsAVX2.h).
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanesSincReadsAVX2.h"

namespace flanger_lanes {

template __m128 SincFeedbackChunkAVX2<false, true, false>(MVibratoRing&, MVibratoRing&, ChunkValues&, const float*,
                                                          const float*, float*, float*, int32_t, double, double,
                                                          LaneBlocker*);
template __m128 SincFeedbackChunkAVX2<false, true, true>(MVibratoRing&, MVibratoRing&, ChunkValues&, const float*,
                                                         const float*, float*, float*, int32_t, double, double,
                                                         LaneBlocker*);

}  // namespace flanger_lanes
