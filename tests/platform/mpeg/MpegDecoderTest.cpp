/*
 * Tests MPEG audio input from a single 4-byte header up to decoded samples. The header test calls
 * the parser directly, the probe test places headers at chosen offsets in filler bytes, and most
 * decoder tests encode a sine with the test encoder and compare the output with it. DecodeAll is
 * the common path for whole decodes; it takes any bin_file, so plain files, non-seekable streams
 * and a split program stream run through the same loop.
 */
#include "platform/mpeg/MemoryFile.h"
#include "platform/mpeg/mpeg_decoder.h"
#include "platform/mpeg/mpeg_split_stream.h"
#include "support/Mp3Encoder.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vellisant::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using test::MemoryFile;

// One raw header and the fields it should parse to. Bit rates are in bit/s, version 25 means
// MPEG-2.5, mode 3 is mono, and frameLength is in bytes, with 0 for free format. When valid is
// false the other fields are not compared.
struct HeaderCase {
  uint32_t header;
  bool valid;
  int version, layer, bitrate, sampleRate, mode, frameLength;
};

TEST(MpegFrameHeader, FieldsAndFrameLengths) {
  const HeaderCase cases[] = {
      // 144 * 128000 / 44100 = 417 (rounded down), no padding
      {0xFFFB9064, true, 1, 3, 128000, 44100, 1, 417},
      // Layer II, 256 kbit/s at 48 kHz, mono: 144 * 256000 / 48000 = 768
      {0xFFFDC4C0, true, 1, 2, 256000, 48000, 3, 768},
      // MPEG-2 Layer III, 64 kbit/s at 24 kHz: 72 * 64000 / 24000 = 192
      {0xFFF384C4, true, 2, 3, 64000, 24000, 3, 192},
      // MPEG-2.5 Layer III, 8 kbit/s at 8 kHz, padded: 72 + 1
      {0xFFE31AC0, true, 25, 3, 8000, 8000, 3, 73},
      // Layer I, 448 kbit/s at 32 kHz, padded: (12 * 448000 / 32000 + 1) * 4
      {0xFFFFEA00, true, 1, 1, 448000, 32000, 0, 676},
      // free format
      {0xFFFB0064, true, 1, 3, 0, 44100, 1, 0},
      {0xFFEB9064, false, 0, 0, 0, 0, 0, 0},  // reserved version
      {0xFFF99064, false, 0, 0, 0, 0, 0, 0},  // reserved layer
      {0xFFFBF064, false, 0, 0, 0, 0, 0, 0},  // bit-rate code 15
      {0xFFFB9C64, false, 0, 0, 0, 0, 0, 0},  // sample-rate code 3
      {0x7FFB9064, false, 0, 0, 0, 0, 0, 0},  // no sync
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.header);
    mpeg_frame_header h;
    ASSERT_EQ(parse_mpeg_frame_header(c.header, h), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.layer, c.layer);
    EXPECT_EQ(h.bitrate, c.bitrate);
    EXPECT_EQ(h.sample_rate, c.sampleRate);
    EXPECT_EQ(h.channel_mode, c.mode);
    EXPECT_EQ(h.frame_length, c.frameLength);
  }
}

void PutHeader(Bytes& bytes, std::size_t at, uint32_t header) {
  // Most significant byte first, so 0xFFFB9064 is stored as FF FB 90 64. The caller must leave
  // four bytes from at onwards.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(header >> (24 - 8 * i));
}

TEST(MpegProbe, NeedsAFrameThatTheNextOneConfirms) {
  // A lone sync in garbage, then two real frames (417 bytes apart).
  Bytes bytes(3000, 0x11);
  // This frame would end at 100 + 417 = 517, where there is only filler, so nothing confirms it.
  PutHeader(bytes, 100, 0xFFFB9064);
  PutHeader(bytes, 1000, 0xFFF384C4);
  PutHeader(bytes, 1417, 0xFFF384C4 ^ 0x00080000);  // a different version: no match
  // The frame at 2000 ends at 2417, exactly where the second header stands. That pair is what info
  // has to describe: 44100 Hz, stereo, Layer III.
  PutHeader(bytes, 2000, 0xFFFB9064);
  PutHeader(bytes, 2417, 0xFFFB9064);
  MemoryFile file(bytes);
  mpeg_stream_info info;
  ASSERT_TRUE(probe_mpeg_stream(file, info));
  EXPECT_EQ(info.sample_rate, 44100);
  EXPECT_TRUE(info.stereo);
  EXPECT_EQ(info.bitrate, 128000);
  EXPECT_EQ(info.layer, 3);
  EXPECT_EQ(info.version, 1);
  // The probe must put the position back, since callers go on to decode from the same file.
  EXPECT_EQ(file.tell(), 0);

  // A single frame that ends the data counts.
  Bytes single(192, 0);
  PutHeader(single, 0, 0xFFF384C4);
  MemoryFile one(single);
  EXPECT_TRUE(probe_mpeg_stream(one, info));
  EXPECT_FALSE(info.stereo);
  EXPECT_EQ(info.sample_rate, 24000);

  MemoryFile garbage(Bytes(100000, 0x11));
  EXPECT_FALSE(probe_mpeg_stream(garbage, info));
  MemoryFile empty(Bytes{});
  EXPECT_FALSE(probe_mpeg_stream(empty, info));
}

// Signal-to-noise ratio in dB of decoded against original samples.
double SnrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
  double signal = 0, noise = 0;
  // Samples are compared index by index, so decoded must be at least as long as original; callers
  // assert equal sizes first.
  for (std::size_t i = 0; i < original.size(); ++i) {
    signal += double(original[i]) * original[i];
    const double d = double(original[i]) - decoded[i];
    noise += d * d;
  }
  // The floor of 1.0 avoids a division by zero on an exact match. A result of 20 dB means the
  // noise has 1/100 of the signal's energy.
  return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

// Returns an empty vector when open fails, which the callers' size checks then report. The bit
// rate is written only after a successful open.
std::vector<int16_t> DecodeAll(bin_file& source, int rate, bool stereo, int* bitrate = nullptr) {
  mpeg_decoder decoder;
  if (!decoder.open(source, rate, stereo)) return {};
  if (bitrate != nullptr) *bitrate = decoder.bitrate();
  std::vector<int16_t> out;
  std::vector<int16_t> block(1000);
  // read counts in bytes while the vectors count samples: the 1000-sample block is 2000 bytes, and
  // got / 2 samples are kept. Each piece must hold whole sample frames, 4 bytes in stereo or 2 in
  // mono.
  for (int64_t got; (got = decoder.read(block.data(), 2000)) > 0;) {
    EXPECT_EQ(got % (stereo ? 4 : 2), 0);
    out.insert(out.end(), block.begin(), block.begin() + got / 2);
  }
  return out;
}

TEST(MpegDecoder, DecodesStereoToTheEncodedLength) {
  test::Mp3Options options;
  const auto pcm = test::MakeSine(44100, 2, 1000.0, 44100.0, 0.5);
  const Bytes mp3 = test::EncodeMp3(pcm, options);
  MemoryFile file(mp3);
  mpeg_stream_info info;
  ASSERT_TRUE(probe_mpeg_stream(file, info));
  EXPECT_EQ(info.sample_rate, 44100);
  EXPECT_TRUE(info.stereo);
  int bitrate = 0;
  const auto decoded = DecodeAll(file, info.sample_rate, info.stereo, &bitrate);
  EXPECT_EQ(bitrate, 128000);
  ASSERT_EQ(decoded.size(), pcm.size());
  // This also catches a delay left in the output: for a 1000 Hz tone at 44100 Hz, a shift of one
  // sample alone lowers the ratio to about 17 dB.
  EXPECT_GT(SnrDb(pcm, decoded), 20.0);
}

TEST(MpegDecoder, DecodesMonoVariableRateThroughAStream) {
  test::Mp3Options options;
  options.sampleRate = 22050;
  options.channels = 1;
  options.variable = true;
  const auto pcm = test::MakeSine(30000, 1, 440.0, 22050.0, 0.7);
  // The false makes this a stream whose seek does not move, so opening and reading have to work
  // strictly front to back.
  MemoryFile file(test::EncodeMp3(pcm, options), false);
  const auto decoded = DecodeAll(file, 22050, false);
  ASSERT_EQ(decoded.size(), pcm.size());
  EXPECT_GT(SnrDb(pcm, decoded), 20.0);
}

TEST(MpegDecoder, ProgramStreamGivesTheSameSamples) {
  test::Mp3Options options;
  const auto pcm = test::MakeSine(20000, 2, 300.0, 44100.0, 0.5);
  const Bytes mp3 = test::EncodeMp3(pcm, options);
  Bytes ps = {0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01};
  // The MP3 data is cut every 2000 bytes without regard to frames, so a frame can begin in one
  // packet and end in a later one, with a video packet between them.
  for (std::size_t at = 0; at < mp3.size(); at += 2000) {
    const std::size_t n = std::min<std::size_t>(2000, mp3.size() - at);
    const Bytes junk(300, 0xFF);
    // The length 0x012D is 301: the header byte 0x0F plus 300 bytes of junk.
    ps.insert(ps.end(), {0, 0, 1, 0xE0, 0x01, 0x2D, 0x0F});
    ps.insert(ps.end(), junk.begin(), junk.end());
    // The length counts the 0x0F byte too. A full piece gives 2001 = 0x07D1, stored as 07 D1.
    ps.insert(ps.end(), {0, 0, 1, 0xC0, static_cast<uint8_t>((n + 1) >> 8), static_cast<uint8_t>(n + 1), 0x0F});
    ps.insert(ps.end(), mp3.begin() + at, mp3.begin() + at + n);
  }
  MemoryFile plainFile(mp3), psFile(ps);
  mpeg_split_stream split;
  ASSERT_TRUE(split.open(psFile, mpeg_split_stream::first_audio_stream));
  mpeg_stream_info info;
  ASSERT_TRUE(probe_mpeg_stream(split, info));
  // The split stream was probed just before, so matching the plain file also shows that the probe
  // consumed nothing.
  const auto fromSplit = DecodeAll(split, info.sample_rate, info.stereo);
  EXPECT_EQ(fromSplit, DecodeAll(plainFile, 44100, true));
  EXPECT_EQ(fromSplit.size(), pcm.size());
}

TEST(MpegDecoder, ConvertsToTheChannelCountAskedFor) {
  test::Mp3Options options;
  const auto pcm = test::MakeSine(10000, 2, 500.0, 44100.0, 0.5);
  MemoryFile file(test::EncodeMp3(pcm, options));
  const auto mono = DecodeAll(file, 44100, false);
  // pcm.size() counts both channels, and mono output has one sample for each pair.
  EXPECT_EQ(mono.size(), pcm.size() / 2);
}

TEST(MpegDecoder, RefusesDataWithoutFrames) {
  MemoryFile garbage(Bytes(5000, 0x42));
  mpeg_decoder decoder;
  EXPECT_FALSE(decoder.open(garbage, 44100, true));
  MemoryFile empty(Bytes{});
  EXPECT_FALSE(decoder.open(empty, 44100, true));
  uint8_t b[4];
  EXPECT_EQ(decoder.read(b, 4), 0);
}

TEST(MpegDecoder, ASourceErrorPassesThrough) {
  test::Mp3Options options;
  const Bytes mp3 = test::EncodeMp3(test::MakeSine(44100, 2, 1000.0, 44100.0, 0.5), options);
  MemoryFile early(mp3);
  // With the limit at 0 the very first read throws, and open must let that out instead of
  // returning false.
  early.ThrowFrom(0);
  mpeg_decoder decoder;
  EXPECT_THROW(decoder.open(early, 44100, true), std::runtime_error);

  MemoryFile late(mp3);
  late.ThrowFrom(static_cast<int64_t>(mp3.size() / 2));
  // The decoder that has just thrown is opened again. This time open succeeds and the error must
  // surface from read, once the source reaches the middle of the data.
  ASSERT_TRUE(decoder.open(late, 44100, true));
  std::vector<uint8_t> block(4096);
  EXPECT_THROW(
      {
        while (decoder.read(block.data(), 4096) > 0) {
        }
      },
      std::runtime_error);
}

TEST(MpegDecoder, ACutStreamDecodesWhatIsThere) {
  test::Mp3Options options;
  const auto pcm = test::MakeSine(44100, 2, 1000.0, 44100.0, 0.5);
  Bytes mp3 = test::EncodeMp3(pcm, options);
  // Half of the bytes hold roughly half of the samples, hence the bounds of one and two thirds
  // below. The extra 77 bytes make it likely that the cut falls inside a frame.
  mp3.resize(mp3.size() / 2 + 77);
  MemoryFile file(mp3);
  const auto decoded = DecodeAll(file, 44100, true);
  EXPECT_GT(decoded.size(), pcm.size() / 3);
  EXPECT_LT(decoded.size(), pcm.size() * 2 / 3);
}

}  // namespace
}  // namespace vellisant::platform
