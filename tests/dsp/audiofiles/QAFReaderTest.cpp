/*
 * Reads small files in the framework's format through ReadQAF and compares the samples with the
 * stored integers scaled by the header's amplitude. The failure tests overwrite single header
 * fields or cut the file, then check the message and, for header failures, the exception code. A
 * huge declared size must be refused before memory is requested.
 */
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/QAFReader.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace audiofile_test;

std::string ReadError(const Bytes& bytes, MAudioData& audio, int32_t* code = nullptr) {
  auto stream = StreamOf(bytes);
  return MessageOf([&] { ReadQAF(audio, *stream); }, code);
}

TEST(ReadQAF, ReadsPlanarSamplesScaledByTheAmplitude) {
  // Planar order: the first four values are channel 0, the next four channel 1.
  const std::vector<int32_t> planar = {2147483647, 0, -2147483647, 1000, 1073741824, -5, 7, 8};
  Bytes file = QafFile(32000, 2, 4, 0.5f, planar);
  file.insert(file.end(), {1, 2, 3});  // ignored
  auto stream = StreamOf(file);
  MAudioData audio;
  ReadQAF(audio, *stream);
  EXPECT_EQ(audio.sampleRate, 32000.0);
  EXPECT_EQ(audio.channelCount, 2);
  EXPECT_EQ(audio.length, 4);
  EXPECT_EQ(audio.amplitude, 0.5f);
  EXPECT_EQ(audio.bitsPerSample, 32);
  EXPECT_EQ(audio.channels[0][0], 0.5f);
  EXPECT_EQ(audio.channels[0][2], -0.5f);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 4; ++i) {
      // The scale is formed in double and the product rounded to float once, as the comparison is
      // exact. 2147483647 becomes 0.5, the amplitude itself.
      const float expected = static_cast<float>(planar[c * 4 + i] * (0.5 / 2147483647.0));
      EXPECT_EQ(audio.channels[c][i], expected) << c << "/" << i;
    }
    EXPECT_EQ(audio.channels[c][4], 0.0f);
  }
}

TEST(ReadQAF, HeaderFailures) {
  const Bytes good = QafFile(44100, 1, 2, 1.0f, {1, 2});
  // Overwrites one little-endian 32-bit field in a copy, leaving the rest of the header valid so
  // that the changed field alone causes the failure.
  auto withField = [&](std::size_t offset, uint32_t value) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  Bytes badMagic = good;
  badMagic[3] = '2';
  const struct {
    Bytes bytes;
    const char* detail;
  } cases[] = {
      {Bytes(good.begin(), good.begin() + 59), "No QAF header found."},
      {Bytes{}, "No QAF header found."},
      {badMagic, "Invalid QAF header."},
      {withField(36, 0), "Invalid QAF header."},
      {withField(40, 0), "Invalid QAF header."},
      {withField(40, 9), "Invalid QAF header."},  // more channels than a buffer holds
      {withField(40, 0xFFFFFFFF), "Invalid QAF header."},
      {withField(44, 0), "Invalid QAF header."},
      {withField(48, 0x7FC00000), "Invalid QAF header."},  // NaN amplitude
      {withField(48, 0x7F800000), "Invalid QAF header."},  // infinite amplitude
  };
  for (const auto& c : cases) {
    MAudioData audio;
    int32_t code = 0;
    EXPECT_EQ(ReadError(c.bytes, audio, &code), Invalid(c.detail));
    EXPECT_EQ(code, 256);
  }
}

TEST(ReadQAF, SampleDataThatEndsEarlyFails) {
  Bytes file = QafFile(44100, 2, 3, 1.0f, {1, 2, 3, 4, 5, 6});
  // Of 24 sample bytes these cuts leave 23, 20 and 11: a torn last sample, one whole sample
  // missing, and an end inside the first channel, which needs 12.
  for (std::size_t cut : {std::size_t{1}, std::size_t{4}, std::size_t{13}}) {
    MAudioData audio;
    EXPECT_EQ(ReadError(Bytes(file.begin(), file.end() - static_cast<std::ptrdiff_t>(cut)), audio),
              Invalid("Could not load samples."));
  }
  // A header asking for eight channels of 2^31 - 1 samples in a tiny file is
  // refused before any buffer is made.
  MAudioData audio;
  // The samples would take 2^36 - 32 bytes, a product that does not fit 32 bits.
  EXPECT_EQ(ReadError(QafFile(44100, 8, std::numeric_limits<int32_t>::max(), 1.0f, {1, 2}), audio),
            Invalid("Could not load samples."));
}

}  // namespace
