#pragma once
// One signal's queues around a block-wise stage (the linear-phase crossover's
// FFT filter, the up-sampling filters): samples gather in `input` until a
// whole block can be processed through `work`, and leave through `output`,
// which starts with one block of zeros. A band therefore lags its input by
// exactly one block: the crossover's latency of 2048 samples.
//
// Thread: the owner's audio thread; after the first blocks (which size the
// queues) the stage runs without allocating.

#include "foundation/MArrayQueue.h"

#include <cstdint>

class MCrossoverBandQueue {
 public:
  static constexpr int32_t kMaxBlock = 2048;

  // latency: the block length of the stage, 2048 (crossover, large up-sampling
  // filter) or 512 (small up-sampling filter); at most kMaxBlock.
  explicit MCrossoverBandQueue(int32_t latency = kMaxBlock);
  MCrossoverBandQueue(const MCrossoverBandQueue&) = delete;
  MCrossoverBandQueue& operator=(const MCrossoverBandQueue&) = delete;

  // Both queues emptied, the first `latency` floats of work cleared and the
  // output led by `latency` zeros again. May allocate on first use only.
  void Reset(int32_t latency);

  MArrayQueue<float> input;
  MArrayQueue<float> output;
  float work[kMaxBlock];
};
