#include "dsp/filters/MCrossoverBandQueue.h"

#include <algorithm>

MCrossoverBandQueue::MCrossoverBandQueue(int32_t latency) {
  std::fill(work, work + kMaxBlock, 0.0f);
  // The zeroed work block is the block of silence that the output leads with.
  output.Write(work, std::clamp(latency, int32_t(0), kMaxBlock));
}
