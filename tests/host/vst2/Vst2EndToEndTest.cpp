// The VST 2.4 library as a host sees it: the test library (the real entry,
// the host layer and a small framework plug-in) loaded and driven through
// the host tool, which knows only the binary interface.

#include "host/Vst2Host.h"
#include "host/Vst2Render.h"

#include <array>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

using vellisant::tools::RenderThrough;
using vellisant::tools::Vst2Host;
using vellisant::tools::Vst2RenderOptions;
using vellisant::tools::WavAudio;
namespace vst2abi = vellisant::platform::vst2;

namespace {

// Holds the library loaded for the whole test, so that its state outlives
// the hosts' loads and unloads, and reads it through the library's probes.
class Vst2EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dynamic loader keeps one image per library file and counts its openings, so a host that
    // loads the same file shares this image and its counters with the probes.
    library_ = ::dlopen(VELLISANT_VST2_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // A fatal failure here makes gtest skip the test body but still run TearDown, which is why the
    // pointers start null and TearDown checks them.
    ASSERT_NE(library_, nullptr) << ::dlerror();
    moduleExists_ = Probe<int (*)()>("Vst2TestModuleExists");
    instanceCount_ = Probe<int (*)()>("Vst2TestInstanceCount");
    livePlugins_ = Probe<int (*)()>("Vst2TestLivePlugins");
    failCreation_ = Probe<void (*)(int)>("Vst2TestFailCreation");
  }
  void TearDown() override {
    // The creation switch lives inside the library, so it is put back before dlclose, while the
    // function pointer is still valid. A test that stopped halfway then cannot leave creation
    // failing.
    if (failCreation_ != nullptr) failCreation_(0);
    if (library_ != nullptr) ::dlclose(library_);
  }

  // Looks up one of the library's C symbols and casts it to the caller's function type; nothing
  // checks that type, so it must match the library's definition. EXPECT is used because gtest's
  // ASSERT macros only work in functions that return void.
  template <typename F>
  F Probe(const char* name) {
    auto f = reinterpret_cast<F>(::dlsym(library_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  // Loads the test library and starts it at 48 kHz, announcing `maxBlock` as the longest block. It
  // returns void so that ASSERT_TRUE can be used, and a failed load leaves before Start.
  static void Open(Vst2Host& host, std::int32_t maxBlock = 4096) {
    ASSERT_TRUE(host.Load(VELLISANT_VST2_TEST_LIBRARY)) << host.Error();
    host.Start(48000.0, maxBlock);
  }

  void* library_ = nullptr;
  int (*moduleExists_)() = nullptr;
  int (*instanceCount_)() = nullptr;
  int (*livePlugins_)() = nullptr;
  void (*failCreation_)(int) = nullptr;
};

// The inflated bytes of a zlib stream, inflated here with zlib itself;
// empty when they are not one.
std::string Inflate(const std::vector<unsigned char>& bytes) {
  // uncompress takes the capacity in `size` and writes back the real length, hence the resize
  // below. The capacity is 1 MiB; a longer document would come back empty, just like a damaged
  // stream.
  std::string text(1 << 20, '\0');
  uLongf size = text.size();
  if (::uncompress(reinterpret_cast<Bytef*>(text.data()), &size, bytes.data(), bytes.size()) != Z_OK) return {};
  text.resize(size);
  return text;
}

// Splits at line feeds and drops carriage returns, so "a\r\nb" gives "a" and "b". Blank lines
// inside the text are kept, but a final line feed adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The channels differ in level, sign, shape and frequency, so swapped or mixed channels cannot
// pass for the right ones. The phase advances per sample, not per second: 0.01 radians a sample is
// about 76 Hz at 48 kHz, and another `rate` would change the pitch, not the samples.
WavAudio Sine(double rate, std::size_t frames) {
  WavAudio audio;
  audio.sampleRate = rate;
  audio.channels.assign(2, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    audio.channels[0][i] = 0.5f * static_cast<float>(std::sin(0.01 * double(i)));
    audio.channels[1][i] = -0.25f * static_cast<float>(std::cos(0.003 * double(i)));
  }
  return audio;
}

// Every sample finite and `gain` times the input.
void ExpectGainOf(const WavAudio& in, const WavAudio& out, float gain, const std::string& what) {
  // The sizes are asserted before any indexing, and the first bad sample ends the check, so one
  // broken render does not report thousands of failures. Finiteness has its own assertion to tell
  // NaN or infinity from a wrong gain.
  ASSERT_EQ(out.channels.size(), 2u) << what;
  for (std::size_t c = 0; c < 2; ++c) {
    ASSERT_EQ(out.channels[c].size(), in.channels[c].size()) << what;
    for (std::size_t i = 0; i < out.channels[c].size(); ++i) {
      ASSERT_TRUE(std::isfinite(out.channels[c][i])) << what << " channel " << c << " sample " << i;
      ASSERT_NEAR(out.channels[c][i], gain * in.channels[c][i], 1e-5f) << what << " channel " << c << " sample " << i;
    }
  }
}

}  // namespace

TEST_F(Vst2EndToEndTest, TheEffectRecordNamesPinsAndCanDoAnswers) {
  Vst2Host host;
  Open(host);
  const auto identity = host.Identity();
  // The four characters are packed with the first in the highest byte: 0x58, 0x71, 0x72, 0x6E. In
  // decimal this is 1483829870.
  EXPECT_EQ(identity.uniqueID, 0x5871726E);  // "Xqrn"
  // The whole flag word is compared, so an extra flag fails as surely as a lost one.
  EXPECT_EQ(identity.flags,
            vst2abi::effFlagsHasEditor | vst2abi::effFlagsCanReplacing | vst2abi::effFlagsProgramChunks);
  EXPECT_EQ(identity.inputs, 4);
  EXPECT_EQ(identity.outputs, 2);
  EXPECT_EQ(identity.programs, 0);
  EXPECT_EQ(identity.parameters, 4);
  EXPECT_EQ(identity.initialDelay, 64);
  EXPECT_EQ(identity.effectName, "Vellisant");
  EXPECT_EQ(identity.product, "Vellisant");
  EXPECT_EQ(identity.vendor, "Quorvane");
  EXPECT_EQ(identity.vendorVersion, 1);
  EXPECT_EQ(host.Dispatch(vst2abi::effGetVstVersion), 2400);
  EXPECT_GE(host.IOChangedCount(), 1);

  const std::pair<const char*, std::intptr_t> answers[] = {
      {"receiveVstEvents", 1},
      {"receiveVstEvent", 1},
      {"receiveVstMidiEvents", 1},
      {"receiveVstMidiEvent", 1},
      {"sendVstEvents", 1},
      {"sendVstEvent", 1},
      {"sendVstMidiEvents", 1},
      {"sendVstMidiEvent", 1},
      {"plugAsChannelInsert", 1},
      {"canMono", 1},
      {"plugAsSend", 1},
      {"receiveVstTimeInfo", 1},
      {"bypass", -1},
      {"offline", 0},
      {"ReceiveVstEvents", 0},
      {"", 0},
  };
  for (const auto& [text, answer] : answers) EXPECT_EQ(host.CanDo(text), answer) << text;

  EXPECT_EQ(host.ParameterName(0), "Gain");
  EXPECT_EQ(host.ParameterName(1), "Mix");
  // Cut to its first 24 characters.
  EXPECT_EQ(host.ParameterName(2), "Modulation depth of the ");
  for (std::int32_t i = 0; i < identity.parameters; ++i) EXPECT_LE(host.ParameterName(i).size(), 24u) << i;
  // Valid indices run from 0 to 3, so 4 is the first one past the end: it gives an empty name here
  // and "cannot be automated" below.
  EXPECT_EQ(host.ParameterName(4), "");
  EXPECT_EQ(host.ParameterDisplay(0), "50");
  EXPECT_EQ(host.ParameterLabel(0), "dB");
  EXPECT_FLOAT_EQ(host.GetParameter(1), 1.0f);
  EXPECT_EQ(host.Dispatch(vst2abi::effCanBeAutomated, 3), 1);
  EXPECT_EQ(host.Dispatch(vst2abi::effCanBeAutomated, 4), 0);

  vst2abi::VstPinProperties pin{};
  // Pins count from zero, so 2 is the first side-chain input after the main pair. This is an
  // ASSERT because the label and flags read next are only filled in on success.
  ASSERT_EQ(host.Dispatch(vst2abi::effGetInputProperties, 2, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Sidechain L");
  EXPECT_EQ(pin.flags, vst2abi::kVstPinIsActive | vst2abi::kVstPinIsStereo);
  EXPECT_EQ(pin.arrangementType, vst2abi::kSpeakerArrStereo);
  EXPECT_EQ(host.Dispatch(vst2abi::effGetInputProperties, 4, 0, &pin), 0);
  ASSERT_EQ(host.Dispatch(vst2abi::effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Out R");
  EXPECT_EQ(host.Dispatch(vst2abi::effGetOutputProperties, 2, 0, &pin), 0);

  // This library has no editor half: the editor opcodes find no editor.
  vst2abi::ERect* rect = nullptr;
  EXPECT_EQ(host.Dispatch(vst2abi::effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(host.Dispatch(vst2abi::effEditOpen), 0);
}

TEST_F(Vst2EndToEndTest, ProcessesEveryBlockSizeWithoutNaNOrInfinity) {
  Vst2Host host;
  Open(host, 4096);
  // Gain is still at its default 0.5 here, which passes the signal unchanged; the factor is twice
  // the parameter, so 0.25 later gives 0.5. The 20000 frames are no multiple of 64, 512 or 4096.
  const WavAudio input = Sine(48000.0, 20000);
  for (std::int32_t block : {1, 64, 512, 4096}) {
    Vst2RenderOptions options;
    options.block = block;
    ExpectGainOf(input, RenderThrough(host, input, options), 1.0f, "block " + std::to_string(block));
  }
  // A quarter of the range: gain 0.5.
  host.SetParameter(0, 0.25f);

  // A varying sequence of block lengths, longer than announced among them.
  const std::int32_t sequence[] = {1, 7, 300, 4096, 13, 512, 1000, 2, 5000, 64, 3, 4095};
  // The buffers hold 5000 samples, the longest block in the sequence; a longer entry needs larger
  // ones. Both side-chain inputs share one silent buffer.
  std::vector<float> inL(5000), inR(5000), side(5000, 0.0f), outL(5000), outR(5000);
  float* inputs[] = {inL.data(), inR.data(), side.data(), side.data()};
  float* outputs[] = {outL.data(), outR.data()};
  std::size_t at = 0;
  for (std::int32_t n : sequence) {
    for (std::int32_t i = 0; i < n; ++i) {
      // The signal runs on from block to block through `at`. The sequence adds up to 15093
      // samples, below the 20000 available, so the modulo matters only if the sequence grows.
      inL[i] = input.channels[0][(at + i) % input.Frames()];
      inR[i] = input.channels[1][(at + i) % input.Frames()];
    }
    host.Process(inputs, outputs, n);
    for (std::int32_t i = 0; i < n; ++i) {
      ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i])) << "block " << n << " sample " << i;
      // Output is compared with input at the same index of the same block, so the test effect must
      // not shift the audio, although it reports an initial delay of 64.
      ASSERT_NEAR(outL[i], 0.5f * inL[i], 1e-5f) << "block " << n << " sample " << i;
      ASSERT_NEAR(outR[i], 0.5f * inR[i], 1e-5f) << "block " << n << " sample " << i;
    }
    at += std::size_t(n);
  }
}

TEST_F(Vst2EndToEndTest, MIDIComesInAndTheEffectsEventsGoBackAfterTheBlock) {
  Vst2Host host;
  Open(host, 512);
  // Two notes on different channels and a MIDI clock byte. The clock gets no answer, which is why
  // two events are expected back and not three.
  EXPECT_EQ(host.SendMidi({{3, {0x90, 60, 100}}, {10, {0x91, 64, 90}}, {20, {0xF8, 0, 0}}}), 1);
  // Nothing is sent before the block is processed.
  EXPECT_TRUE(host.MidiOut().empty());
  std::vector<float> buffer(64, 0.0f);
  float* inputs[] = {buffer.data(), buffer.data(), buffer.data(), buffer.data()};
  std::vector<float> outL(64), outR(64);
  float* outputs[] = {outL.data(), outR.data()};
  host.Process(inputs, outputs, 64);
  // Each note an octave up, in order, at the offset the effect saw (the
  // MIDI decoder lowers a positive offset by one).
  ASSERT_EQ(host.MidiOut().size(), 2u);
  // Where char is signed, the status byte 0x90 would read as -112 without the cast. The note
  // numbers stay below 128 and need none.
  EXPECT_EQ(static_cast<unsigned char>(host.MidiOut()[0].midiData[0]), 0x90);
  EXPECT_EQ(host.MidiOut()[0].midiData[1], 72);
  EXPECT_EQ(host.MidiOut()[0].deltaFrames, 2);
  EXPECT_EQ(host.MidiOut()[0].byteSize, 32);
  EXPECT_EQ(static_cast<unsigned char>(host.MidiOut()[1].midiData[0]), 0x91);
  EXPECT_EQ(host.MidiOut()[1].midiData[1], 76);
  EXPECT_EQ(host.MidiOut()[1].deltaFrames, 9);
  // The queue was emptied: the next block sends nothing more.
  host.Process(inputs, outputs, 64);
  // The host tool's list keeps the events of earlier blocks, so an unchanged count means that this
  // block added none.
  EXPECT_EQ(host.MidiOut().size(), 2u);
}

TEST_F(Vst2EndToEndTest, TheChunkIsTheCompressedCompactSettingsDocument) {
  Vst2Host host;
  Open(host);
  const auto chunk = host.GetChunk();
  ASSERT_GE(chunk.size(), 2u);
  // 0x78 0xDA is the zlib header for a stream packed at the highest compression setting.
  EXPECT_EQ(chunk[0], 0x78);
  EXPECT_EQ(chunk[1], 0xDA);
  const std::string document = Inflate(chunk);
  const auto lines = Lines(document);
  ASSERT_EQ(lines.size(), 7u) << document;
  EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  // The root's four children one per line (the first right after the
  // root's start tag), nothing indented, the root's end on the last line.
  EXPECT_EQ(lines[1].rfind("<settings ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("><Parameter Name=\"Gain\" Value=\"0.5\"/>"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "<Parameter Name=\"Mix\" Value=\"1\"/>");
  EXPECT_EQ(lines[3], "<Parameter Name=\"Modulation depth of the second band\" Value=\"0.25\"/>");
  EXPECT_EQ(lines[4], "<Parameter Name=\"Mode\" Value=\"0\"/>");
  // Then the host parameters' values the document does not hold: the
  // test plug-in tells of none it holds, so all four, exactly.
  EXPECT_EQ(lines[5], "<HostValuesOutside Count=\"4\" Values=\"0:0.5,1,0.25,0\"/>");
  EXPECT_EQ(lines[6], "</settings>");
}

TEST_F(Vst2EndToEndTest, AStateRoundTripIntoASecondInstanceGivesTheIdenticalDocument) {
  Vst2Host first, second;
  Open(first);
  first.SetParameter(0, 0.75f);
  first.SetParameter(2, 0.125f);
  first.SetParameter(3, 1.0f);
  const auto chunk = first.GetChunk();
  Open(second);
  // Shows that the two documents differ before the load; otherwise a SetChunk that did nothing
  // could pass.
  EXPECT_NE(Inflate(second.GetChunk()), Inflate(chunk));
  EXPECT_EQ(second.SetChunk(chunk), 1);
  EXPECT_EQ(Inflate(second.GetChunk()), Inflate(chunk));
  EXPECT_FLOAT_EQ(second.GetParameter(0), 0.75f);
  EXPECT_FLOAT_EQ(second.GetParameter(2), 0.125f);
  EXPECT_FLOAT_EQ(second.GetParameter(3), 1.0f);
}

TEST_F(Vst2EndToEndTest, DamagedStateLeavesTheSettingsUnchanged) {
  Vst2Host host;
  Open(host);
  // Mix is moved off its default of 1, so a refused load that reset the parameters would be
  // noticed too.
  host.SetParameter(1, 0.3f);
  const auto chunk = host.GetChunk();
  const std::string before = Inflate(chunk);

  // The fixed seed gives the same bytes on every run, so a failing index can be reproduced.
  std::mt19937 random(37);
  std::vector<std::vector<unsigned char>> damaged;
  for (std::size_t size : {1u, 10u, 100u, 4000u}) {
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    damaged.push_back(bytes);
  }
  // A good header with a damaged body, a cut stream, and a good stream of
  // something that is not XML.
  auto flipped = chunk;
  // Starting at byte 4 keeps the two header bytes whole, and XOR with a nonzero value changes each
  // byte it touches.
  for (std::size_t i = 4; i < flipped.size(); i += 3) flipped[i] ^= 0x5A;
  damaged.push_back(flipped);
  damaged.push_back(std::vector<unsigned char>(chunk.begin(), chunk.begin() + std::ptrdiff_t(chunk.size() / 2)));
  {
    const std::string text = "not a settings document";
    std::vector<unsigned char> packed(256);
    uLongf size = packed.size();
    // This stream inflates without error, so its refusal has to come from reading the document,
    // not from zlib.
    ASSERT_EQ(::compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
    packed.resize(size);
    damaged.push_back(packed);
  }
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_EQ(host.SetChunk(damaged[i]), 0) << i;
    // The state is compared after each load, so a change is reported at the input that caused it.
    EXPECT_EQ(Inflate(host.GetChunk()), before) << i;
  }
  EXPECT_FLOAT_EQ(host.GetParameter(1), 0.3f);
  EXPECT_EQ(host.Dispatch(vst2abi::effSetChunk, 0, 0, nullptr), 0);
}

TEST_F(Vst2EndToEndTest, TwoInstancesAndTheModulesLifetime) {
  EXPECT_EQ(instanceCount_(), 0);
  EXPECT_EQ(livePlugins_(), 0);
  Vst2Host first, second;
  Open(first);
  EXPECT_EQ(moduleExists_(), 1);
  Open(second);
  EXPECT_EQ(instanceCount_(), 2);
  EXPECT_EQ(livePlugins_(), 2);
  // The instances are independent.
  first.SetParameter(0, 0.1f);
  EXPECT_FLOAT_EQ(second.GetParameter(0), 0.5f);

  first.Unload();
  EXPECT_EQ(instanceCount_(), 1);
  EXPECT_EQ(livePlugins_(), 1);
  // The module is shared by the instances: it outlives the first unload and goes with the last
  // one.
  EXPECT_EQ(moduleExists_(), 1);
  second.Unload();
  EXPECT_EQ(instanceCount_(), 0);
  EXPECT_EQ(livePlugins_(), 0);
  EXPECT_EQ(moduleExists_(), 0);

  // The next instance starts the framework again.
  Vst2Host third;
  Open(third);
  EXPECT_EQ(moduleExists_(), 1);
  EXPECT_EQ(instanceCount_(), 1);
  third.Unload();
  EXPECT_EQ(moduleExists_(), 0);
}

TEST_F(Vst2EndToEndTest, RefusedHostsAndFailedCreationGetNoEffect) {
  Vst2Host host;
  // The version is set before Load because a VST 2 entry asks the host for it while creating the
  // effect.
  host.SetHostVersion(0);
  EXPECT_FALSE(host.Load(VELLISANT_VST2_TEST_LIBRARY));
  EXPECT_EQ(livePlugins_(), 0);
  EXPECT_EQ(moduleExists_(), 0);

  // With a valid version restored, the next refusal can only come from the creation switch.
  host.SetHostVersion(vst2abi::kVstVersion);
  failCreation_(1);
  EXPECT_FALSE(host.Load(VELLISANT_VST2_TEST_LIBRARY));
  EXPECT_EQ(host.Error(), "the plug-in's entry returned no effect");
  EXPECT_EQ(livePlugins_(), 0);
  EXPECT_EQ(instanceCount_(), 0);
  failCreation_(0);
  // The same host object now loads normally, and a count of exactly one shows that the two refused
  // attempts left no instance behind.
  Open(host);
  EXPECT_EQ(instanceCount_(), 1);
}
