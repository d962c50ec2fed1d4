/*
 * Drives the VST 2 host class against the small fake effect, whose fixed answers and simple
 * arithmetic make each expected value exact. Each test loads its own instance and starts it before
 * sending parameters, events or audio. State moves between two instances as a chunk, and MIDI goes
 * in through the host and comes back through the effect's callback. The last test covers loads
 * that fail, where the host has to report an error text and stay unloaded.
 */
#include "host/Vst2Host.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

using vellisant::tools::Vst2Host;
namespace vst2abi = vellisant::platform::vst2;

namespace {

// Runs one stereo block of a constant through the host.
std::array<float, 2> ProcessConstant(const Vst2Host& host, float x) {
  std::array<float, 16> inL{}, inR{}, outL{}, outR{};
  inL.fill(x);
  // The right channel gets the negated constant, so swapped or doubled channels would show in the
  // result.
  inR.fill(-x);
  float* inputs[] = {inL.data(), inR.data()};
  float* outputs[] = {outL.data(), outR.data()};
  host.Process(inputs, outputs, 16);
  // The gain is constant over a block, so the last frame stands for all sixteen.
  return {outL[15], outR[15]};
}

}  // namespace

TEST(Vst2HostTest, LoadsTheEffectAndReadsItsIdentity) {
  Vst2Host host;
  ASSERT_TRUE(host.Load(VELLISANT_FAKE_VST2_FILE)) << host.Error();
  host.Start(48000.0, 512);
  const auto identity = host.Identity();
  EXPECT_EQ(identity.uniqueID, 0x46616B65);  // "Fake"
  EXPECT_EQ(identity.inputs, 2);
  EXPECT_EQ(identity.outputs, 2);
  EXPECT_EQ(identity.parameters, 1);
  EXPECT_EQ(identity.effectName, "Fake effect");
  EXPECT_EQ(identity.vendor, "Fake maker");
  EXPECT_EQ(identity.product, "Fake product");
  EXPECT_EQ(identity.vendorVersion, 710);
  EXPECT_EQ(host.CanDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(host.CanDo("bypass"), 0);
  EXPECT_EQ(host.ParameterName(0), "Gain");
  // The effect shows twice its gain, and the gain starts at 0.5.
  EXPECT_EQ(host.ParameterDisplay(0), "1.00");
  EXPECT_EQ(host.TailSize(), 64);
  host.Unload();
  EXPECT_FALSE(host.IsLoaded());
}

TEST(Vst2HostTest, ProcessesParametersAndRestoresStateInASecondInstance) {
  Vst2Host first;
  ASSERT_TRUE(first.Load(VELLISANT_FAKE_VST2_FILE)) << first.Error();
  first.Start(44100.0, 64);
  first.SetParameter(0, 0.25f);
  const auto out = ProcessConstant(first, 0.5f);
  // 0.5 in, times 2, times the gain of 0.25, gives 0.25.
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], -0.25f);

  const auto chunk = first.GetChunk();
  ASSERT_EQ(chunk.size(), sizeof(float));
  Vst2Host second;
  ASSERT_TRUE(second.Load(VELLISANT_FAKE_VST2_FILE)) << second.Error();
  second.Start(44100.0, 64);
  EXPECT_EQ(second.SetChunk(chunk), 1);
  EXPECT_FLOAT_EQ(second.GetParameter(0), 0.25f);
  // Three bytes are not the size of a float, so the effect refuses them and must keep the gain it
  // had.
  EXPECT_EQ(second.SetChunk({1, 2, 3}), 0);
  EXPECT_FLOAT_EQ(second.GetParameter(0), 0.25f);
}

TEST(Vst2HostTest, MidiGoesInAndWhatThePlugInSendsBackIsRecorded) {
  Vst2Host host;
  ASSERT_TRUE(host.Load(VELLISANT_FAKE_VST2_FILE)) << host.Error();
  host.Start(48000.0, 16);
  // Controller 7 at 127 sets the gain to 127 / 127 = 1 and is reported at once; the two note-ons,
  // on different channels, wait for the next block.
  EXPECT_EQ(host.SendMidi({{0, {0xB0, 7, 127}}, {3, {0x90, 60, 100}}, {5, {0x91, 64, 90}}}), 1);
  ASSERT_EQ(host.Automations().size(), 1u);
  EXPECT_EQ(host.Automations()[0].index, 0);
  EXPECT_FLOAT_EQ(host.Automations()[0].value, 1.0f);
  // The effect hands its echoed notes to the host at the end of a processed block, so without this
  // call nothing would be recorded.
  ProcessConstant(host, 0.1f);
  ASSERT_EQ(host.MidiOut().size(), 2u);
  EXPECT_EQ(host.MidiOut()[0].deltaFrames, 3);
  // The cast is needed where char is signed: 0x91 would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(host.MidiOut()[1].midiData[0]), 0x91);
  EXPECT_EQ(host.MidiOut()[1].midiData[1], 64);
}

TEST(Vst2HostTest, RefusalsAndMissingLibrariesAreClearErrors) {
  Vst2Host host;
  EXPECT_FALSE(host.Load("/nonexistent/Plugin.so"));
  EXPECT_NE(host.Error().find("cannot load /nonexistent/Plugin.so"), std::string::npos);
  // The fake effect's entry asks the host for its version and returns null when the answer is 0.
  host.SetHostVersion(0);
  EXPECT_FALSE(host.Load(VELLISANT_FAKE_VST2_FILE));
  EXPECT_EQ(host.Error(), "the plug-in's entry returned no effect");
  EXPECT_FALSE(host.IsLoaded());
}
