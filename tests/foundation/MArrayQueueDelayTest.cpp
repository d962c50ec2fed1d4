// The queue as a fixed delay line: ProcessDelay and Clear.
#include "foundation/MArrayQueue.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Sample i has to come out at i + 37 however the stream is cut. The block sizes lie below, at and
// above the length, so a chunk may fit inside the line, fill it exactly or run past it.
TEST(MArrayQueueDelayTest, DelaysByTheLengthInAnyChunkingAndInPlace) {
  const int32_t length = 37;
  for (int32_t block : {1, 7, 31, 37, 100, 1023}) {
    for (bool inPlace : {false, true}) {
      MArrayQueue<float> line;
      line.Resize(length);  // zeros
      const int32_t total = 2000;
      std::vector<float> in(total), out(total);
      // Values start at 1, so no input sample can pass for the silence that comes out first.
      for (int32_t i = 0; i < total; ++i) in[size_t(i)] = float(i + 1);
      for (int32_t done = 0; done < total; done += block) {
        const int32_t n = std::min(block, total - done);
        if (inPlace) {
          // Input and output share memory here, so each input sample must be saved before its
          // place is overwritten.
          std::copy(in.begin() + done, in.begin() + done + n, out.begin() + done);
          line.ProcessDelay(out.data() + done, out.data() + done, n);
        } else {
          line.ProcessDelay(in.data() + done, out.data() + done, n);
        }
      }
      for (int32_t i = 0; i < total; ++i)
        ASSERT_EQ(out[size_t(i)], i < length ? 0.0f : in[size_t(i - length)]) << block << " " << i;
      // Every sample written pushes one out, so the line stays full.
      EXPECT_EQ(line.GetQueued(), length);
    }
  }
}

TEST(MArrayQueueDelayTest, AnEmptyLineCopiesAndClearEmptiesTheQueue) {
  MArrayQueue<float> line;
  const float in[3] = {1, 2, 3};
  float out[3] = {};
  line.ProcessDelay(in, out, 3);
  EXPECT_EQ(out[2], 3.0f);
  line.Write(in, 3);
  line.Clear();
  EXPECT_EQ(line.GetQueued(), 0);
  EXPECT_EQ(line.GetStart(), 0);
  line.Write(in + 2, 1);
  float first = 0;
  line.Read(&first, 1);
  EXPECT_EQ(first, 3.0f);
}

}  // namespace
