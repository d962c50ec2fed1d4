/*
 * Tests a float queue that serves both as a growing first-in, first-out buffer and as a ring whose
 * length changes by stretching its content. Its state is the stored samples, the queued length and
 * a start index; time order runs from the start index to the queued end, then on from index 0.
 * Most tests fill a queue, rotate it with SetStart and check that writing, reading and resizing
 * keep that order. Others watch capacity and heap allocations, and the last ones check the
 * in-place resampler alone against its formula.
 */
#include "foundation/MArrayQueue.h"
#include "foundation/MException.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using vellisant::test::AllocationCounter;

std::vector<float> Contents(const MArrayQueue<float>& queue) {
  // Time order: data[start .. queued - 1], then data[0 .. start - 1].
  std::vector<float> out;
  // An empty queue may return null here, which is never read because both loops then run zero
  // times. The bound is GetQueued and not GetCount, since the count can include samples already
  // read.
  const float* data = queue.GetData();
  for (int32_t i = queue.GetStart(); i < queue.GetQueued(); ++i) out.push_back(data[i]);
  for (int32_t i = 0; i < queue.GetStart(); ++i) out.push_back(data[i]);
  return out;
}

// The vector dies on return, so later checks rely on Write having copied the samples.
void Fill(MArrayQueue<float>& queue, std::vector<float> values) { queue.Write(values.data(), int32_t(values.size())); }

TEST(MArrayQueueTest, NewQueueIsEmptyWithoutStorage) {
  MArrayQueue<float> queue;
  EXPECT_EQ(queue.GetCapacity(), 0);
  EXPECT_EQ(queue.GetData(), nullptr);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_EQ(queue.GetQueued(), 0);
  EXPECT_EQ(queue.GetStart(), 0);
}

TEST(MArrayQueueTest, ReadTakesFromTheFrontAndUnderflowChangesNothing) {
  MArrayQueue<float> queue;
  Fill(queue, {1, 2, 3});
  float out[2] = {};
  queue.Read(out, 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(queue.GetQueued(), 1);
  // The remaining sample has moved to index 0, so the queue is linear again after a read.
  EXPECT_EQ(queue.GetData()[0], 3);
  EXPECT_EQ(queue.GetCount(), 3);  // the high-water mark stays
  EXPECT_EQ(queue.GetCapacity(), 4);

  // The -1 marks show that a failed read leaves the caller's buffer untouched as well as the
  // queue.
  float more[2] = {-1, -1};
  try {
    queue.Read(more, 2);
    FAIL() << "reading past the queued samples must throw";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Not enough data in the queue."));
  }
  EXPECT_EQ(more[0], -1);
  EXPECT_EQ(queue.GetQueued(), 1);
  EXPECT_EQ(queue.GetData()[0], 3);
}

TEST(MArrayQueueTest, GrowsByTheListRule) {
  MArrayQueue<float> queue;
  const float sample = 0.5f;
  // Capacity after each single-sample append: the count up to 2, then powers of two.
  const int32_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
  // The third append goes from 2 to 4, the fourth fits, the fifth doubles to 8 and the ninth to
  // 16.
  for (int32_t capacity : expected) {
    queue.Write(&sample, 1);
    EXPECT_EQ(queue.GetCapacity(), capacity) << "after " << queue.GetQueued() << " samples";
  }

  MArrayQueue<float> blocks;
  Fill(blocks, {1, 2, 3});
  EXPECT_EQ(blocks.GetCapacity(), 4);
  // Keeping the address proves that an append within the capacity does not move the samples.
  const float* array = blocks.GetData();
  Fill(blocks, {4});
  EXPECT_EQ(blocks.GetCapacity(), 4);
  EXPECT_EQ(blocks.GetData(), array);
  Fill(blocks, {5});
  EXPECT_EQ(blocks.GetCapacity(), 8);
  EXPECT_EQ(Contents(blocks), (std::vector<float>{1, 2, 3, 4, 5}));
}

TEST(MArrayQueueTest, UnwrapMakesTheRingLinear) {
  MArrayQueue<float> ring;
  Fill(ring, {1, 2, 3, 4});
  ring.SetStart(1);
  ring.Unwrap();
  EXPECT_EQ(ring.GetStart(), 0);
  EXPECT_EQ(Contents(ring), (std::vector<float>{2, 3, 4, 1}));

  // Logical a b c d e stored as c d e a b: the head needs room behind the ring.
  MArrayQueue<float> five;
  Fill(five, {3, 4, 5, 1, 2});
  five.SetStart(3);
  EXPECT_EQ(five.GetCapacity(), 8);
  five.Unwrap();
  EXPECT_EQ(Contents(five), (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_GE(five.GetCapacity(), 8);
  // Five queued samples plus the three stored before the start index make 8, so the high-water
  // count rises although only five stay queued.
  EXPECT_GE(five.GetCount(), 8);
}

TEST(MArrayQueueTest, UnwrapOfALinearQueueChangesAndAllocatesNothing) {
  MArrayQueue<float> queue;
  Fill(queue, {1, 2, 3});
  const float* array = queue.GetData();
  // Created after the fill, so the allocations of the setup are not counted.
  AllocationCounter counter;
  queue.Unwrap();
  EXPECT_EQ(counter.Allocations(), 0);
  EXPECT_EQ(queue.GetData(), array);
  EXPECT_EQ(Contents(queue), (std::vector<float>{1, 2, 3}));
}

TEST(MArrayQueueTest, WriteAndReadOfARotatedRingKeepTimeOrder) {
  MArrayQueue<float> ring;
  Fill(ring, {1, 2, 3, 4});
  ring.SetStart(2);  // time order 3 4 1 2
  // Appending behind the stored 4 without unwrapping first would give 3 4 5 1 2, with the new
  // sample ahead of older ones.
  Fill(ring, {5});
  EXPECT_EQ(Contents(ring), (std::vector<float>{3, 4, 1, 2, 5}));
  ring.SetStart(1);  // 4 1 2 5 3
  float out[3];
  ring.Read(out, 3);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{4, 1, 2}));
  EXPECT_EQ(Contents(ring), (std::vector<float>{5, 3}));
}

// Positions wrap by the queued length of 3: 4 becomes 1 and -1 becomes 2. An empty queue has no
// length to wrap by, so its start stays 0.
TEST(MArrayQueueTest, SetStartWrapsIntoTheRing) {
  MArrayQueue<float> ring;
  Fill(ring, {1, 2, 3});
  ring.SetStart(4);
  EXPECT_EQ(ring.GetStart(), 1);
  ring.SetStart(-1);
  EXPECT_EQ(ring.GetStart(), 2);
  MArrayQueue<float> empty;
  empty.SetStart(3);
  EXPECT_EQ(empty.GetStart(), 0);
}

// Both contents are in time order; the requested length may be zero or negative.
struct ResizeCase {
  std::vector<float> before;
  int32_t length;
  std::vector<float> after;
};

TEST(MArrayQueueTest, ResizeStretchesTheContentLinearly) {
  // New sample i is read at old position i * (n - 1) / (m - 1), which keeps both ends: from 4 to 7
  // samples the step is 0.5, from 5 to 3 it is 2. Lengths below 1 count as 1 and keep the first
  // sample, and an empty line gives zeros.
  const ResizeCase cases[] = {
      {{0, 1, 2, 3}, 7, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3}},
      {{0, 1, 2, 3}, 2, {0, 3}},
      {{0, 1, 2, 3}, 1, {0}},
      {{0, 2, 4, 6, 8}, 3, {0, 4, 8}},
      {{5}, 3, {5, 5, 5}},
      {{}, 4, {0, 0, 0, 0}},
      {{7, 8}, 0, {7}},
      {{7, 8}, -5, {7}},
  };
  for (const ResizeCase& c : cases) {
    MArrayQueue<float> ring;
    Fill(ring, c.before);
    EXPECT_TRUE(ring.Resize(c.length));
    EXPECT_EQ(Contents(ring), c.after) << "from " << c.before.size() << " to " << c.length;
  }
}

TEST(MArrayQueueTest, ResizeToTheSameLengthIsRefused) {
  MArrayQueue<float> ring;
  Fill(ring, {1, 2, 3});
  ring.SetStart(1);
  // A refusal changes nothing, not even the rotation: the start index is still 1.
  EXPECT_FALSE(ring.Resize(3));
  EXPECT_EQ(ring.GetStart(), 1);
  MArrayQueue<float> one;
  Fill(one, {4});
  // Zero counts as a length of 1, which the queue already has.
  EXPECT_FALSE(one.Resize(0));
  EXPECT_EQ(Contents(one), std::vector<float>{4});
}

TEST(MArrayQueueTest, ResizeOfARotatedRingStretchesInTimeOrder) {
  MArrayQueue<float> ring;
  Fill(ring, {1, 2, 3, 4});
  ring.SetStart(1);  // 2 3 4 1
  EXPECT_TRUE(ring.Resize(7));
  EXPECT_EQ(ring.GetStart(), 0);
  // The 2.5 near the end lies halfway between 4 and 1, neighbours in time although they are stored
  // at opposite ends.
  EXPECT_EQ(Contents(ring), (std::vector<float>{2, 2.5f, 3, 3.5f, 4, 2.5f, 1}));
}

TEST(MArrayQueueTest, ADrainedLineResizedLongerHoldsSilence) {
  MArrayQueue<float> ring;
  Fill(ring, {9, 9, 9, 9, 9, 9});
  float out[6];
  ring.Read(out, 6);
  // The six samples already read must not return: nothing is queued, so the new line is all zeros.
  EXPECT_TRUE(ring.Resize(4));
  EXPECT_EQ(Contents(ring), (std::vector<float>{0, 0, 0, 0}));
}

TEST(MArrayQueueTest, ResizeGrowthZeroesOnlyTheNewTail) {
  // Samples beyond the old content are set to 0 and then overwritten by the
  // stretch; a shrink followed by a growth stretches what is left.
  MArrayQueue<float> ring;
  Fill(ring, {0, 10});
  EXPECT_TRUE(ring.Resize(11));
  // The step of 0.1 is not exact in binary, hence the comparison with a tolerance.
  for (int32_t i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(ring.GetData()[i], float(i));
  EXPECT_TRUE(ring.Resize(3));
  EXPECT_EQ(Contents(ring), (std::vector<float>{0, 5, 10}));
  EXPECT_EQ(ring.GetCapacity(), 16);  // short lines keep their memory
}

TEST(MArrayQueueTest, OnlyVeryLongLinesGiveMemoryBackWhenShortened) {
  std::vector<float> ramp(3000000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i);

  MArrayQueue<float> keep;
  Fill(keep, ramp);
  EXPECT_EQ(keep.GetCapacity(), 4194304);
  // Both queues start with the same content and capacity, so the new length decides: 1,000,000
  // keeps the block of 2^22 samples, while 1,300,000 below moves to one of 2^21.
  EXPECT_TRUE(keep.Resize(1000000));
  EXPECT_EQ(keep.GetCapacity(), 4194304);

  MArrayQueue<float> shrink;
  Fill(shrink, ramp);
  EXPECT_TRUE(shrink.Resize(1300000));
  EXPECT_EQ(shrink.GetCapacity(), 2097152);
  EXPECT_EQ(shrink.GetCount(), 1300000);
  EXPECT_EQ(shrink.GetQueued(), 1300000);
  // The content survives the reallocation: a ramp squeezed linearly.
  const double r = 2999999.0 / 1299999.0;
  // Each ramp value equals its index, so position i * r is also the expected value. Floats above
  // 2^21 are 0.25 apart, which the tolerance of 0.5 allows for.
  for (int32_t i : {0, 1, 650000, 1299998}) {
    EXPECT_NEAR(shrink.GetData()[i], i * r, 0.5) << i;
  }
  EXPECT_EQ(shrink.GetData()[1299999], 2999999.0f);
}

TEST(MArrayQueueTest, SteadyStateAllocatesNothing) {
  MArrayQueue<float> fifo;
  std::vector<float> block(512, 0.25f), out(1024);
  const int32_t sizes[] = {512, 17, 300, 1, 511};
  // Warm-up: the largest content the loop will ever hold.
  fifo.Write(block.data(), 512);
  fifo.Write(block.data(), 512);
  fifo.Read(out.data(), 1024);

  MArrayQueue<float> ring;
  // Reaches the greatest length in advance, so the loop below never needs more.
  ring.Resize(4000);

  AllocationCounter counter;
  for (int round = 0; round < 50; ++round) {
    for (int32_t n : sizes) {
      fifo.Write(block.data(), n);
      fifo.Read(out.data(), n);
    }
    // A modulated delay moving up and down below its high-water length.
    ring.Resize(1000 + 37 * round);
    // Unwrapping can need room for the length plus the start index. That is at most 2813 + 637 =
    // 3450 samples, within the 4000 already held.
    ring.SetStart(round * 13);
    ring.Resize(4000 - 11 * round);
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

TEST(MArrayQueueTest, ReleaseStorageLeavesAnEmptyUsableQueue) {
  MArrayQueue<float> queue;
  Fill(queue, {1, 2, 3, 4, 5});
  queue.SetStart(2);
  queue.ReleaseStorage();
  EXPECT_EQ(queue.GetData(), nullptr);
  EXPECT_EQ(queue.GetCapacity(), 0);
  EXPECT_EQ(queue.GetCount(), 0);
  EXPECT_EQ(queue.GetQueued(), 0);
  // The old start index of 2 must be gone too, or the new sample would not be found at the front.
  Fill(queue, {6});
  EXPECT_EQ(Contents(queue), std::vector<float>{6});
}

// Independent out-of-place reference of the interpolation formula.
std::vector<double> Stretched(const std::vector<double>& old, int32_t m) {
  // A single old sample has no neighbour to blend with, so it is repeated. Callers pass m of at
  // least 2, since m - 1 is a divisor.
  int32_t n = int32_t(old.size());
  std::vector<double> out(static_cast<size_t>(m));
  if (n == 1) {
    for (double& v : out) v = old[0];
    return out;
  }
  for (int32_t i = 0; i < m; ++i) {
    double x = double(i) * double(n - 1) / double(m - 1);
    int32_t k = int32_t(std::floor(x));
    // At the last old sample k + 1 would lie past the end, so the sample is copied.
    if (k >= n - 1) {
      out[size_t(i)] = old[size_t(n - 1)];
      continue;
    }
    double f = x - k;
    out[size_t(i)] = (1 - f) * old[size_t(k)] + f * old[size_t(k + 1)];
  }
  return out;
}

TEST(ResampleLinearInPlaceTest, MatchesTheFormulaAtAwkwardSizes) {
  const int32_t sizes[] = {1, 2, 3, 7, 31, 1023};
  for (int32_t n : sizes) {
    for (int32_t m : sizes) {
      if (m < 2 || m == n) continue;
      std::vector<double> old(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) old[size_t(i)] = std::sin(0.37 * i) * 3 + i * 0.01;
      // The buffer needs the larger of both lengths, as it holds the old samples and then the new
      // ones. The -99 filling exposes places that were not written.
      std::vector<double> buffer(size_t(n > m ? n : m), -99.0);
      std::copy(old.begin(), old.end(), buffer.begin());
      // Order matters in place: going from 2 to 3 samples front to back would overwrite the second
      // old sample with the middle value before the last one is taken from it.
      ResampleLinearInPlace(buffer.data(), n, m);
      std::vector<double> expected = Stretched(old, m);
      for (int32_t i = 0; i < m; ++i) {
        ASSERT_NEAR(buffer[size_t(i)], expected[size_t(i)], 1e-12) << n << " -> " << m << " at " << i;
      }
      EXPECT_EQ(buffer[0], old[0]);
      EXPECT_EQ(buffer[size_t(m - 1)], old[size_t(n - 1)]);
    }
  }
}

// Floats, as a delay line holds them, stretched and shrunk in place at sizes
// around every multiple of four: each new sample carries the bits of the
// formula worked in double and rounded once to float.
TEST(ResampleLinearInPlaceTest, FloatsCarryTheFormulasBits) {
  const int32_t sizes[] = {2, 5, 8, 9, 13, 64, 67, 1920};
  for (int32_t n : sizes) {
    for (int32_t m : sizes) {
      if (m == n) continue;
      std::vector<float> old(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) old[size_t(i)] = float(std::sin(0.37 * i) * 3 + i * 0.01);
      std::vector<float> buffer(size_t(n > m ? n : m), -99.0f);
      std::copy(old.begin(), old.end(), buffer.begin());
      ResampleLinearInPlace(buffer.data(), n, m);
      // The step is rounded once and then multiplied, unlike in Stretched, which multiplies first.
      // The two can differ in the last bit, and this test compares bits.
      const double r = double(n - 1) / double(m - 1);
      // The ends are left out because k + 1 would pass the old content at the last one; they are
      // checked as exact copies below.
      for (int32_t i = 1; i < m - 1; ++i) {
        const double x = i * r;
        const int32_t k = int32_t(x);
        const double f = x - k;
        const float expected = float((1.0 - f) * double(old[size_t(k)]) + f * double(old[size_t(k + 1)]));
        // Comparing bytes also tells 0 from -0, which == would not.
        ASSERT_EQ(std::memcmp(&buffer[size_t(i)], &expected, sizeof expected), 0) << n << " -> " << m << " at " << i;
      }
      EXPECT_EQ(buffer[0], old[0]);
      EXPECT_EQ(buffer[size_t(m - 1)], old[size_t(n - 1)]);
    }
  }
}

// One new sample would make the divisor m - 1 zero, equal lengths need no work, and zero old
// samples leave nothing to read. In each case the data stays as it was.
TEST(ResampleLinearInPlaceTest, LeavesDegenerateRequestsAlone) {
  float data[3] = {1, 2, 3};
  ResampleLinearInPlace(data, 3, 1);
  ResampleLinearInPlace(data, 3, 3);
  ResampleLinearInPlace(data, 0, 3);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(data[2], 3);
}

}  // namespace
