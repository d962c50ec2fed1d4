// The lane loops' table (FlangerLanes.h): each reader's loops for each
// instruction set lie in a file of their own (FlangerLanesCubicSSE2.cpp,
// FlangerLanesSincSSE2.cpp, FlangerLanesCubicAVX2.cpp,
// FlangerLanesSincAVX2.cpp); this file picks one of them for a block, and
// the form of the sinc sums that the processor runs.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerLanes.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "effect/FlangerLanesSinc.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

FlangerLaneLoop SelectFlangerLaneLoop(const FlangerSelectors& selectors) {
  if (!ProcessorFeatureFlags::SSE2) return nullptr;
  const std::size_t index = static_cast<std::size_t>(selectors.Index());
  // The index's bit 32 is the reader; the rest picks one of its loops.
  const std::size_t loop = index & 31;
  if ((index & 32) != 0)
    return ProcessorFeatureFlags::AVX2 ? flanger_lanes::SelectSincLaneLoopAVX2(loop)
                                       : flanger_lanes::SelectSincLaneLoopSSE2(loop);
  return ProcessorFeatureFlags::AVX2 ? flanger_lanes::SelectCubicLaneLoopAVX2(loop)
                                     : flanger_lanes::SelectCubicLaneLoopSSE2(loop);
}

void InterpolateSinc37Pair(const float* x0, double t0, const float* x1, double t1, float* result) {
  namespace lanes = flanger_lanes;
  const __m128 sums = lanes::SincPair(ProcessorFeatureFlags::AVX2 ? &lanes::SincProductsAVX2 : &lanes::SincProducts,
                                      lanes::SincRead(x0, t0), lanes::SincRead(x1, t1));
  result[0] = lanes::Low(sums);
  result[1] = lanes::High(sums);
}

void InterpolateSinc37Group(const float* const* x, const double* t, int32_t samples, float* result) {
  if (!ProcessorFeatureFlags::AVX2) {
    for (int32_t i = 0; i < 2 * samples; ++i) result[i] = InterpolateSinc37(x[i], t[i]);
    return;
  }
  flanger_lanes::SincGroupSumsAVX2(x, t, samples, result);
}
