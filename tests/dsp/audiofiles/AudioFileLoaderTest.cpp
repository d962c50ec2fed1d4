/*
 * Checks how LoadAudioFile picks a reader for a file on disk. A small valid file of each format is
 * built in memory, put in a temporary home and loaded by path, once under its own extension and
 * once under one that no reader claims, where the contents decide. The error texts tell which way
 * was taken: a known extension passes on its reader's own message, while an unknown one ends in a
 * message naming the extension.
 */
#include "dsp/audiofiles/AudioFileLoader.h"
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "support/Mp3Encoder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using namespace audiofile_test;

class LoadAudioFileTest : public vellisant::test::TempHome {
 protected:
  std::string Put(const std::string& name, const Bytes& bytes) {
    return WriteFile(name, std::string(bytes.begin(), bytes.end()));
  }
  // Gives the exception's text, or "<no exception>" once the file has loaded into audio.
  std::string Load(const std::string& path, MAudioData& audio) {
    return MessageOf([&] { LoadAudioFile(audio, MString::CreateCopy(path.c_str())); });
  }

  static Bytes Wav() { return RiffWave({FmtChunk(1, 1, 44100, 16), DataChunk(Pcm16({100, 200, 300}))}); }
  static Bytes Aiff() {
    // Two big-endian samples, 100 and 200.
    return AiffForm({CommChunk(1, 2, 16, Extended(8000.0)), SsndChunk(0, {0x00, 0x64, 0x00, 0xC8})});
  }
  static Bytes Qaf() { return QafFile(16000, 1, 2, 1.0f, {1 << 30, -(1 << 30)}); }
  // Six interleaved values in two channels make three frames.
  static Bytes Flac() { return EncodeFlac({1, 2, 3, 4, 5, 6}, 2, 16, 44100); }
  static Bytes Mp3() {
    vellisant::test::Mp3Options options;
    return vellisant::test::EncodeMp3(vellisant::test::MakeSine(4000, 2, 500.0, 44100.0, 0.5), options);
  }
};

// Every case holds the same bytes, so the differing messages can come only from the extension. The
// mixed-case names show that case does not matter.
TEST_F(LoadAudioFileTest, TheExtensionChoosesTheReaderWhoseErrorsPassUnchanged) {
  const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'};
  const struct {
    const char* name;
    std::string message;
  } cases[] = {
      {"Sample.WAV", Invalid("Note a WAVe file.")},
      {"x.wav", Invalid("Note a WAVe file.")},
      {"x.aif", Invalid("The stream is not an AIFF standard file.")},
      {"x.aiff", Invalid("The stream is not an AIFF standard file.")},
      {"x.AIFC", Invalid("The stream is not an AIFF standard file.")},
      {"x.qaf", Invalid("Invalid QAF header.")},
      {"x.flac", "Could not load flac file."},
      {"x.Mp3", Invalid("Invalid MPEG header in WAVe file.")},
  };
  Bytes riffText = text;  // "RIFF" and no "WAVE": the WAVE reader's own text
  riffText.insert(riffText.begin(), {'R', 'I', 'F', 'F'});
  riffText.resize(64, ' ');
  for (const auto& c : cases) {
    MAudioData audio;
    EXPECT_EQ(Load(Put(c.name, riffText), audio), c.message) << c.name;
  }
}

TEST_F(LoadAudioFileTest, EachFormatLoadsByItsExtensionAndByTrial) {
  const struct {
    const char* extension;
    Bytes bytes;
    int length;
    double rate;
  } cases[] = {
      {"wav", Wav(), 3, 44100.0},   {"aiff", Aiff(), 2, 8000.0},   {"qaf", Qaf(), 2, 16000.0},
      {"flac", Flac(), 3, 44100.0}, {"mp3", Mp3(), 4000, 44100.0},
  };
  for (const auto& c : cases) {
    // The extension dat belongs to no reader, so the second name makes the loader try the
    // contents.
    for (const std::string& name : {std::string("known.") + c.extension, std::string("unknown.dat")}) {
      SCOPED_TRACE(name + " as " + c.extension);
      MAudioData audio;
      EXPECT_EQ(Load(Put(name, c.bytes), audio), "<no exception>");
      EXPECT_EQ(audio.length, c.length);
      EXPECT_EQ(audio.sampleRate, c.rate);
      for (int ch = 0; ch < audio.channelCount; ++ch) {
        // The channel buffers have a zero sample on either side of the audio, so index -1 is valid
        // here as well as index length.
        EXPECT_EQ(audio.channels[ch][-1], 0.0f);
        EXPECT_EQ(audio.channels[ch][audio.length], 0.0f);
      }
    }
  }
}

TEST_F(LoadAudioFileTest, UnknownContentsAndMissingFiles) {
  MAudioData audio;
  EXPECT_EQ(Load(Put("x.dat", Bytes(200, 'a')), audio), "Unknown audio format dat.");
  EXPECT_EQ(Load(Put("noextension", Bytes(200, 'a')), audio), "Unknown audio format .");
  // With an unknown extension a missing file reads like unknown contents; only a known extension
  // lets the failure to open show, as below.
  EXPECT_EQ(Load(Home() + "/missing.dat", audio), "Unknown audio format dat.");
  const std::string missing = Load(Home() + "/missing.wav", audio);
  EXPECT_NE(missing.find("could not be open"), std::string::npos) << missing;
}

TEST_F(LoadAudioFileTest, AFileWithoutSamplesIsEmpty) {
  // A frame of two 16-bit channels takes 4 bytes, so 2 bytes of data hold no whole frame.
  const Bytes noFrames = RiffWave({FmtChunk(1, 2, 44100, 16), DataChunk({1, 2})});
  MAudioData audio;
  EXPECT_EQ(Load(Put("x.wav", noFrames), audio), "Empty audio file.");
  // By trial the file is still recognised as WAVE, so it is reported as empty and not as an
  // unknown format.
  EXPECT_EQ(Load(Put("x.dat", noFrames), audio), "Empty audio file.");
}

}  // namespace
