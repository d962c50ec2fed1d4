/*
 * Compares ConvertRawSamples with an independent scalar conversion over sample widths and channel
 * counts, and with a few values worked out by hand. Integers are scaled to floats near the range
 * -1 to 1, while stereo float data must keep its bits. The two helpers ByteSwapSamples and
 * DeinterleaveStereo are tested alone, including input that ends inside a sample or pair.
 */
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/RawSampleConversion.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace {

using audiofile_test::Bytes;
using audiofile_test::MessageOf;

float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
double FromBits64(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
// Lets floats be compared as words, which tells -0 from 0 and works for NaN, where == is false.
uint32_t BitsOf(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// The conversion of one sample as the format defines it, written out here
// from the scales' definitions.
float Reference(const uint8_t* p, int bits, bool isFloat, int channels) {
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned with silence at 128, so 0 gives -128 / 127, slightly below -1.
      return static_cast<float>(p[0] - 128) * static_cast<float>(1.0 / 127.0);
    case 16:
      return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) * static_cast<float>(1.0 / 32767.0);
    case 24: {
      int32_t s = p[0] | p[1] << 8 | p[2] << 16;
      // Extends the sign by hand: 0x800000 is 8388608, and subtracting 16777216 gives -8388608.
      if (s & 0x800000) s -= 0x1000000;
      return static_cast<float>(s) * static_cast<float>(1.0 / 8388607.0);
    }
    default: {
      uint32_t word = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      if (isFloat) return FromBits(word);
      const int32_t s = static_cast<int32_t>(word);
      // The integer is rounded to float before scaling, whereas the line below multiplies in
      // double and rounds once at the end.
      if (channels == 1) return static_cast<float>(s) * FromBits(0x30000001);
      return static_cast<float>(static_cast<double>(s) * FromBits64(0x3E00000010000010));
    }
  }
}

// The most negative integers come out slightly below -1 because the scales divide by the largest
// positive value; nothing is clamped.
TEST(ConvertRawSamples, KnownValuesOfEveryWidth) {
  struct Case {
    int bits;
    Bytes bytes;
    float expected;
  } cases[] = {
      {8, {0}, -1.00787401f},
      {8, {128}, 0.0f},
      {8, {255}, 1.0f},
      {16, {0x00, 0x80}, -1.0000305f},
      {16, {0xFF, 0x7F}, 1.0f},
      {24, {0xFF, 0xFF, 0x7F}, 1.0f},
      {24, {0x00, 0x00, 0x80}, -1.00000012f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    MAudioData audio;
    ConvertRawSamples(audio, c.bytes.data(), static_cast<int64_t>(c.bytes.size()), c.bits, 1, false);
    ASSERT_EQ(audio.length, 1);
    EXPECT_NEAR(audio.channels[0][0], c.expected, 1e-7);
  }
}

// Using one scale for both layouts would break one of these exact comparisons.
TEST(ConvertRawSamples, ThirtyTwoBitIntegersUseTheirTwoScales) {
  // 2147483647 with the float scale 2^-31 (1 + 2^-23) rounds to 1 + 2^-23;
  // with the double scale 2^-31 (1 + 2^-24 + 2^-48) it lies just below the
  // midpoint above 1 and rounds to 1.
  const Bytes mono = {0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes stereo = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F};
  MAudioData a, b;
  ConvertRawSamples(a, mono.data(), 4, 32, 1, false);
  ConvertRawSamples(b, stereo.data(), 8, 32, 2, false);
  EXPECT_EQ(a.channels[0][0], 1.0f + std::ldexp(1.0f, -23));
  EXPECT_EQ(b.channels[0][0], 1.0f);
  EXPECT_EQ(b.channels[1][0], 1.0f);
}

TEST(ConvertRawSamples, EveryWidthAndChannelCountMatchesTheDefinition) {
  std::mt19937 random(7);
  for (int bits : {8, 16, 24, 32}) {
    for (bool isFloat : {false, true}) {
      if (isFloat && bits != 32) continue;
      for (int channels : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, float " << isFloat << ", " << channels << " channels");
        // An odd prime, so a loop handling several frames at a time is left with a remainder.
        const int frames = 1031;
        const int frameBytes = channels * bits / 8;
        // One byte short of a further frame, which must not add to the length. For 8-bit mono that
        // is zero extra bytes.
        Bytes bytes(static_cast<std::size_t>(frames * frameBytes + frameBytes - 1));  // and a partial frame
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        // Clearing the top exponent bit keeps the magnitude below 2, so neither NaN nor infinity
        // occurs.
        if (isFloat) {
          // Finite floats only, so the comparison below is by value.
          for (std::size_t i = 3; i < bytes.size(); i += 4) bytes[i] &= 0xBF;
        }
        MAudioData audio;
        ConvertRawSamples(audio, bytes.data(), static_cast<int64_t>(bytes.size()), bits, channels, isFloat);
        ASSERT_EQ(audio.length, frames);
        ASSERT_EQ(audio.channelCount, channels);
        for (int c = 0; c < channels; ++c) {
          EXPECT_EQ(audio.channels[c][-1], 0.0f);
          EXPECT_EQ(audio.channels[c][frames], 0.0f);
          for (int f = 0; f < frames; ++f) {
            const float expected =
                Reference(&bytes[static_cast<std::size_t>(f * frameBytes + c * bits / 8)], bits, isFloat, channels);
            ASSERT_EQ(audio.channels[c][f], expected) << "frame " << f << " channel " << c;
          }
        }
      }
    }
  }
}

TEST(ConvertRawSamples, FloatStereoIsCopiedBitForBit) {
  // A NaN with a payload, -0, the smallest denormal, minus infinity, 1 and a negative denormal:
  // values that arithmetic or flushing of denormals could change.
  const uint32_t words[] = {0x7FC12345, 0x80000000, 0x00000001, 0xFF800000, 0x3F800000, 0x807FFFFF};
  Bytes bytes(sizeof words);
  std::memcpy(bytes.data(), words, sizeof words);
  MAudioData audio;
  ConvertRawSamples(audio, bytes.data(), static_cast<int64_t>(bytes.size()), 32, 2, true);
  ASSERT_EQ(audio.length, 3);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(BitsOf(audio.channels[0][f]), words[2 * f]);
    EXPECT_EQ(BitsOf(audio.channels[1][f]), words[2 * f + 1]);
  }
}

// A frame here takes 4 bytes, so 7 bytes hold one and 3 bytes none. The second call also shows
// that a filled buffer shrinks to length 0.
TEST(ConvertRawSamples, PartialFramesAreIgnored) {
  const Bytes bytes = {1, 0, 2, 0, 3, 0, 4};
  MAudioData audio;
  ConvertRawSamples(audio, bytes.data(), 7, 16, 2, false);
  EXPECT_EQ(audio.length, 1);
  ConvertRawSamples(audio, bytes.data(), 3, 16, 2, false);
  EXPECT_EQ(audio.length, 0);
}

TEST(ConvertRawSamples, RefusesOtherWidthsBeforeTouchingTheBuffer) {
  const Bytes bytes(64, 0x55);
  MAudioData audio;
  // Gives the buffer a known shape, so that a resize before the width check would show in the
  // pointer or the length.
  audio.SetSize(2, 4);
  float* before = audio.channels[0];
  for (int bits : {0, 4, 12, 20, 64}) {
    int32_t code = 0;
    EXPECT_EQ(MessageOf([&] { ConvertRawSamples(audio, bytes.data(), 64, bits, 2, false); }, &code),
              "Invalid source bitrate.");
    EXPECT_EQ(code, 256);
    EXPECT_EQ(audio.channels[0], before);
    EXPECT_EQ(audio.length, 4);
  }
  for (int channels : {0, -1, 9}) {
    EXPECT_EQ(MessageOf([&] { ConvertRawSamples(audio, bytes.data(), 64, 16, channels, false); }),
              "Invalid channel count.");
  }
}

// Trailing bytes that do not fill a sample stay where they are: with width 2, the fifth byte is
// untouched. Widths 1 and 5 leave the data as it was.
TEST(ByteSwapSamples, SwapsWholeSamplesOfEachWidth) {
  struct Case {
    int width;
    Bytes in, out;
  } cases[] = {
      {2, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}},       {3, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 6, 5, 4, 7, 8}},
      {4, {1, 2, 3, 4, 5, 6}, {4, 3, 2, 1, 5, 6}}, {1, {1, 2, 3}, {1, 2, 3}},
      {5, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
  };
  for (Case& c : cases) {
    // The swap works in place, so the case's input is overwritten.
    ByteSwapSamples(c.in.data(), static_cast<int64_t>(c.in.size()), c.width);
    EXPECT_EQ(c.in, c.out) << c.width;
  }
}

TEST(DeinterleaveStereo, SplitsPairsOfWords) {
  const int32_t in[] = {1, -1, 2, -2, 3};
  int32_t left[2] = {}, right[2] = {};
  // The count is in words, not pairs. Five words make two pairs and the odd last word is dropped;
  // writing it would run past the two-element outputs.
  DeinterleaveStereo(left, right, in, 5);
  EXPECT_EQ(left[0], 1);
  EXPECT_EQ(left[1], 2);
  EXPECT_EQ(right[0], -1);
  EXPECT_EQ(right[1], -2);
}

}  // namespace
