#include "host/WavFile.h"
#include "support/AllocationCounter.h"
#include "tools/WavImage.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

using namespace vellisant::tools;
using namespace vellisant::test;

// A header that claims almost 4 GB on a file of 200 kB: the reader sizes its
// buffers by what the file holds.
TEST(WavFileTest, ALyingHeaderCostsOnlyWhatTheFileHolds) {
  std::string data;
  for (int k = 0; k < 50000; ++k) data += S16(k % 16384) + S16(-(k % 16384));
  const std::string image = WavImage(kWavPcm, 2, 48000, 16, data, 0xFFFFFF00u);
  const std::string path = ::testing::TempDir() + "wav-lying-header.wav";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << image;

  WavAudio audio;
  WavFileInfo info;
  std::string error;
  std::size_t largest = 0;
  {
    AllocationCounter counter;
    ASSERT_TRUE(ReadWav(path, audio, error, &info)) << error;
    largest = counter.LargestAllocation();
  }
  // One float channel of 50000 frames is as large as the whole file.
  EXPECT_LE(largest, image.size());
  EXPECT_EQ(audio.Frames(), 50000u);
  EXPECT_EQ(audio.channels[1][49999], -847.0f / 32768);  // 49999 mod 16384 = 847
  EXPECT_EQ(info.claimedDataBytes, 0xFFFFFF00u);
  EXPECT_EQ(info.dataBytes, 200000u);
  ASSERT_EQ(info.warnings.size(), 1u);
  std::remove(path.c_str());
}
