#pragma once
// The flanger's loops for two channels of one band at once, one channel in
// each lane of the vector registers (SSE2; AVX2-encoded where the processor
// has it). Every lane performs the same IEEE operations in the same order as
// the one-channel loops of FlangerBlock.h, so the output is bit-identical to
// theirs; only the schedule differs. A block runs in chunks, each in passes:
// the read points, the jet gains and the input chain (pre-delay, filters),
// then the saturation several samples at once, then the feedback loop, where
// reads that cannot see the writes between them (the read point lies far
// enough back) go ahead of those writes, several sinc sums side by side.
//
// The sinc reader's weights come from the kernel laid out by read phase
// (SincKernelByPhase), so that the taps of one read are neighbours in memory.
//
// Thread: the audio thread; nothing here allocates or locks.

#include "effect/FlangerBlock.h"

#include <cstdint>

constexpr int32_t kFlangerLanes = 2;

// Two channels' block, with the arguments of FlangerLoop per lane. Both
// lanes run from the same range and glide step and store one result back
// (every channel's sweep width runs the same course). The loops clamp the
// modulator values to [-1, 1] themselves, as ClampBlock does. Bit l of the result is
// set when lane l read, wrote and sent out only finite values.
using FlangerLaneLoop = uint32_t (*)(const FlangerBlock& block, FlangerChannel* const* channels,
                                     const double* const* lfo, const double* jetPhaseStart, double& range,
                                     double& rangeStep, const float* const* input, float* const* output, int32_t n);

// Null when the processor cannot run them (ProcessorFeatureFlags::SSE2).
FlangerLaneLoop SelectFlangerLaneLoop(const FlangerSelectors& selectors);

// The 37-tap sinc sums of two lanes: samples x0 and x1 (37 each) read at t0
// and t1, the same values InterpolateSinc37 gives for each.
void InterpolateSinc37Pair(const float* x0, double t0, const float* x1, double t1, float* result);

// The same for `samples` samples (1, 2, 4 or 8) of two lanes side by side,
// as the lane loops read them: read i of x and t is lane i mod 2 of sample
// i / 2, its sum into result[i].
void InterpolateSinc37Group(const float* const* x, const double* t, int32_t samples, float* result);
