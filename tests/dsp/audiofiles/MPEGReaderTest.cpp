/*
 * Encodes sines and noise to MP3, decodes them with ReadMPEG and checks format, length and signal
 * quality. One stereo stream is encoded and decoded once for the suite; its result is first
 * measured against the source samples and then serves as the reference for the same stream inside
 * tags, chunks, garbage and packets. Further tests cover a long variable-rate stream and the error
 * texts of input that cannot be decoded.
 */
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/MPEGReader.h"
#include "support/Mp3Encoder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace audiofile_test;
using vellisant::test::EncodeMp3;
using vellisant::test::MakeSine;
using vellisant::test::Mp3Options;

void Read(const Bytes& bytes, MAudioData& audio) {
  auto stream = StreamOf(bytes);
  ReadMPEG(audio, *stream);
}

std::string ReadError(const Bytes& bytes) {
  MAudioData audio;
  auto stream = StreamOf(bytes);
  return MessageOf([&] { ReadMPEG(audio, *stream); });
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Signal-to-noise ratio in dB of decoded floats against 16-bit originals.
double SnrDb(const std::vector<int16_t>& original, int channels, const MAudioData& audio) {
  double signal = 0, noise = 0;
  for (int c = 0; c < channels; ++c) {
    for (int f = 0; f < audio.length; ++f) {
      const double x = original[static_cast<std::size_t>(f * channels + c)] / 32767.0;
      const double d = x - audio.channels[c][f];
      signal += x * x;
      noise += d * d;
    }
  }
  // The floor keeps the division defined when the two signals are identical.
  return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

// Exact equality is right here, because both sides decode the same MP3 frames and differ only in
// what surrounds them.
void ExpectSameAudio(const MAudioData& a, const MAudioData& b) {
  ASSERT_EQ(a.length, b.length);
  ASSERT_EQ(a.channelCount, b.channelCount);
  EXPECT_EQ(a.sampleRate, b.sampleRate);
  for (int c = 0; c < a.channelCount; ++c) {
    for (int f = 0; f < a.length; ++f) ASSERT_EQ(a.channels[c][f], b.channels[c][f]) << c << "/" << f;
  }
}

// The static members are shared by the tests of this suite, which must treat them as read-only; a
// change to one would alter the reference for the others.
class ReadMPEGTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters: the MP3 data is made from the samples and the reference audio from the
    // MP3 data.
    pcm_ = new std::vector<int16_t>(MakeSine(30000, 2, 700.0, 44100.0, 0.5));
    mp3_ = new Bytes(EncodeMp3(*pcm_, Mp3Options{}));
    plain_ = new MAudioData;
    Read(*mp3_, *plain_);
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete mp3_;
    delete pcm_;
  }
  static std::vector<int16_t>* pcm_;
  static Bytes* mp3_;
  static MAudioData* plain_;
};
std::vector<int16_t>* ReadMPEGTest::pcm_ = nullptr;
Bytes* ReadMPEGTest::mp3_ = nullptr;
MAudioData* ReadMPEGTest::plain_ = nullptr;

TEST_F(ReadMPEGTest, PlainStereoStream) {
  EXPECT_EQ(plain_->sampleRate, 44100.0);
  EXPECT_EQ(plain_->channelCount, 2);
  EXPECT_EQ(plain_->bitsPerSample, 16);
  // 30000 is no multiple of the 1152 samples in an MP3 frame; 27 frames would give 31104. The
  // length therefore matches only if the encoder's padding is removed.
  EXPECT_EQ(plain_->length, 30000);
  EXPECT_GT(SnrDb(*pcm_, 2, *plain_), 20.0);
  EXPECT_EQ(plain_->channels[0][-1], 0.0f);
  EXPECT_EQ(plain_->channels[1][plain_->length], 0.0f);
}

TEST_F(ReadMPEGTest, MonoGivesOneChannel) {
  Mp3Options options;
  options.channels = 1;
  options.sampleRate = 32000;
  const auto pcm = MakeSine(20000, 1, 440.0, 32000.0, 0.6);
  MAudioData audio;
  Read(EncodeMp3(pcm, options), audio);
  EXPECT_EQ(audio.channelCount, 1);
  EXPECT_EQ(audio.sampleRate, 32000.0);
  EXPECT_EQ(audio.length, 20000);
  EXPECT_EQ(audio.channels[1], nullptr);
  EXPECT_GT(SnrDb(pcm, 1, audio), 20.0);
}

TEST_F(ReadMPEGTest, WrappersLeadToTheSameAudio) {
  // Bytes that look like frame syncs, to be skipped and never decoded.
  Bytes fakes;
  // 250 times 4 bytes fills exactly the 1000 bytes that the tag below declares.
  for (int i = 0; i < 250; ++i) fakes.insert(fakes.end(), {0xFF, 0xFB, 0x90, 0x64});

  // An ID3v2 tag of 1000 bytes: 7 * 128 + 104 in its 7-bit digits.
  Bytes id3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 7, 104};
  id3.insert(id3.end(), fakes.begin(), fakes.end());

  ByteWriter info;
  // The size of this chunk is big-endian, unlike the sizes in the RIFF case.
  info.Id("INFO").BE32(16).Append(Bytes(16, 0xFF));

  // MPEG audio in a WAVE file; a second stream after the data chunk is not
  // read.
  const Bytes other = EncodeMp3(MakeSine(30000, 2, 200.0, 44100.0, 0.5), Mp3Options{});
  ByteWriter fmt;
  fmt.LE16(0x55).LE16(2).LE32(44100).LE32(16000).LE16(1).LE16(0);
  const Bytes wave = RiffWave({RiffChunk("fmt ", fmt.bytes), DataChunk(*mp3_), RiffChunk("next", other)});

  // 2000 bytes before the first frame: the search gives up after 1024 and
  // the decoder finds the frame.
  std::mt19937 random(3);
  Bytes garbage(2000);
  // Clearing the top bit rules out 0xFF, so no frame sync can appear by chance in the garbage.
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(random() & 0x7F);

  // The first audio stream of a program stream, between packets of others.
  Bytes ps = {0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01};
  // The stream is cut every 1500 bytes regardless of frame borders, so the reader has to join the
  // payloads before decoding.
  for (std::size_t at = 0; at < mp3_->size(); at += 1500) {
    const std::size_t n = std::min<std::size_t>(1500, mp3_->size() - at);
    // A packet of a second audio stream, 0xC1, with fake sync bytes as payload. It comes before
    // each packet of 0xC0 and must be left out.
    ps.insert(ps.end(), {0, 0, 1, 0xC1, 0x00, 0x05, 0x0F, 0xFF, 0xFB, 0x90, 0x64});
    // The packet length counts the 0x0F byte too: for n = 1500 it is 1501, stored as 0x05 0xDD.
    ps.insert(ps.end(), {0, 0, 1, 0xC0, static_cast<uint8_t>((n + 1) >> 8), static_cast<uint8_t>(n + 1), 0x0F});
    ps.insert(ps.end(), mp3_->begin() + static_cast<std::ptrdiff_t>(at),
              mp3_->begin() + static_cast<std::ptrdiff_t>(at + n));
  }

  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"ID3v2", Concat({id3, *mp3_})},
      {"INFO", Concat({info.bytes, *mp3_})},
      {"RIFF", wave},
      {"garbage", Concat({garbage, *mp3_})},
      {"program stream", ps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MAudioData audio;
    Read(c.bytes, audio);
    ExpectSameAudio(audio, *plain_);
  }
}

TEST(ReadMPEG, ALongVariableRateStreamIsDecodedToItsEnd) {
  // A loud start and a long quiet rest: the first frames' bit rate says far
  // fewer seconds than there are.
  const int rate = 22050;
  const int frames = rate * 90;
  std::vector<int16_t> pcm(frames);
  std::mt19937 random(11);
  for (int i = 0; i < frames; ++i) {
    // Noise for the first two seconds costs many bits, while the faint sine that continues through
    // all 90 seconds costs few. The sum peaks near 0.81, so it fits 16 bits.
    const double loud = i < rate * 2 ? 0.8 * (static_cast<double>(random() % 65536) / 32768.0 - 1.0) : 0.0;
    pcm[i] = static_cast<int16_t>(std::lround(32767.0 * (loud + 0.01 * std::sin(0.05 * i))));
  }
  Mp3Options options;
  options.channels = 1;
  options.sampleRate = rate;
  options.variable = true;
  options.quality = 6;
  const Bytes mp3 = EncodeMp3(pcm, options);
  MAudioData audio;
  Read(mp3, audio);
  // All 1984500 samples must arrive; a buffer sized from the early bit rate alone would end too
  // soon.
  EXPECT_EQ(audio.length, frames);
}

TEST(ReadMPEG, FailuresHaveTheirTexts) {
  const Bytes mp3 = EncodeMp3(MakeSine(5000, 2, 700.0, 44100.0, 0.5), Mp3Options{});
  // A pack header and one video packet, 0xE0, with no audio packet to take data from.
  Bytes noAudio = {0, 0, 1, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01, 0, 0, 1, 0xE0, 0, 2, 0x0F, 0};
  // Four 7-bit digits of 0x7F declare 268435455 bytes. Skipping them leads past the end of the
  // file, which is an error although a valid stream follows the header.
  const Bytes hugeId3 = Concat({{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F}, mp3});
  ByteWriter hugeInfo;
  // The same idea with a chunk size of 2^31 - 1.
  hugeInfo.Id("INFO").BE32(0x7FFFFFFF).Append(mp3);
  std::mt19937 random(5);
  Bytes noise(20000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random() & 0x7F);
  const struct {
    Bytes bytes;
    std::string message;
  } cases[] = {
      {noAudio, Invalid("MPEG stream header error.")},
      {RiffWave({RiffChunk("fmt ", Bytes(16, 0))}), Invalid("Invalid MPEG header in WAVe file.")},
      {Bytes{'R', 'I', 'F', 'F', 0, 0}, Invalid("Invalid MPEG header in WAVe file.")},
      {Concat({{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'b', 'i', 'g', ' ', 0xFF, 0xFF, 0xFF, 0x7F}, mp3}),
       Invalid("Invalid MPEG header in WAVe file.")},
      {hugeId3, Invalid("Invalid MPEG header in WAVe file.")},
      {hugeInfo.bytes, Invalid("Invalid MPEG header in WAVe file.")},
      {noise, Invalid("Error initializing MPEG decoder.")},
      {Bytes{}, Invalid("Error initializing MPEG decoder.")},
      {RiffWave({DataChunk(noise)}), Invalid("Error initializing MPEG decoder.")},
  };
  // Broken wrappers share one text, also when the wrapper is no WAVE file; data without a frame
  // sync fails later, when the decoder is set up.
  for (const auto& c : cases) EXPECT_EQ(ReadError(c.bytes), c.message);
}

}  // namespace
