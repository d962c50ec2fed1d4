/*
 * Sets how many samples a queue holds, and so its delay, by writing zeros or reading samples away
 * in pieces of at most kChunk.
 */
#include "plugin/DelayQueue.h"

#include <algorithm>

namespace {

constexpr int32_t kChunk = 256;

void AppendZeros(MArrayQueue<float>& queue, int32_t n) {
  static const float zeros[kChunk] = {};
  while (n > 0) {
    const int32_t chunk = std::min(n, kChunk);
    queue.Write(zeros, chunk);
    n -= chunk;
  }
}

}  // namespace

void ResetDelayQueue(MArrayQueue<float>& queue, int32_t length) {
  queue.Clear();
  AppendZeros(queue, length);
}

void SetDelayQueueLength(MArrayQueue<float>& queue, int32_t length) {
  if (length < 0) length = 0;
  const int32_t queued = queue.GetQueued();
  if (queued < length) {
    // Write makes the ring linear first, so the zeros follow the newest sample.
    AppendZeros(queue, length - queued);
  } else if (queued > length) {
    float scratch[kChunk];
    // Reading takes from the oldest end: 1000 queued and a length of 400 drop 600 samples as 256,
    // 256 and 88.
    for (int32_t drop = queued - length; drop > 0;) {
      const int32_t chunk = std::min(drop, kChunk);
      queue.Read(scratch, chunk);
      drop -= chunk;
    }
  }
}
