/*
 * Assembles WAVE files from single chunks, reads them with ReadWAV and compares format fields and
 * samples. Integer data is expected to be scaled, float data to arrive unchanged, and chunks
 * around the format and data to be skipped. The failure tables cut, reorder or falsify chunks and
 * match the message word for word, so a changed text in the reader needs a change here too.
 */
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/WAVReader.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace audiofile_test;

void Read(const Bytes& bytes, MAudioData& audio) {
  auto stream = StreamOf(bytes);
  ReadWAV(audio, *stream);
}

std::string ReadError(const Bytes& bytes, int32_t* code = nullptr) {
  MAudioData audio;
  auto stream = StreamOf(bytes);
  return MessageOf([&] { ReadWAV(audio, *stream); }, code);
}

// Takes the first part by value and extends that copy, so the caller's bytes stay as they are.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Copies the host's byte order, which agrees with the file format on little-endian machines.
Bytes FloatBytes(const std::vector<float>& values) {
  Bytes b(values.size() * 4);
  std::memcpy(b.data(), values.data(), b.size());
  return b;
}

TEST(ReadWAV, SixteenBitStereoWithChunksAroundIt) {
  // Three interleaved stereo frames; -32768 is expected just below -1, without clamping.
  const std::vector<int16_t> samples = {0, 32767, -32768, 16384, 100, -100};
  // The reader must step over the pad byte too, or it would look for the next chunk identifier one
  // byte early.
  const Bytes wav = RiffWave({RiffChunk("LIST", {1, 2, 3, 4, 5}),  // odd size: a pad byte follows
                              FmtChunk(1, 2, 22050, 16, 2),        // size 18 with cbSize
                              DataChunk(Pcm16(samples)), RiffChunk("junk", {9, 9})});
  MAudioData audio;
  Read(wav, audio);
  EXPECT_EQ(audio.sampleRate, 22050.0);
  EXPECT_EQ(audio.channelCount, 2);
  EXPECT_EQ(audio.length, 3);
  EXPECT_EQ(audio.bitsPerSample, 16);
  EXPECT_EQ(audio.floatingPoint, 0);
  const float scale = static_cast<float>(1.0 / 32767.0);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(audio.channels[0][f], static_cast<float>(samples[2 * f]) * scale);
    EXPECT_EQ(audio.channels[1][f], static_cast<float>(samples[2 * f + 1]) * scale);
  }
  EXPECT_EQ(audio.channels[1][3], 0.0f);
}

TEST(ReadWAV, IntegerWidthsAreScaledNotReadAsFloats) {
  // The same buffer serves all three reads, so each one has to replace the length and samples of
  // the last.
  MAudioData audio;
  Read(RiffWave({FmtChunk(1, 1, 8000, 8, 0), DataChunk({0, 128, 255})}), audio);
  ASSERT_EQ(audio.length, 3);
  EXPECT_NEAR(audio.channels[0][0], -1.0079, 1e-4);
  EXPECT_EQ(audio.channels[0][2], 1.0f);

  // Two samples, the largest and the most negative 24-bit value.
  Read(RiffWave({FmtChunk(1, 1, 8000, 24, 0), DataChunk({0xFF, 0xFF, 0x7F, 0, 0, 0x80})}), audio);
  ASSERT_EQ(audio.length, 2);
  EXPECT_EQ(audio.channels[0][0], 8388607.0f * static_cast<float>(1.0 / 8388607.0));

  // 32-bit integer PCM: 0x40000000 is a half, whatever its bits say as a float.
  Read(RiffWave({FmtChunk(1, 1, 8000, 32, 0), DataChunk({0, 0, 0, 0x40, 0, 0, 0, 0xC0})}), audio);
  ASSERT_EQ(audio.length, 2);
  // Taken as a float the word would be 2.0. The integer scale gives a value one unit in the last
  // place above 0.5, which the tolerance of this macro accepts.
  EXPECT_FLOAT_EQ(audio.channels[0][0], 0.5f);
  EXPECT_FLOAT_EQ(audio.channels[0][1], -0.5f);
  EXPECT_EQ(audio.floatingPoint, 0);
}

TEST(ReadWAV, FloatMonoAndStereoArriveUnchanged) {
  std::vector<float> mono = {0.25f, -1.5f, 3e-39f, -0.0f};
  MAudioData audio;
  Read(RiffWave({FmtChunk(3, 1, 96000, 32, 0), DataChunk(FloatBytes(mono))}), audio);
  EXPECT_EQ(audio.floatingPoint, 1);
  ASSERT_EQ(audio.length, 4);
  // Compared as bytes, because == would accept 0 for -0.0. The denormal 3e-39 would also show any
  // flushing to zero.
  EXPECT_EQ(std::memcmp(audio.channels[0], mono.data(), 16), 0);

  // More than one 4096-byte block of interleaved frames.
  std::vector<float> stereo(2 * 1500);
  for (std::size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<float>(i) * 0.001f - 1.0f;
  // 1500 frames of 8 bytes are 12000 bytes: two full blocks of 512 frames and a rest of 3808
  // bytes, so the borders between blocks and the short last one are covered.
  Read(RiffWave({FmtChunk(3, 2, 48000, 32, 0), DataChunk(FloatBytes(stereo))}), audio);
  ASSERT_EQ(audio.length, 1500);
  for (int f = 0; f < 1500; ++f) {
    ASSERT_EQ(audio.channels[0][f], stereo[2 * f]);
    ASSERT_EQ(audio.channels[1][f], stereo[2 * f + 1]);
  }
  EXPECT_EQ(audio.channels[0][1500], 0.0f);

  // Three channels take the conversion.
  std::vector<float> three = {1, 2, 3, 4, 5, 6};
  Read(RiffWave({FmtChunk(3, 3, 48000, 32, 0), DataChunk(FloatBytes(three))}), audio);
  ASSERT_EQ(audio.length, 2);
  EXPECT_EQ(audio.channels[2][1], 6.0f);
}

// With 4 bytes to a frame, 7 bytes hold one whole frame; the other 3 are no error.
TEST(ReadWAV, APartialLastFrameIsDropped) {
  MAudioData audio;
  Read(RiffWave({FmtChunk(1, 2, 44100, 16, 0), DataChunk({1, 0, 2, 0, 3, 0, 4})}), audio);
  EXPECT_EQ(audio.length, 1);
}

TEST(ReadWAV, EveryFailureHasItsText) {
  const Bytes fmt = FmtChunk(1, 2, 44100, 16, 0);
  const Bytes data = DataChunk(Pcm16({1, 2, 3, 4}));
  const Bytes good = RiffWave({fmt, data});
  Bytes notRiff = good, notWave = good;
  std::memcpy(notRiff.data(), "RIFX", 4);
  std::memcpy(notWave.data() + 8, "AVI ", 4);
  // Keeps the first n bytes. The RIFF header takes 12, so 11 breaks it, 14 ends inside a chunk
  // identifier, and 12 + 8 + 15 leaves the format body one byte short.
  auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
  ByteWriter negative;
  // As a signed 32-bit number this size is negative.
  negative.Id("data").LE32(0x80000000u);
  ByteWriter shortUnknown;
  // One of the four size bytes of a chunk that would otherwise be skipped.
  shortUnknown.Id("LIST").U8(1);
  ByteWriter extensible;
  // A complete 16-byte format whose tag, 0xFFFE, is the reason for refusal.
  extensible.LE16(0xFFFE).LE16(2).LE32(44100).LE32(0).LE16(4).LE16(16);
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {cut(good, 11), Invalid("No WAVe header found.")},
      {notRiff, Invalid("The stream is not a RIFF standard file.")},
      {notWave, Invalid("Note a WAVe file.")},
      {cut(good, 14), Invalid("No chunk identifier found.")},
      {cut(good, 12 + 8 + 15), Invalid("No format chunk found.")},
      {RiffWave({RiffChunk("fmt ", extensible.bytes)}), Invalid("Invalid WAVe file format tag contents.")},
      {RiffWave({fmt, cut(data, 6)}), Invalid("No data chunk length found.")},
      {RiffWave({fmt, DataChunk({}, 0)}), Invalid("Invalid data chunk length.")},
      {RiffWave({fmt, negative.bytes}), Invalid("Invalid data chunk length.")},
      {RiffWave({shortUnknown.bytes}), Invalid("No unknown chunk length found.")},
      {RiffWave({fmt}), Invalid("No chunk identifier found.")},
      {Concat(RiffWave({fmt}), {'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0x7F}), Invalid("No chunk identifier found.")},
      {RiffWave({fmt, DataChunk(Pcm16({1, 2, 3, 4}), 100)}), Invalid("Could not load WAV samples.")},
  };
  // A skipped chunk with an oversized length fails later than it is read: the search for the next
  // identifier finds no bytes.
  for (const auto& c : cases) {
    int32_t code = 0;
    EXPECT_EQ(ReadError(c.bytes, &code), c.message);
    EXPECT_EQ(code, 256) << c.message;
  }
}

// Files whose chunks are mostly well formed but carry unusable values or a wrong order. A data
// chunk ahead of the format fails even though both are present. The bit-width errors have the
// conversion's text, without the file prefix.
TEST(ReadWAV, HostileFormatsAreRefused) {
  const Bytes data = DataChunk(Pcm16({1, 2, 3, 4}));
  ByteWriter shortFmt;
  // 14 bytes, ending before the bits per sample.
  shortFmt.LE16(1).LE16(2).LE32(44100).LE32(0).LE16(4);
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {RiffWave({data, FmtChunk(1, 2, 44100, 16)}), Invalid("No format chunk found.")},
      {RiffWave({FmtChunk(1, 0, 44100, 16), data}), Invalid("Unsupported channel count.")},
      {RiffWave({FmtChunk(1, 9, 44100, 16), data}), Invalid("Unsupported channel count.")},
      {RiffWave({FmtChunk(1, -2, 44100, 16), data}), Invalid("Unsupported channel count.")},
      {RiffWave({FmtChunk(1, 2, 0, 16), data}), Invalid("Invalid sample rate.")},
      {RiffWave({FmtChunk(1, 2, 0x80000000u, 16), data}), Invalid("Invalid sample rate.")},
      {RiffWave({FmtChunk(1, 2, 44100, 0), data}), "Invalid source bitrate."},
      {RiffWave({FmtChunk(1, 2, 44100, 4), data}), "Invalid source bitrate."},
      {RiffWave({FmtChunk(1, 2, 44100, 12), data}), "Invalid source bitrate."},
      {RiffWave({FmtChunk(3, 2, 44100, 64), data}), "Invalid source bitrate."},
      {RiffWave({RiffChunk("fmt ", shortFmt.bytes), data}), Invalid("Invalid chunk size.")},
      // 2 GB of declared samples in a file of a few bytes: refused before a
      // buffer of that size is asked for.
      {RiffWave({FmtChunk(1, 8, 44100, 32), DataChunk(Pcm16({1, 2}), 0x7FFFFFFF)}),
       Invalid("Could not load WAV samples.")},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadError(c.bytes), c.message);
}

// Two bytes are half a frame, so reading succeeds with length 0, while a data chunk that declares
// zero bytes is an error.
TEST(ReadWAV, ADataChunkShorterThanAFrameGivesNoSamples) {
  MAudioData audio;
  Read(RiffWave({FmtChunk(1, 2, 44100, 16), DataChunk({1, 2})}), audio);
  EXPECT_EQ(audio.length, 0);
}

}  // namespace
