#pragma once
// Sample queues used as fixed delays of unprocessed signal paths (the dry
// path of bypass, the channels a channel mode leaves out). A queue holding
// L samples delays by exactly L; an empty one passes the signal through.

#include "foundation/MArrayQueue.h"

#include <cstdint>

// Empties the queue and fills it with `length` zeros (none for 0 or less).
// May allocate: set-up only.
void ResetDelayQueue(MArrayQueue<float>& queue, int32_t length);

// Brings the queue to exactly `length` samples keeping its audio: a longer
// delay appends silence after what it holds, a shorter one drops the oldest
// samples. May allocate: set-up only.
void SetDelayQueueLength(MArrayQueue<float>& queue, int32_t length);

// n samples through the queue (output may be input): the output is what
// the queue held first, the queue keeps its length. Audio thread.
inline void DelayThroughQueue(MArrayQueue<float>& queue, const float* input, float* output, int32_t n) {
  queue.ProcessDelay(input, output, n);
}
