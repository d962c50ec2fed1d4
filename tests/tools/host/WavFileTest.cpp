#include "host/WavFile.h"
#include "support/AllocationCounter.h"
#include "tools/WavImage.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace vellisant::tools;
using namespace vellisant::test;

// A header that claims almost 4 GB on 200 kB of audio, in a file and
// through a pipe (whose size nobody knows beforehand): the reader's memory
// follows what arrives.
TEST(WavFileTest, ALyingHeaderCostsOnlyWhatTheFileHolds) {
  std::string data;
  for (int k = 0; k < 50000; ++k) data += S16(k % 16384) + S16(-(k % 16384));
  const std::string image = WavImage(kWavPcm, 2, 48000, 16, data, 0xFFFFFF00u);
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "file");
    const std::string path = ::testing::TempDir() + (pipe ? "wav-lying-header.fifo" : "wav-lying-header.wav");
    std::remove(path.c_str());
    std::thread writer;
    if (pipe) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
      writer = std::thread([&] { std::ofstream(path, std::ios::binary) << image; });
    } else {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
    }

    WavAudio audio;
    WavFileInfo info;
    std::string error;
    std::size_t largest = 0;
    bool read = false;
    {
      AllocationCounter counter;
      read = ReadWav(path, audio, error, &info);
      largest = counter.LargestAllocation();
    }
    if (writer.joinable()) writer.join();
    std::remove(path.c_str());
    ASSERT_TRUE(read) << error;
    // One float channel of 50000 frames is as large as the whole file; a
    // pipe's channels may grow past it to the next power of two.
    EXPECT_LE(largest, pipe ? 2 * image.size() : image.size());
    EXPECT_EQ(audio.Frames(), 50000u);
    EXPECT_EQ(audio.channels[1][49999], -847.0f / 32768);  // 49999 mod 16384 = 847
    EXPECT_EQ(info.claimedDataBytes, 0xFFFFFF00u);
    EXPECT_EQ(info.dataBytes, 200000u);
    EXPECT_EQ(info.warnings.size(), 1u);
  }
}
