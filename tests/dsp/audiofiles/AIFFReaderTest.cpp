/*
 * Checks the AIFF reader and its decoder for the 80-bit sample rate against files built in memory.
 * The chunk builders make the bytes, Read or ReadError wraps them in a stream and runs the reader,
 * and the tests compare the decoded fields and samples or the text of the exception. Samples are
 * scaled by the largest positive integer of their width, so the most negative one lands just below
 * -1. The failure tables pin down which check answers first when a file has several things wrong.
 */
#include "dsp/audiofiles/AIFFReader.h"
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace audiofile_test;

void Read(const Bytes& bytes, MAudioData& audio) {
  auto stream = StreamOf(bytes);
  ReadAIFF(audio, *stream);
}

// Gives the exception's text, or the marker of MessageOf if the read succeeds, so an unexpected
// success shows up as a text mismatch.
std::string ReadError(const Bytes& bytes, int32_t* code = nullptr) {
  MAudioData audio;
  auto stream = StreamOf(bytes);
  return MessageOf([&] { ReadAIFF(audio, *stream); }, code);
}

// The cast keeps the two's complement bits: -32768 is written as 80 00.
Bytes BigEndian16(const std::vector<int16_t>& samples) {
  ByteWriter w;
  for (int16_t s : samples) w.BE16(static_cast<uint16_t>(s));
  return w.bytes;
}

TEST(ExtendedToDouble, DecodesTheRateField) {
  // The exponent field 0x400E is 16398, less the bias 16383 gives 15. The mantissa 0xAC44...
  // stands for 44100 / 2^15, so the value is 44100.
  const uint8_t rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ExtendedToDouble(rate44100), 44100.0);
  const uint8_t zero[10] = {};
  EXPECT_EQ(ExtendedToDouble(zero), 0.0);
  // An exponent field of all ones with only the top mantissa bit set is infinity.
  const uint8_t infinite[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ExtendedToDouble(infinite), std::numeric_limits<double>::infinity());
  for (double v : {22050.5, -22050.5, 8000.0, 0.75, 1e6 + 0.25}) {
    EXPECT_EQ(ExtendedToDouble(Extended(v).data()), v) << v;
  }
  // The low 32 bits of the mantissa count too: 1 + 2^-40.
  const uint8_t fine[10] = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0x80, 0, 0};
  // Byte 7 sets bit 23 of the 64-bit mantissa, whose top bit 63 weighs 1, hence 2^(23 - 63) =
  // 2^-40.
  EXPECT_EQ(ExtendedToDouble(fine), 1.0 + std::ldexp(1.0, -40));
}

TEST(ReadAIFF, SixteenBitStereoAfterAnOddChunk) {
  const std::vector<int16_t> samples = {32767, -32768, 0, 1000};
  // The three-byte NAME body is followed by a pad byte its size does not count; a reader that
  // ignored it would look for COMM one byte too early.
  const Bytes aiff = AiffForm({AiffChunk("NAME", {'a', 'b', 'c'}),  // odd: padded
                               CommChunk(2, 2, 16, Extended(44100.0)), SsndChunk(0, BigEndian16(samples))});
  MAudioData audio;
  Read(aiff, audio);
  EXPECT_EQ(audio.sampleRate, 44100.0);
  EXPECT_EQ(audio.channelCount, 2);
  EXPECT_EQ(audio.bitsPerSample, 16);
  EXPECT_EQ(audio.floatingPoint, 0);
  ASSERT_EQ(audio.length, 2);
  const float scale = static_cast<float>(1.0 / 32767.0);
  EXPECT_EQ(audio.channels[0][0], 32767.0f * scale);
  // Samples are interleaved by frame: 32767 and -32768 form the first, 0 and 1000 the second.
  EXPECT_EQ(audio.channels[1][0], -32768.0f * scale);
  EXPECT_EQ(audio.channels[1][1], 1000.0f * scale);
  // Index 2 is one past the last frame: the buffer holds a zero sample there.
  EXPECT_EQ(audio.channels[0][2], 0.0f);
}

TEST(ReadAIFF, SignedBytesAndWiderSamples) {
  MAudioData audio;
  Read(AiffForm({CommChunk(1, 3, 8, Extended(8000.0)), SsndChunk(0, {0x80, 0x00, 0x7F})}), audio);
  ASSERT_EQ(audio.length, 3);
  // 8-bit AIFF samples are signed, so 0x80 is -128, and -128 / 127 is about -1.0079.
  EXPECT_NEAR(audio.channels[0][0], -1.0079, 1e-4);
  EXPECT_EQ(audio.channels[0][1], 0.0f);
  EXPECT_EQ(audio.channels[0][2], 1.0f);

  // The same object is read into again, so each read must replace the earlier length and samples.
  Read(AiffForm({CommChunk(1, 1, 24, Extended(8000.0)), SsndChunk(0, {0x7F, 0xFF, 0xFF})}), audio);
  ASSERT_EQ(audio.length, 1);
  EXPECT_EQ(audio.channels[0][0], 8388607.0f * static_cast<float>(1.0 / 8388607.0));

  Read(AiffForm({CommChunk(1, 1, 32, Extended(8000.0)), SsndChunk(0, {0xC0, 0, 0, 0})}), audio);
  ASSERT_EQ(audio.length, 1);
  // 0xC0000000 is -2^30, and divided by 2^31 - 1 that is only nearly -0.5, so the comparison
  // allows for rounding.
  EXPECT_FLOAT_EQ(audio.channels[0][0], -0.5f);
}

TEST(ReadAIFF, OffsetRoundingAndExtraCommBytes) {
  // Offset 8 skips 8 bytes and converts size - 16; the 22050.5 Hz rate
  // rounds up; COMM bytes past 18 are skipped.
  MAudioData audio;
  // The SSND body is 8 header bytes, 8 skipped and 4 of samples: 20 - 16 = 4 bytes, or two 16-bit
  // frames.
  Read(AiffForm({CommChunk(1, 2, 16, Extended(22050.5), 4), SsndChunk(8, BigEndian16({5, 6}))}), audio);
  EXPECT_EQ(audio.sampleRate, 22051.0);
  ASSERT_EQ(audio.length, 2);
  EXPECT_EQ(audio.channels[0][0], 5.0f * static_cast<float>(1.0 / 32767.0));
}

TEST(ReadAIFF, EveryFailureHasItsText) {
  const Bytes comm = CommChunk(2, 2, 16, Extended(44100.0));
  const Bytes ssnd = SsndChunk(0, BigEndian16({1, 2, 3, 4}));
  Bytes shortSamples = AiffForm({comm, ssnd});
  // Only the last sample byte is cut off; the SSND chunk still declares its full size.
  shortSamples.resize(shortSamples.size() - 1);
  ByteWriter cutSsnd;
  // The chunk ends after the offset, before the block size. It is used without a COMM chunk, so
  // the read error also shows that this header is read before a missing COMM is reported.
  cutSsnd.Id("SSND").BE32(16).BE32(0);
  const std::string readError = "Could not read required data from stream.";
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {AiffForm({comm, ssnd}, "AIFC"), Invalid("The stream is not an AIFF standard file.")},
      {RiffWave({}), Invalid("The stream is not an AIFF standard file.")},
      {AiffForm({comm}), readError},
      {AiffForm({comm, Bytes{'A', 'N', 'N', 'O', 0x7F, 0xFF, 0xFF, 0xF1}, ssnd}), readError},  // points past the end
      {Bytes{'F', 'O', 'R'}, readError},
      {AiffForm({cutSsnd.bytes}), readError},
      {AiffForm({AiffChunk("COMM", {0, 1, 0, 0})}), readError},
      {shortSamples, Invalid("Could not load AIFF samples.")},
      {AiffForm({CommChunk(2, 2, 12, Extended(44100.0)), ssnd}), "Invalid source bitrate."},
  };
  for (const auto& c : cases) {
    int32_t code = 0;
    EXPECT_EQ(ReadError(c.bytes, &code), c.message);
    EXPECT_EQ(code, 256) << c.message;
  }
}

TEST(ReadAIFF, HostileChunksAreRefused) {
  const Bytes ssnd = SsndChunk(0, BigEndian16({1, 2, 3, 4}));
  ByteWriter tinyComm;
  // Declares 4 bytes although all 18 follow, so the fields could be read and only the declared
  // size gives the chunk away. The SSND below does the same with its 8 header bytes.
  tinyComm.Id("COMM").BE32(4).BE16(1).BE32(1).BE16(16).Zeros(10);
  ByteWriter tinySsnd;
  tinySsnd.Id("SSND").BE32(4).BE32(0).BE32(0);
  ByteWriter hugeSsnd;
  // Declares nearly 4 GB with just 16 bytes behind it.
  hugeSsnd.Id("SSND").BE32(0xFFFFFFF0u).BE32(0).BE32(0).Zeros(8);
  // Eight channels pass the channel check, as the last case fails only at its samples, while 0, 9
  // and -1 do not. The refused rates are negative, infinite, zero and far too large.
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {AiffForm({ssnd, CommChunk(2, 2, 16, Extended(44100.0))}), Invalid("No COMM chunk found.")},
      {AiffForm({CommChunk(0, 2, 16, Extended(44100.0)), ssnd}), Invalid("Unsupported channel count.")},
      {AiffForm({CommChunk(9, 2, 16, Extended(44100.0)), ssnd}), Invalid("Unsupported channel count.")},
      {AiffForm({CommChunk(-1, 2, 16, Extended(44100.0)), ssnd}), Invalid("Unsupported channel count.")},
      {AiffForm({CommChunk(2, 2, 16, Extended(-22050.5)), ssnd}), Invalid("Invalid sample rate.")},
      {AiffForm({CommChunk(2, 2, 16, {0x7F, 0xFF, 0x80}), ssnd}), Invalid("Invalid sample rate.")},
      {AiffForm({CommChunk(2, 2, 16, {}), ssnd}), Invalid("Invalid sample rate.")},
      {AiffForm({CommChunk(2, 2, 16, Extended(1e300)), ssnd}), Invalid("Invalid sample rate.")},
      {AiffForm({tinyComm.bytes, ssnd}), Invalid("Invalid chunk size.")},
      {AiffForm({CommChunk(2, 2, 16, Extended(44100.0)), tinySsnd.bytes}), Invalid("Invalid chunk size.")},
      {AiffForm({CommChunk(8, 2, 32, Extended(44100.0)), hugeSsnd.bytes}), Invalid("Could not load AIFF samples.")},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadError(c.bytes), c.message);
}

TEST(ReadAIFF, AnOffsetPastTheDataGivesAnEmptyBuffer) {
  ByteWriter ssnd;
  // Of the 12 bytes declared, 8 are header and 4 are data, so an offset of 20 leaves less than
  // nothing to convert. That gives length 0, not an error.
  ssnd.Id("SSND").BE32(12).BE32(20).BE32(0).Zeros(4);
  MAudioData audio;
  Read(AiffForm({CommChunk(1, 2, 16, Extended(44100.0)), ssnd.bytes}), audio);
  EXPECT_EQ(audio.length, 0);
}

}  // namespace
