#pragma once
// The crossover's biquad loops for several independent filter chains at
// once, one chain in each lane of the vector registers: two lanes in SSE2,
// four in AVX2 where the processor has it. A pass runs up to four
// consecutive sections of every lane sample by sample, so the sections'
// recursions overlap instead of each waiting on its own previous sample.
// Every lane performs the same IEEE operations in the same order as
// biquad_filter followed by the anti-denormal offset (no contraction), so its
// output carries the same bits as the one-section-at-a-time loops.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "platform/dsp/biquad.h"

#include <cstdint>

// Which loops the crossover runs: the one-channel, one-section loops, or
// chains side by side in vector lanes.
enum class MIIRLaneKind { Scalar, SSE2, AVX2 };

// The loops this processor runs, from the processor feature flags.
MIIRLaneKind SelectIIRLaneKind();

struct MIIRLanePass {
  static constexpr int32_t kMaxLanes = 4;
  static constexpr int32_t kMaxSections = 4;

  int32_t sections = 0;  // 1 .. kMaxSections
  // Every section's output is stored to its own destination (the all-pass
  // chain, whose every step feeds a band); otherwise only the last one's.
  bool storeEach = false;
  // Section g of lane l; its delay line moves on by the pass.
  vellisant::platform::biquad_64f* state[kMaxSections][kMaxLanes] = {};
  const double* source[kMaxLanes] = {};
  double* destination[kMaxSections][kMaxLanes] = {};
};

// Lanes 0 and 1 over n samples (SSE2).
void RunIIRLanePassSSE2(const MIIRLanePass& pass, int32_t n);
// Lanes 0 .. 3 over n samples; only where ProcessorFeatureFlags::AVX2 holds.
void RunIIRLanePassAVX2(const MIIRLanePass& pass, int32_t n);
