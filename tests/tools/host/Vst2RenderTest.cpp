/*
 * Checks the offline render path: a signal goes through a loaded effect block by block, and the
 * result is written to a WAV file and read back. The fake effect only scales its input, so the
 * output can be compared sample by sample without a tolerance. The reader is also given a
 * hand-made PCM file, a damaged one and a missing one. The last test needs no effect: it checks,
 * from channel and input counts alone, which channel feeds which input and what the user is told
 * about it.
 */
#include "host/Vst2Render.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellisant::tools;

TEST(Vst2RenderTest, RendersInAnyBlockSizeAndWavFilesRoundTrip) {
  Vst2Host host;
  ASSERT_TRUE(host.Load(VELLISANT_FAKE_VST2_FILE)) << host.Error();
  // The same odd block size goes to the host here and to the render options below; 4410 frames
  // make 630 such blocks.
  host.Start(44100.0, 7);
  host.SetParameter(0, 0.25f);
  const WavAudio input = DemoSignal(44100.0, 0.1);
  ASSERT_EQ(input.Frames(), 4410u);
  Vst2RenderOptions options;
  options.block = 7;
  std::size_t reported = 0;
  // Each call overwrites the count, so what remains is the last progress reported, which has to be
  // the full length.
  options.progress = [&](std::size_t done, std::size_t) { reported = done; };
  const WavAudio output = RenderThrough(host, input, options);
  EXPECT_EQ(reported, 4410u);
  ASSERT_EQ(output.channels.size(), 2u);
  for (std::size_t i = 0; i < input.Frames(); ++i) {
    // The gain of 0.25 times the effect's factor of 2 is 0.5, a power of two, so the product is
    // exact and plain equality holds.
    ASSERT_EQ(output.channels[0][i], input.channels[0][i] * 0.5f) << i;
    ASSERT_EQ(output.channels[1][i], input.channels[1][i] * 0.5f) << i;
  }

  const std::string path = ::testing::TempDir() + "vst2-render.wav";
  std::string error;
  ASSERT_TRUE(WriteWav(path, output, error)) << error;
  WavAudio back;
  ASSERT_TRUE(ReadWav(path, back, error)) << error;
  EXPECT_EQ(back.sampleRate, 44100.0);
  // Compared as floats without tolerance: writing and reading must not round any sample.
  EXPECT_EQ(back.channels, output.channels);
  std::remove(path.c_str());
}

TEST(Vst2RenderTest, PcmFilesAreReadAndDamagedFilesRefused) {
  const std::string path = ::testing::TempDir() + "vst2-pcm.wav";
  {
    // 16-bit mono, 3 frames: 0x4000, 0x8000 (most negative), 0x0000.
    const unsigned char bytes[] = {'R', 'I', 'F',  'F',  42, 0,    0,    0,    'W',  'A', 'V', 'E',  'f',
                                   'm', 't', ' ',  16,   0,  0,    0,    1,    0,    1,   0,   0x44, 0xAC,
                                   0,   0,   0x88, 0x58, 1,  0,    2,    0,    16,   0,   'd', 'a',  't',
                                   'a', 6,   0,    0,    0,  0x00, 0x40, 0x00, 0x80, 0,   0};
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  WavAudio audio;
  std::string error;
  ASSERT_TRUE(ReadWav(path, audio, error)) << error;
  ASSERT_EQ(audio.channels.size(), 1u);
  ASSERT_EQ(audio.Frames(), 3u);
  // Samples are divided by 32768: 0x4000 is 16384, giving 0.5, and 0x8000 is -32768, giving
  // exactly -1.
  EXPECT_EQ(audio.channels[0][0], 0.5f);
  EXPECT_EQ(audio.channels[0][1], -1.0f);
  EXPECT_EQ(audio.channels[0][2], 0.0f);

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "RIFF\x04\0\0\0WAVX";
  EXPECT_FALSE(ReadWav(path, audio, error));
  EXPECT_EQ(error, path + " is not a WAV file");
  EXPECT_FALSE(ReadWav(path + ".missing", audio, error));
  EXPECT_EQ(error, "cannot open " + path + ".missing: " + std::strerror(ENOENT));
  std::remove(path.c_str());
}

// A mono signal feeds the first stereo pair; further channels feed further
// inputs (a side-chain pair, say) and those beyond the inputs are dropped,
// each said once, with the inputs' labels where the effect gives them.
TEST(Vst2RenderTest, ChannelsMeetTheInputsAsTheNotesSay) {
  // Empty labels stand for an effect that names no inputs; the notes then give numbers only.
  const std::vector<std::string> stereo = {"", ""};
  const std::vector<std::string> sideChained = {"Left", "Right", "Side L", "Side R"};
  // The sources hold one entry per input: the channel that feeds it, counted from 0, or -1 for
  // none. With 3 channels into 4 inputs they are 0, 1, 2, -1. The notes count from 1, so channel 2
  // there is "channel 3" in the text.
  const struct {
    std::size_t channels;
    std::vector<std::string> labels;
    std::vector<int> sources;
    std::vector<std::string> notes;
  } cases[] = {
      {2, stereo, {0, 1}, {}},
      {1, stereo, {0, 0}, {"the mono input feeds inputs 1 and 2"}},
      {1, {""}, {0}, {}},
      {3, stereo, {0, 1}, {"channel 3 of the input is dropped: the plug-in takes 2 input channels"}},
      {8, stereo, {0, 1}, {"channels 3 to 8 of the input are dropped: the plug-in takes 2 input channels"}},
      {2, {"Mono"}, {0}, {"channel 2 of the input is dropped: the plug-in takes 1 input channel"}},
      {2, sideChained, {0, 1, -1, -1}, {}},
      {1, sideChained, {0, 0, -1, -1}, {"the mono input feeds inputs 1 and 2 (\"Left\", \"Right\")"}},
      {3, sideChained, {0, 1, 2, -1}, {"channel 3 of the input feeds input 3 (\"Side L\")"}},
      {8,
       sideChained,
       {0, 1, 2, 3},
       {"channels 3 and 4 of the input feed inputs 3 and 4 (\"Side L\", \"Side R\")",
        "channels 5 to 8 of the input are dropped: the plug-in takes 4 input channels"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels into " + std::to_string(c.labels.size()) + " inputs");
    // The number of inputs is taken from the labels, so one table row serves both functions.
    EXPECT_EQ(InputSources(c.channels, static_cast<std::int32_t>(c.labels.size())), c.sources);
    EXPECT_EQ(ChannelNotes(c.channels, c.labels), c.notes);
  }
}
