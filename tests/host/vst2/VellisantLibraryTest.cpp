// The product library itself, Vellisant.so as the build makes it, loaded
// and driven through the host tool, which knows only the binary interface:
// what any VST 2.4 host sees of it.

#include "host/Vst2Host.h"
#include "host/Vst2Render.h"
#include "support/NoDisplay.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <fftw3.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

using vellisant::test::InflateChunk;
using vellisant::tools::RenderThrough;
using vellisant::tools::Vst2Host;
using vellisant::tools::Vst2RenderOptions;
using vellisant::tools::WavAudio;
namespace vst2abi = vellisant::platform::vst2;

namespace {

// The configuration files the plug-in reads and writes go below a
// temporary home.
class VellisantLibraryTest : public vellisant::test::TempHome {
 protected:
  static void Open(Vst2Host& host, std::int32_t maxBlock = 4096) {
    ASSERT_TRUE(host.Load(VELLISANT_PLUGIN_FILE)) << host.Error();
    host.Start(48000.0, maxBlock);
  }
};

std::vector<unsigned char> Deflate(const std::string& text) {
  uLongf size = ::compressBound(uLong(text.size()));
  std::vector<unsigned char> bytes(size);
  if (::compress2(bytes.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9) != Z_OK)
    return {};
  bytes.resize(size);
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A stereo sweep-like signal with some level on every band.
WavAudio TestSignal(double rate, std::size_t frames) {
  WavAudio audio;
  audio.sampleRate = rate;
  audio.channels.assign(2, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    audio.channels[0][i] = float(0.4 * std::sin(2.0 * M_PI * 110.0 * t) + 0.2 * std::sin(2.0 * M_PI * 3100.0 * t));
    audio.channels[1][i] = float(0.3 * std::sin(2.0 * M_PI * 440.0 * t) + 0.2 * std::sin(2.0 * M_PI * 9000.0 * t));
  }
  return audio;
}

void ExpectFiniteAndBounded(const WavAudio& out, std::size_t frames, const std::string& what) {
  ASSERT_EQ(out.channels.size(), 2u) << what;
  double energy = 0.0;
  for (const auto& channel : out.channels) {
    ASSERT_EQ(channel.size(), frames) << what;
    for (std::size_t i = 0; i < channel.size(); ++i) {
      ASSERT_TRUE(std::isfinite(channel[i])) << what << " sample " << i;
      ASSERT_LT(std::fabs(channel[i]), 8.0f) << what << " sample " << i;
      energy += double(channel[i]) * channel[i];
    }
  }
  // A flanger over a loud input gives sound, not silence.
  EXPECT_GT(energy, 1.0) << what;
}

// The value of an attribute of the document's root start tag, or "?".
std::string RootAttribute(const std::string& document, const std::string& name) {
  const auto lines = Lines(document);
  if (lines.size() < 2) return "?";
  const std::string& root = lines[1];
  const std::string key = " " + name + "=\"";
  const auto at = root.find(key);
  const auto tagEnd = root.find('>');
  if (at == std::string::npos || at > tagEnd) return "?";
  const auto start = at + key.size();
  return root.substr(start, root.find('"', start) - start);
}

// The update thread does a program change within a few of its periods.
bool WaitForRootAttribute(Vst2Host& host, const std::string& name, const std::string& value) {
  for (int i = 0; i < 250; ++i) {
    if (RootAttribute(InflateChunk(host.GetChunk()), name) == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void ProcessSilence(Vst2Host& host, std::int32_t frames) {
  std::vector<float> in(frames, 0.0f), outL(frames), outR(frames);
  float* inputs[] = {in.data(), in.data(), in.data(), in.data()};
  float* outputs[] = {outL.data(), outR.data()};
  host.Process(inputs, outputs, frames);
}

}  // namespace

TEST_F(VellisantLibraryTest, TheEffectRecordNamesAndCanDoAnswers) {
  Vst2Host host;
  Open(host);
  const auto identity = host.Identity();
  EXPECT_EQ(identity.uniqueID, 0x5871726E);  // "Xqrn"
  // An editor, replacing processing and chunks; not a synth (it has
  // inputs).
  EXPECT_EQ(identity.flags,
            vst2abi::effFlagsHasEditor | vst2abi::effFlagsCanReplacing | vst2abi::effFlagsProgramChunks);
  EXPECT_EQ(identity.inputs, 4);
  EXPECT_EQ(identity.outputs, 2);
  EXPECT_EQ(identity.programs, 0);
  EXPECT_GT(identity.parameters, 0);
  EXPECT_EQ(identity.effectName, "Vellisant");
  EXPECT_EQ(identity.product, "Vellisant");
  EXPECT_EQ(identity.vendor, "Quorvane");

  // The product takes MIDI (controllers, program changes) and sends none.
  const std::pair<const char*, std::intptr_t> answers[] = {
      {"receiveVstEvents", 1},
      {"receiveVstMidiEvent", 1},
      {"sendVstEvents", -1},
      {"sendVstMidiEvent", -1},
      {"plugAsChannelInsert", 1},
      {"canMono", 1},
      {"plugAsSend", 1},
      {"receiveVstTimeInfo", 1},
      {"bypass", -1},
      {"offline", 0},
      {"", 0},
  };
  for (const auto& [text, answer] : answers) EXPECT_EQ(host.CanDo(text), answer) << text;

  vst2abi::VstPinProperties pin{};
  ASSERT_EQ(host.Dispatch(vst2abi::effGetInputProperties, 2, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Sidechain L");
  ASSERT_EQ(host.Dispatch(vst2abi::effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Out R");

  EXPECT_EQ(host.ParameterName(0), "Dry/wet");
  for (std::int32_t i = 0; i < identity.parameters; ++i) {
    const std::string name = host.ParameterName(i);
    EXPECT_LE(name.size(), 24u) << i;
    ASSERT_FALSE(name.empty()) << i;
  }
}

// Hosts that keep settings by parameter name need every name distinct;
// the whole names stay in the parameter properties.
TEST_F(VellisantLibraryTest, EveryParameterNameIsDistinctAndThePropertiesCarryTheWholeName) {
  Vst2Host host;
  Open(host);
  const std::int32_t count = host.Identity().parameters;
  std::set<std::string> names, labels;
  std::int32_t depth = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = host.ParameterName(i);
    EXPECT_LE(name.size(), 24u) << i;
    EXPECT_TRUE(names.insert(name).second) << i << ": " << name;
    vst2abi::VstParameterProperties properties{};
    ASSERT_EQ(host.Dispatch(vst2abi::effGetParameterProperties, i, 0, &properties), 1) << i;
    const std::string label = properties.label;
    EXPECT_TRUE(labels.insert(label).second) << i << ": " << label;
    if (label == "Band 1 - Main parameters - Depth") depth = i;
  }
  ASSERT_GE(depth, 0);
  EXPECT_EQ(host.ParameterName(depth), "B1 Main Depth");
}

TEST_F(VellisantLibraryTest, ProcessesEveryBlockSizeWithoutNaNOrInfinity) {
  Vst2Host host;
  Open(host, 4096);
  const WavAudio input = TestSignal(48000.0, 24000);
  for (std::int32_t block : {1, 64, 512, 4096}) {
    Vst2RenderOptions options;
    options.block = block;
    ExpectFiniteAndBounded(RenderThrough(host, input, options), input.Frames(), "block " + std::to_string(block));
  }

  // A varying sequence of lengths, one longer than announced, with a
  // changed parameter between blocks.
  const std::int32_t sequence[] = {1, 7, 300, 4096, 13, 512, 1000, 2, 5000, 64, 3, 4095};
  std::vector<float> inL(5000), inR(5000), side(5000, 0.0f), outL(5000), outR(5000);
  float* inputs[] = {inL.data(), inR.data(), side.data(), side.data()};
  float* outputs[] = {outL.data(), outR.data()};
  std::size_t at = 0;
  int step = 0;
  for (std::int32_t n : sequence) {
    for (std::int32_t i = 0; i < n; ++i) {
      inL[i] = input.channels[0][(at + i) % input.Frames()];
      inR[i] = input.channels[1][(at + i) % input.Frames()];
    }
    host.SetParameter(0, (step++ % 2) == 0 ? 0.3f : 1.0f);
    host.Process(inputs, outputs, n);
    for (std::int32_t i = 0; i < n; ++i)
      ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "block " << n << " sample " << i;
    at += std::size_t(n);
  }
}

TEST_F(VellisantLibraryTest, AProgramChangeFromMIDISwitchesTheSlotOffTheAudioThread) {
  Vst2Host host;
  Open(host, 512);
  EXPECT_EQ(RootAttribute(InflateChunk(host.GetChunk()), "PresetIndex"), "0");
  // Program 10 selects slot C (10 modulo 8).
  EXPECT_EQ(host.SendMidi({{0, {0xC0, 10, 0}}, {5, {0x90, 60, 100}}, {9, {0x80, 60, 0}}}), 1);
  ProcessSilence(host, 256);
  ASSERT_TRUE(WaitForRootAttribute(host, "PresetIndex", "2"));
  const std::string document = InflateChunk(host.GetChunk());
  // Slot A is stored now; C, the current one, is not.
  EXPECT_NE(document.find("<Preset0 "), std::string::npos);
  EXPECT_EQ(document.find("<Preset2 "), std::string::npos);
}

TEST_F(VellisantLibraryTest, TheChunkIsTheCompressedCompactSettingsDocument) {
  Vst2Host host;
  Open(host);
  const auto chunk = host.GetChunk();
  ASSERT_GE(chunk.size(), 2u);
  EXPECT_EQ(chunk[0], 0x78);
  EXPECT_EQ(chunk[1], 0xDA);
  const std::string document = InflateChunk(chunk);
  const auto lines = Lines(document);
  ASSERT_GE(lines.size(), 3u) << document;
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  EXPECT_EQ(lines[1].rfind("<settings ", 0), 0u) << lines[1];
  EXPECT_EQ(lines.back(), "</settings>");
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind('<', 0), 0u) << "line " << i << " is indented: " << lines[i];
  }
  // The product's attributes; the seven slots other than A, one per line.
  EXPECT_EQ(RootAttribute(document, "PresetIndex"), "0");
  EXPECT_EQ(RootAttribute(document, "upsampling"), "1");
  EXPECT_EQ(RootAttribute(document, "hqupsampling"), "1");
  EXPECT_EQ(RootAttribute(document, "AGC"), "0");
  EXPECT_EQ(document.find("<Preset0"), std::string::npos);
  for (int slot = 1; slot < 8; ++slot) {
    const std::string tag = "<Preset" + std::to_string(slot) + " ";
    EXPECT_NE(document.find(tag), std::string::npos) << tag;
  }
}

TEST_F(VellisantLibraryTest, AStateRoundTripIntoASecondInstanceGivesTheIdenticalDocument) {
  Vst2Host first, second;
  Open(first, 512);
  first.SendMidi({{0, {0xC3, 5, 0}}});
  ProcessSilence(first, 64);
  ASSERT_TRUE(WaitForRootAttribute(first, "PresetIndex", "5"));
  const auto chunk = first.GetChunk();
  Open(second);
  EXPECT_NE(InflateChunk(second.GetChunk()), InflateChunk(chunk));
  EXPECT_EQ(second.SetChunk(chunk), 1);
  EXPECT_EQ(InflateChunk(second.GetChunk()), InflateChunk(chunk));
}

// The seeds of the state fuzz targets other than the stand-ins for large
// states are states as the plug-in writes them: each loads and, before any
// audio moves its modulators, is saved back as it was, whichever target's
// it is (the VST 3 target's inputs begin with a byte of their own).
TEST_F(VellisantLibraryTest, TheStateFuzzTargetsSeedsAreStatesThePluginWrites) {
  Vst2Host host;
  Open(host, 512);
  for (const char* target : {"vst2_chunk", "vst3_state"}) {
    int states = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(VELLISANT_FUZZ_SEEDS_DIR) + "/" + target)) {
      std::ifstream file(entry.path(), std::ios::binary);
      std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (std::string(target) == "vst3_state" && !bytes.empty()) bytes.erase(bytes.begin());
      if (bytes.size() >= 3 && bytes[0] == 'B' && bytes[1] == 'I' && bytes[2] == 'G') continue;
      ++states;
      const std::string document = InflateChunk(bytes);
      EXPECT_NE(document.find("<settings "), std::string::npos) << entry.path();
      EXPECT_EQ(host.SetChunk(bytes), 1) << entry.path();
      EXPECT_TRUE(InflateChunk(host.GetChunk()) == document) << entry.path();
    }
    EXPECT_GE(states, 2) << target;
  }
}

TEST_F(VellisantLibraryTest, RandomBytesAsStateLeaveTheSettingsUnchanged) {
  Vst2Host host;
  Open(host, 512);
  host.SendMidi({{0, {0xC0, 3, 0}}});
  ProcessSilence(host, 64);
  ASSERT_TRUE(WaitForRootAttribute(host, "PresetIndex", "3"));
  const auto chunk = host.GetChunk();
  const std::string before = InflateChunk(chunk);

  std::mt19937 random(37);
  std::vector<std::vector<unsigned char>> damaged;
  for (std::size_t size : {1u, 2u, 100u, 5000u}) {
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    damaged.push_back(bytes);
  }
  // A good header before random bytes, and a stream cut in half.
  auto headed = damaged[3];
  headed[0] = 0x78;
  headed[1] = 0xDA;
  damaged.push_back(headed);
  damaged.push_back(std::vector<unsigned char>(chunk.begin(), chunk.begin() + std::ptrdiff_t(chunk.size() / 2)));
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_EQ(host.SetChunk(damaged[i]), 0) << i;
    EXPECT_EQ(InflateChunk(host.GetChunk()), before) << i;
  }
}

TEST_F(VellisantLibraryTest, StatesThatAreNotOursAreRefusedAndTheAudioGoesOn) {
  Vst2Host host;
  Open(host, 4096);
  host.SendMidi({{0, {0xC0, 3, 0}}});
  ProcessSilence(host, 64);
  ASSERT_TRUE(WaitForRootAttribute(host, "PresetIndex", "3"));
  const auto chunk = host.GetChunk();
  const std::string before = InflateChunk(chunk);
  ASSERT_FALSE(before.empty());
  // Another instance's settings (slot A current, not D) under another root
  // element's name: taken, they would change what the state holds.
  Vst2Host other;
  Open(other, 512);
  const std::string fresh = InflateChunk(other.GetChunk());
  ASSERT_NE(fresh, before);
  const size_t open = fresh.find("<settings ") + 10, close = fresh.rfind("</settings>");
  ASSERT_LT(open, close);
  const std::string inner = fresh.substr(open, close - open);
  auto rooted = [&](const std::string& name) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + name + " " + inner + "</" + name + ">";
  };
  auto bytes = [](const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); };
  std::vector<unsigned char> padded = chunk;
  padded.resize(size_t(9) << 20, 0);
  const struct {
    const char* name;
    std::vector<unsigned char> state;
  } cases[] = {
      {"another root, compressed", Deflate(rooted("PluginState"))},
      {"an empty other root, compressed", Deflate("<x/>")},
      {"another root, plain", bytes(rooted("PluginState"))},
      {"an empty other root, plain", bytes("<x/>")},
      {"inflating beyond the bound", Deflate("<settings>" + std::string(size_t(9) << 20, ' ') + "</settings>")},
      {"larger than the bound", padded},
      {"64 MiB of zeros", std::vector<unsigned char>(size_t(64) << 20, 0)},
      {"cut short", std::vector<unsigned char>(chunk.begin(), chunk.begin() + std::ptrdiff_t(chunk.size() * 3 / 4))},
  };
  const WavAudio input = TestSignal(48000.0, 4096);
  for (const auto& c : cases) {
    EXPECT_EQ(host.SetChunk(c.state), 0) << c.name;
    EXPECT_EQ(InflateChunk(host.GetChunk()), before) << c.name;
    ExpectFiniteAndBounded(RenderThrough(host, input, Vst2RenderOptions{}), input.Frames(), c.name);
  }
  // The same settings under the product's root load.
  EXPECT_EQ(host.SetChunk(Deflate(rooted("settings"))), 1);
  EXPECT_EQ(InflateChunk(host.GetChunk()), fresh);
}

// A host that loads the plug-in without an X display asks for the editor's
// rectangle: no editor, one line that says why, nothing about reinstalling;
// the audio is as ever.
TEST_F(VellisantLibraryTest, WithoutAnXDisplayTheEditorSizeIsNoneAndSaysWhy) {
  vellisant::test::NoDisplay noDisplay;
  {
    Vst2Host first, second;
    Open(first, 512);
    Open(second, 512);
    for (Vst2Host* host : {&first, &second, &first}) {
      vst2abi::ERect* rect = nullptr;
      EXPECT_EQ(host->Dispatch(vst2abi::effEditGetRect, 0, 0, &rect), 0);
      EXPECT_EQ(rect, nullptr);
    }
    const WavAudio input = TestSignal(48000.0, 4096);
    Vst2RenderOptions options;
    ExpectFiniteAndBounded(RenderThrough(first, input, options), input.Frames(), "without a display");
  }
  const std::vector<std::string> lines = Lines(noDisplay.Output());
  EXPECT_EQ(lines, (std::vector<std::string>{"Vellisant: No X display is set (DISPLAY is empty). Without an X "
                                             "display there is no editor."}));
}

TEST_F(VellisantLibraryTest, TwoInstancesAndTheModulesLifetime) {
  // Held for the whole test, so the library's state outlives the hosts'
  // loads and unloads; the module is read through the family's own entry.
  void* library = ::dlopen(VELLISANT_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  {
    Vst2Host first, second;
    Open(first, 512);
    Open(second, 512);
    first.SetParameter(0, 0.25f);
    EXPECT_FLOAT_EQ(second.GetParameter(0), 1.0f);
    EXPECT_NEAR(first.GetParameter(0), 0.25f, 1e-6f);
    first.Unload();
    // The second instance goes on working alone.
    ProcessSilence(second, 512);
    EXPECT_EQ(second.Identity().effectName, "Vellisant");
    second.Unload();
    // A third instance after the last one went starts the framework again.
    Vst2Host third;
    Open(third, 512);
    EXPECT_EQ(third.Identity().vendor, "Quorvane");
    const WavAudio input = TestSignal(48000.0, 4096);
    Vst2RenderOptions options;
    ExpectFiniteAndBounded(RenderThrough(third, input, options), input.Frames(), "third instance");
  }
  ::dlclose(library);
}

TEST_F(VellisantLibraryTest, TheHostsOwnFftwRecordOutlivesTheLibrary) {
  // This process links FFTW itself, as some hosts do: what FFTW holds for
  // it (its plans, its record of them) is still there after the library,
  // which plans transforms of its own, went.
  float* samples = fftwf_alloc_real(48);
  fftwf_complex* bins = fftwf_alloc_complex(25);
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(48, samples, bins, FFTW_ESTIMATE);
  ASSERT_NE(plan, nullptr);
  auto record = [] {
    char* text = fftwf_export_wisdom_to_string();
    std::string copy = text != nullptr ? text : "";
    fftwf_free(text);
    return copy;
  };
  const std::string before = record();
  {
    // The linear-phase crossover makes transforms.
    Vst2Host host;
    Open(host, 512);
    std::string document = InflateChunk(host.GetChunk());
    const std::string off = "LinearPhaseCrossover=\"0\"";
    const size_t at = document.find(off);
    ASSERT_NE(at, std::string::npos);
    document.replace(at, off.size(), "LinearPhaseCrossover=\"1\"");
    ASSERT_EQ(host.SetChunk(Deflate(document)), 1);
    ProcessSilence(host, 512);
    host.Unload();
  }
  // The library's own record may stay beside it.
  const std::vector<std::string> after = Lines(record());
  for (const std::string& line : Lines(before))
    EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
  fftwf_destroy_plan(plan);
  fftwf_free(samples);
  fftwf_free(bins);
}
