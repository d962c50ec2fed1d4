/*
 * Encodes generated samples to FLAC in memory, decodes them with ReadFLAC and compares the floats
 * with values worked out from the same integers. Damaged inputs are made by patching or cutting an
 * encoded file, and their error is caught as text. A stream that throws halfway shows that its own
 * exception reaches the caller.
 */
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/FLACReader.h"
#include "dsp/audiofiles/MAudioData.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace audiofile_test;

// Built from its bits so that ExpectSamples can compare for equality; a rounded decimal could miss
// by one unit in the last place.
float Scale32() {
  const uint32_t bits = 0x30000001;  // the float just above 2^-31
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Interleaved sine at 0.9 of full scale, so 16 bits peak near 29490 of 32767. Each channel is
// shifted by one radian, which makes swapped channels visible. The shift is done in int, so bits
// must stay below 32.
std::vector<int32_t> Ramp(int frames, int channels, int bits) {
  const int32_t top = (1 << (bits - 1)) - 1;
  std::vector<int32_t> samples(static_cast<std::size_t>(frames * channels));
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const double v = std::sin(0.01 * f + c) * 0.9;
      samples[static_cast<std::size_t>(f * channels + c)] = static_cast<int32_t>(std::lround(v * top));
    }
  }
  return samples;
}

void Read(const Bytes& bytes, MAudioData& audio) {
  auto stream = StreamOf(bytes);
  ReadFLAC(audio, *stream);
}

std::string ReadError(const Bytes& bytes) {
  MAudioData audio;
  auto stream = StreamOf(bytes);
  return MessageOf([&] { ReadFLAC(audio, *stream); });
}

// The multiplier lifts a sample to the 32-bit range before scaling: 16384 * 65536 is 2^30, which
// comes out near 0.5. The product is formed in 64 bits and then narrowed. A failed ASSERT leaves
// this helper but not the test that called it.
void ExpectSamples(const MAudioData& audio, const std::vector<int32_t>& samples, int channels, int64_t multiplier) {
  const int frames = static_cast<int>(samples.size()) / channels;
  ASSERT_EQ(audio.length, frames);
  ASSERT_EQ(audio.channelCount, channels);
  for (int c = 0; c < channels; ++c) {
    for (int f = 0; f < frames; ++f) {
      const float expected =
          static_cast<float>(static_cast<int32_t>(samples[static_cast<std::size_t>(f * channels + c)] * multiplier)) *
          Scale32();
      ASSERT_EQ(audio.channels[c][f], expected) << c << "/" << f;
    }
    // The guard sample after the last frame stays zero.
    EXPECT_EQ(audio.channels[c][frames], 0.0f);
  }
}

// Widths of 8, 16 and 24 bits are expected at full level, while 12 and 20 bits have multiplier 1
// and so stay at their small integer level.
TEST(ReadFLAC, WidthsComeToTheirLevels) {
  const struct {
    int bits;
    int channels;
    int64_t multiplier;
  } cases[] = {{16, 2, 65536}, {24, 1, 256}, {8, 3, 1 << 24}, {12, 2, 1}, {20, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    const auto samples = Ramp(5000, c.channels, c.bits);
    MAudioData audio;
    Read(EncodeFlac(samples, c.channels, c.bits, 48000), audio);
    EXPECT_EQ(audio.sampleRate, 48000.0);
    EXPECT_EQ(audio.bitsPerSample, c.bits);
    ExpectSamples(audio, samples, c.channels, c.multiplier);
    for (int k = c.channels; k < 8; ++k) EXPECT_EQ(audio.channels[k], nullptr);
  }
}

// The scale lies just above 2^-31, so the result is about 0.50000006 and needs a tolerance.
TEST(ReadFLAC, HalfScaleSixteenBit) {
  MAudioData audio;
  Read(EncodeFlac({16384, -16384, 16384, -16384}, 2, 16, 44100), audio);
  ASSERT_EQ(audio.length, 2);
  EXPECT_NEAR(audio.channels[0][0], 0.5, 1e-6);
  EXPECT_NEAR(audio.channels[1][0], -0.5, 1e-6);
}

TEST(ReadFLAC, RatesOutsideTheRangeFail) {
  const auto samples = Ramp(100, 1, 16);
  EXPECT_EQ(ReadError(EncodeFlac(samples, 1, 16, 8000)), "Could not load flac file.");
  MAudioData audio;
  Read(EncodeFlac(samples, 1, 16, 11000), audio);
  EXPECT_EQ(audio.length, 100);
}

TEST(ReadFLAC, DamagedFilesAreErrorsNotSuccess) {
  const auto samples = Ramp(8192, 2, 16);
  const Bytes good = EncodeFlac(samples, 2, 16, 44100);
  ASSERT_EQ(std::memcmp(good.data(), "fLaC", 4), 0);

  // STREAMINFO follows the 4-byte marker and a 4-byte block header, which is why the offsets below
  // start with 4 + 4. The checksum case has intact frames, so it is noticed only if the sum is
  // compared after decoding.
  Bytes frameDamage = good;  // a byte inside the audio frames: CRC error
  frameDamage[good.size() / 2] ^= 0x5A;
  Bytes checksum = good;  // the last byte of the MD5 sum in STREAMINFO
  checksum[4 + 4 + 33] ^= 0x01;
  Bytes fewerChannels = good;  // STREAMINFO says mono, the frames are stereo
  fewerChannels[4 + 4 + 12] &= static_cast<uint8_t>(~0x0E);
  const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  // 42 is 4 + 4 + 34: a complete STREAMINFO with no frame behind it.
  const Bytes headerOnly(good.begin(), good.begin() + 42);

  for (const Bytes& bytes : {frameDamage, checksum, fewerChannels, cut, headerOnly, Bytes{}, Bytes(100, 0x42)}) {
    EXPECT_EQ(ReadError(bytes), "Could not load flac file.");
  }
}

TEST(ReadFLAC, BytesAfterTheLastFrameAreLeftAlone) {
  const auto samples = Ramp(3000, 2, 16);
  Bytes file = EncodeFlac(samples, 2, 16, 44100);
  Bytes tag(128, 'x');
  std::memcpy(tag.data(), "TAG", 3);
  file.insert(file.end(), tag.begin(), tag.end());
  MAudioData audio;
  Read(file, audio);
  ExpectSamples(audio, samples, 2, 65536);
}

// Fails reads after a number of bytes with the stream's own exception.
class FailingStream : public MMemoryStream {
 public:
  explicit FailingStream(int64_t limit) : limit_(limit) {}
  int32_t Read(uint8_t* buffer, int32_t count) override {
    // A request that would cross the limit fails as a whole, with no partial read. Writes are not
    // limited, so the test can fill the stream first.
    if (GetPosition() + count > limit_) throw MException(MString("disk gone"), MException::CodeDataReadWrite);
    return MMemoryStream::Read(buffer, count);
  }

 private:
  int64_t limit_;
};

TEST(ReadFLAC, AStreamErrorPassesThrough) {
  const Bytes good = EncodeFlac(Ramp(8192, 2, 16), 2, 16, 44100);
  FailingStream stream(static_cast<int64_t>(good.size() / 2));
  stream.Write(good.data(), static_cast<int32_t>(good.size()));
  // Writing leaves the position at the end, so the stream is rewound before reading.
  stream.Seek(0, MStream::kFromBeginning);
  MAudioData audio;
  // The text must be the stream's, not the reader's general "Could not load flac file."
  EXPECT_EQ(MessageOf([&] { ReadFLAC(audio, stream); }), "disk gone");
}

}  // namespace
