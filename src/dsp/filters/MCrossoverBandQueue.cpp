#include "dsp/filters/MCrossoverBandQueue.h"

#include <algorithm>

MCrossoverBandQueue::MCrossoverBandQueue(int32_t latency) {
  std::fill(work, work + kMaxBlock, 0.0f);
  // The zeroed work block is the block of silence that the output leads with.
  output.Write(work, std::clamp(latency, int32_t(0), kMaxBlock));
}

void MCrossoverBandQueue::Reset(int32_t latency) {
  const int32_t n = std::clamp(latency, int32_t(0), kMaxBlock);
  std::fill(work, work + n, 0.0f);
  input.Clear();
  output.Clear();
  // `work` is zero over n: it serves as the block of silence.
  output.Write(work, n);
}
