/*
 * Drives the multiband adapter as a host would, with the flanger entry point as the effect in the
 * bands. The fixture creates the module instance, a test may write a default band count, Make
 * builds and initialises the adapter, and Start sets rate, block size and channels before
 * InitProcessing. After that the tests set parameters by host index or write the band records
 * directly, run ProcessAudio over the shared l, r, outL and outR buffers, and read back the
 * output, the crossover design or the latency. The band count has to be written before Make,
 * because constructing the adapter already fixes it.
 */
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/threads/MEventProcessor.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "multiband/MMultiBandBandEditor.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MPlugin.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;
using vellisant::test::ToUtf8;

const int32_t kEditorSize[2] = {650, 0};

// The flanger's entry, refusing every creation after the first `allowed`.
int32_t allowedCreations = 0;
// Only a creation call, with a null object and CommandAttachHost, reaches the decrement, since &&
// stops earlier for other commands. With allowedCreations at 1 the first creation sees 1 and goes
// through, the second sees 0 and gets 0 back. The counter is a global that keeps falling, so a
// test must set it before it initialises an adapter with this entry.
int64_t LimitedEntry(void* object, int32_t command, MPluginCallArgs& args) {
  if (object == nullptr && command == MPlugin::CommandAttachHost && allowedCreations-- <= 0) return 0;
  return OndrelAudioEffectPluginInterface(object, command, args);
}

class MultiBandTest : public vellisant::test::TempHome {
 protected:
  // The module instance has to exist before an adapter is built, and its name is the same
  // "Vellisant" that appears in the configuration path below.
  void SetUp() override {
    TempHome::SetUp();
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
  }
  // Undoes SetUp in reverse: the adapter goes first, so that it is destroyed while the module
  // instance still exists.
  void TearDown() override {
    adapter.reset();
    DeleteModuleInstance();
    TempHome::TearDown();
  }
  // Call it before the adapter is constructed; a later call changes nothing in an adapter that
  // already exists. The text goes into the attribute as it is, so a test can also pass something
  // that is no number.
  void WriteDefaultBandCount(const char* text) {
    WriteFile(
        ".config/Quorvane/Vellisant/GlobalConfiguration.xml",
        std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configuration DefaultBandCount=\"") + text + "\"/>");
  }
  void Make() {
    adapter = std::make_unique<MultiBandAdapter>();
    adapter->Initialize("Vellisant", "Quorvane", &OndrelAudioEffectPluginInterface, kEditorSize);
  }
  // The rate, block size and channel layout are set before InitProcessing, which prepares the
  // processing for them. The default block of 512 equals the length of the fixture's buffers, so a
  // larger block would need larger buffers.
  void Start(int32_t block = 512, double rate = 48000.0) {
    adapter->SetSampleRate(rate);
    adapter->SetBlockSize(block);
    adapter->SetChannels(2, 2);
    adapter->InitProcessing();
  }
  std::string Name(int32_t index) { return ToUtf8(adapter->GetParameterName(index)); }

  std::unique_ptr<MultiBandAdapter> adapter;
  std::vector<float> l = std::vector<float>(512), r = std::vector<float>(512);
  std::vector<float> outL = std::vector<float>(512), outR = std::vector<float>(512);
  // The tables hold pointers into the vectors declared above them, so a test may refill those
  // vectors but must not resize them. Slots after the first two are null.
  float* in[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
  float* out[MAudioPlugin::kChannelSlots] = {outL.data(), outR.data()};
};

}  // namespace

TEST_F(MultiBandTest, TheBandCountComesFromTheGlobalConfiguration) {
  // The missing file has to be the first case, because a file once written stays for the following
  // rounds. "12" is limited to 6, and "none", which is no number, falls back to 3 as a missing
  // file does.
  for (const auto& [text, expected] :
       std::vector<std::pair<const char*, int32_t>>{{nullptr, 3}, {"1", 1}, {"5", 5}, {"12", 6}, {"none", 3}}) {
    if (text != nullptr) WriteDefaultBandCount(text);
    MultiBandAdapter fresh;
    EXPECT_EQ(fresh.GetBands().GetBandCount(), expected) << (text ? text : "(missing)");
  }
}

TEST_F(MultiBandTest, InitializeMakesSixEffectsAndTheHostParameterOrder) {
  // One active band is the strictest setting here: all six effects and all their parameters must
  // still appear, so that host indices do not depend on the band count.
  WriteDefaultBandCount("1");
  Make();
  for (int32_t b = 0; b < 6; ++b) {
    ASSERT_NE(adapter->GetBandEffect(b), nullptr) << b;
    EXPECT_EQ(adapter->GetBandHost(b)->name, MString("Vellisant"));
  }
  EXPECT_EQ(Name(0), "Dry/wet");
  EXPECT_EQ(Name(1), "Input gain");
  EXPECT_EQ(Name(2), "Output gain");
  for (int32_t b = 1; b <= 6; ++b) EXPECT_EQ(Name(2 + b), "Band gain " + std::to_string(b));
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(Name(8 + i), "Band limit " + std::to_string(i));
  // The panoramas take the last six indices: b = 1 gives total - 6 and b = 6 gives total - 1. They
  // are counted from the end because the effects' parameters lie between them and the limits.
  const int32_t total = adapter->GetTotalParameterCount();
  for (int32_t b = 1; b <= 6; ++b) EXPECT_EQ(Name(total - 7 + b), "Band panorama " + std::to_string(b));
  // Every band effect's parameters follow, in band order, whatever B.
  int32_t previous = 13;
  // Index 13 is "Band limit 5", the last record before the effects. Each band's Depth must lie
  // beyond the previous one, which proves the band order without fixing how many parameters an
  // effect has.
  for (int32_t b = 1; b <= 6; ++b) {
    const MString id = MString("Band ") + MString::FromInteger(b) + " - Main parameters - Depth";
    const int32_t index = adapter->FindParameterByExactName(id);
    EXPECT_GT(index, previous) << b;
    previous = index;
  }
  EXPECT_EQ(ToUtf8(adapter->GetParameterID(14)), "Band 1 - Main parameters - Mode");
  EXPECT_EQ(ToUtf8(adapter->inputChannelNames[0]), "In L");
  EXPECT_EQ(ToUtf8(adapter->outputChannelNames[1]), "Out R");
  EXPECT_EQ(adapter->pluginName, MString("Vellisant"));
  // Only the band limits stay randomisable.
  EXPECT_FALSE(adapter->GetBands().dryWet.flags.Has(MPluginParameter::FlagRandomizable));
  EXPECT_TRUE(adapter->GetBands().limits[0].flags.Has(MPluginParameter::FlagRandomizable));
}

TEST_F(MultiBandTest, WhenTheSecondEffectCannotBeCreatedInitializeStopsThere) {
  // One creation is allowed, so band 0 gets its effect and band 1 is the first to be refused.
  allowedCreations = 1;
  adapter = std::make_unique<MultiBandAdapter>();
  adapter->Initialize("Vellisant", "Quorvane", &LimitedEntry, kEditorSize);
  // The 14 automation adapters expected below are the three mix records, six gains and five
  // limits, which precede the first effect in the host order. Initialize returned before it filled
  // the channel names.
  EXPECT_NE(adapter->GetBandHost(0), nullptr);
  EXPECT_EQ(adapter->GetBandHost(1), nullptr);
  // Only the mix and band records were wrapped; nothing was numbered or named.
  EXPECT_EQ(adapter->GetAutomationAdapterCount(), 14);
  EXPECT_EQ(adapter->inputChannelNames.GetCount(), 0);
}

TEST_F(MultiBandTest, OneBandAtDryWetZeroPassesTheInputThroughThePlugIn) {
  WriteDefaultBandCount("1");
  Make();
  Start();
  // Host index 0 is "Dry/wet", so this asks for the dry signal alone.
  adapter->SetParameter(0, 0.0, true);
  for (int32_t block = 0; block < 8; ++block) {
    for (int32_t i = 0; i < 512; ++i) {
      // The phase runs on across blocks through block * 512 + i, so the input has no jump at a
      // block edge.
      l[size_t(i)] = float(std::sin(0.01 * (block * 512 + i)));
      r[size_t(i)] = float(0.5 * std::cos(0.03 * (block * 512 + i)));
    }
    adapter->ProcessAudio(in, out, 512, true);
    // The first block ramps from the old dry/wet.
    if (block == 0) continue;
    for (int32_t i = 0; i < 512; ++i) {
      // The comparison is exact: with a single band and no wet signal, the path may not add even a
      // rounding error.
      ASSERT_EQ(outL[size_t(i)], l[size_t(i)]) << block << ":" << i;
      ASSERT_EQ(outR[size_t(i)], r[size_t(i)]) << block << ":" << i;
    }
  }
}

TEST_F(MultiBandTest, MutingTheOnlyBandSilencesTheOutput) {
  WriteDefaultBandCount("1");
  Make();
  Start();
  // The flag is written straight into the band state after Start, and the very first block must
  // already be silent, without a fade from the unmuted level.
  adapter->GetBands().mute[0] = 1;
  std::fill(l.begin(), l.end(), 0.5f);
  std::fill(r.begin(), r.end(), 0.5f);
  adapter->ProcessAudio(in, out, 512, true);
  for (int32_t i = 0; i < 512; ++i) ASSERT_EQ(outL[size_t(i)], 0.0f) << i;
}

TEST_F(MultiBandTest, ABandLimitAutomatedByTheHostRedesignsAtTheNextBlock) {
  Make();
  Start();
  MMultiBandBands& bands = adapter->GetBands();
  const double before = bands.iirCrossover.Design().lowPass[0].sections[0].b0;
  // Limits are normalised on a logarithmic scale from 20 Hz to 20 kHz, so 0.8 stands for 20 *
  // 10^2.4, about 5024 Hz, against a default of 200 Hz. The coefficient b0 serves as the sign of a
  // new design: it must stay as it was until the next block starts.
  adapter->SetParameter(9, 0.8, false);  // "Band limit 1"
  EXPECT_EQ(bands.iirCrossover.Design().lowPass[0].sections[0].b0, before);
  adapter->ProcessAudio(in, out, 512, true);
  EXPECT_NE(bands.iirCrossover.Design().lowPass[0].sections[0].b0, before);
}

TEST_F(MultiBandTest, BlocksThroughSixBandsAllocateNothing) {
  WriteDefaultBandCount("6");
  Make();
  Start();
  for (int32_t i = 0; i < 512; ++i) l[size_t(i)] = r[size_t(i)] = float(std::sin(0.05 * i));
  // One block runs before the counter exists, so whatever the first pass allocates is not counted.
  adapter->ProcessAudio(in, out, 512, true);
  vellisant::test::AllocationCounter counter;
  for (int32_t n : {512, 1, 100, 512, 37}) {
    // Index 10 is "Band limit 2". Its value differs from the previous round's each time (0.3512
    // for 512 samples, 0.3001 for one), so the counted blocks include crossover redesigns as well
    // as changing block lengths.
    adapter->SetParameter(10, 0.3 + n * 1e-4, true);
    adapter->ProcessAudio(in, out, n, true);
  }
  EXPECT_EQ(counter.Allocations(), 0);
  // What a listener hears: bounded, no NaN.
  for (float v : outL) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 4.0f) << v;
}

// Hosts run at 8, 22.05 and 32 kHz too, where limits of up to 20 kHz lie
// above half the rate: a second of full-scale noise through each layout
// stays finite and within +30 dB (flangers of depth 1 double a band at
// most, the output gain adds at most +9.75 dB), linear phase too.
TEST_F(MultiBandTest, LimitsAboveHalfTheRateKeepTheOutputFinite) {
  // Turns a frequency into the host's 0 to 1 value: 20 Hz gives 0, 20 kHz gives 1 and 14200 Hz
  // gives about 0.950.
  const auto normalised = [](double hz) { return (std::log10(hz) - std::log10(20.0)) / 3.0; };
  struct Case {
    double rate;
    int32_t bands;
    int32_t limit;  // host index of the limit set, or -1 for the default layout
    double hz;
    double outputGainDb;
  };
  // Index 10 is the upper limit of a three-band layout, and 14200 and 16300 Hz lie just above half
  // of 22050 and 32000 Hz. At 8 kHz the default layout is enough: with four bands its top limit is
  // 5000 Hz, above the 4000 Hz half rate.
  const Case cases[] = {
      {22050.0, 3, 10, 14200.0, 0.0},
      {32000.0, 3, 10, 16300.0, 9.75},
      {8000.0, 4, -1, 0.0, 0.0},
      {8000.0, 6, -1, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    for (uint8_t linear : {0, 1}) {
      SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.bands) + " bands, linear phase " +
                   std::to_string(linear));
      WriteDefaultBandCount(std::to_string(c.bands).c_str());
      // Each round replaces the adapter, and the new one is constructed before the old one is
      // destroyed.
      Make();
      adapter->GetBands().linearPhaseCrossover = linear;
      Start(512, c.rate);
      if (c.limit >= 0) adapter->SetParameter(c.limit, normalised(c.hz), false);
      // The output gain spans -24 to +24 dB, so 0 dB is 0.5 and 9.75 dB is 33.75 / 48 = 0.703125.
      adapter->SetParameter(2, (c.outputGainDb + 24.0) / 48.0, false);
      // With linear phase on, a block does not redesign the split for a moved limit. The update
      // does, so it has to run before the noise starts.
      adapter->ProcessUpdate();
      uint32_t seed = 1;
      std::string bad;
      for (int32_t block = 0; block * 512 < int32_t(c.rate) && bad.empty(); ++block) {
        for (int32_t i = 0; i < 512; ++i) {
          // A congruential generator in wrapping 32-bit arithmetic, restarted from the same seed
          // so that each round hears the same noise. The top 24 bits divided by 2^23 give 0 to
          // just under 2, then -1 to just under 1. The right channel is the left one inverted.
          seed = seed * 1664525u + 1013904223u;
          l[size_t(i)] = float(seed >> 8) / float(1 << 23) - 1.0f;
          r[size_t(i)] = -l[size_t(i)];
        }
        adapter->ProcessAudio(in, out, 512, true);
        for (int32_t i = 0; i < 512 && bad.empty(); ++i) {
          // Written as the negation of "less than" so that NaN, which fails every comparison,
          // counts as bad too. The bound of 32 is about +30.1 dB. The first bad sample fills the
          // text, which ends both loops.
          if (!(std::fabs(outL[size_t(i)]) < 32.0f && std::fabs(outR[size_t(i)]) < 32.0f))
            bad = std::to_string(outL[size_t(i)]) + " " + std::to_string(outR[size_t(i)]) + " at " +
                  std::to_string(block * 512 + i);
        }
      }
      EXPECT_EQ(bad, "");
    }
  }
}

TEST_F(MultiBandTest, TheBandEffectsHostCommandsReachThePlugIn) {
  Make();
  MMultiBandHostListener* listener = MMultiBandWiring::FindListener(*adapter->GetBandHost(3));
  EXPECT_EQ(listener, &adapter->GetBandHostListener());
  // Zeroed first, so that a value of at least 1 afterwards can only come from the dispatched
  // command.
  adapter->maxBlockSize = 0;
  MPluginCallArgs args;
  EXPECT_EQ(adapter->GetBandHost(3)->Dispatch(7, args), 0);
  EXPECT_GE(adapter->maxBlockSize, 1);
}

TEST_F(MultiBandTest, BandGraphHandlersBringTheProcessingUpToDate) {
  Make();
  MMultiBandBands& bands = adapter->GetBands();
  // Writing the records alone does not touch the mix state; the handler call carries them over. 6
  // dB becomes 10^(6/20) = 1.9952623.
  bands.gains[1].asFloat.value = 6.0;
  bands.pans[1].asFloat.value = 0.5;
  adapter->OnBandValueChanged(1);
  EXPECT_NEAR(bands.gainFactors[1], 1.9952623, 1e-6);
  EXPECT_EQ(bands.panoramas[1], 0.5);
  // A reset acts on the value being edited. With editBandPanorama at 0 only the gain returns to 0
  // dB, a factor of 1, and the panorama stays at 0.5; once it is 1 the panorama is cleared.
  adapter->OnBandValueReset(1);
  EXPECT_EQ(bands.gainFactors[1], 1.0);
  EXPECT_EQ(bands.panoramas[1], 0.5);
  bands.editBandPanorama = 1;
  adapter->OnBandValueReset(1);
  EXPECT_EQ(bands.panoramas[1], 0.0);
  bands.limits[0].asFloat.value = std::log10(150.0);
  // The limit record holds log10 of the frequency. Unlike a host change, a crossover moved in the
  // graph is designed at once, with no block in between.
  adapter->OnCrossoverMoved(0);
  EXPECT_NEAR(bands.iirCrossover.Design().lowPass[0].sections[0].frequency, 150.0, 1e-9);
}

TEST_F(MultiBandTest, TheLinearPhaseSplitDelaysEveryBandBy3072SamplesAndReportsIt) {
  WriteDefaultBandCount("2");
  Make();
  MMultiBandBands& bands = adapter->GetBands();
  // The dry band signal only: the crossover's own response reaches the output.
  bands.dryWet0 = 1;
  bands.linearPhaseCrossover = 1;
  Start();
  EXPECT_EQ(adapter->GetLatency(), 3072);
  EXPECT_EQ(adapter->GetTotalLatency(), 3072);
  // Noise first, so the preparation has filter memory to clear.
  for (int32_t i = 0; i < 512; ++i) l[size_t(i)] = r[size_t(i)] = float(std::sin(1.7 * i));
  for (int32_t k = 0; k < 4; ++k) adapter->ProcessAudio(in, out, 512, true);
  // Preparing again must clear the four blocks of noise, or their tail would appear in the exact
  // zeros checked below.
  adapter->InitProcessing();
  std::vector<float> heard;
  // Twelve blocks make 6144 samples, enough for the response around sample 3072 to die out. The
  // unit impulse is the first sample of the first block only.
  for (int32_t k = 0; k < 12; ++k) {
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    if (k == 0) l[0] = r[0] = 1.0f;
    adapter->ProcessAudio(in, out, 512, true);
    heard.insert(heard.end(), outL.begin(), outL.end());
  }
  for (size_t n = 0; n < heard.size(); ++n) {
    // Before sample 2560 nothing of the filters has arrived, so the output is exactly zero. After
    // that the bands' parts cancel only up to rounding, hence the 1e-4 bound everywhere but at the
    // peak.
    if (n < 2560) {
      ASSERT_EQ(heard[n], 0.0f) << n;
    } else if (n == 3072) {
      ASSERT_NEAR(heard[n], 1.0f, 1e-4f);
    } else {
      ASSERT_LT(std::fabs(heard[n]), 1e-4f) << n;
    }
  }
  // One band splits nothing and delays nothing.
  bands.CreateDefaultBands(1, true);
  adapter->InitProcessing();
  EXPECT_EQ(adapter->GetLatency(), 0);
  EXPECT_EQ(adapter->GetTotalLatency(), 0);
}

TEST_F(MultiBandTest, AnAutomatedLimitUnderLinearPhaseIsRedesignedByTheUpdateNotTheBlock) {
  Make();
  adapter->GetBands().linearPhaseCrossover = 1;
  Start();
  MMultiBandBands& bands = adapter->GetBands();
  EXPECT_FALSE(bands.LinearPhaseRedesignPending());
  adapter->SetParameter(9, 0.8, false);  // "Band limit 1"
  // The block notices the moved limit but leaves it pending, where the IIR crossover would have
  // redesigned here.
  adapter->ProcessAudio(in, out, 512, true);
  EXPECT_TRUE(bands.LinearPhaseRedesignPending());
  adapter->ProcessUpdate();
  EXPECT_FALSE(bands.LinearPhaseRedesignPending());
  adapter->SetParameter(9, 0.7, false);
  // The second route to the redesign: deferred work also clears a pending change, here without a
  // block having run since the limit was set.
  adapter->ServiceDeferredWork();
  EXPECT_FALSE(bands.LinearPhaseRedesignPending());
}

namespace {

// Counts the repaints the multiband layer asks of its band editor.
class CountingBandEditor : public MMultiBandBandEditor {
 public:
  void InitBandGraph() override {}
  void SelectBand(int32_t) override {}
  void OnBandChange(int32_t, int32_t) override {}
  void InvalidateBandEditor() override { ++repaints; }
  // Static because the factory hands the editor over to the adapter, which leaves the test without
  // a pointer to ask for the count.
  static inline int repaints = 0;
};

}  // namespace

// A band gain or limit the host sets reaches the GUI through the editor
// update queue; the band graph, which draws from the records, is repainted.
TEST_F(MultiBandTest, ABandGainOrLimitTheHostSetsRepaintsTheBandGraph) {
  // Installed() refers to a slot shared by the whole program. The counting factory stays in it
  // only while Make runs and the saved one goes back at once, so that later tests get their usual
  // editor.
  MMultiBandBandEditor::Factory saved = MMultiBandBandEditor::Installed();
  MMultiBandBandEditor::Installed() = [](MultiBandAdapter&) -> std::unique_ptr<MMultiBandBandEditor> {
    return std::make_unique<CountingBandEditor>();
  };
  Make();
  MMultiBandBandEditor::Installed() = saved;
  Start();
  for (const char* name : {"Band gain 1", "Band limit 1"}) {
    SCOPED_TRACE(name);
    const int32_t index = adapter->FindParameterByExactName(MString(name));
    ASSERT_GE(index, 0);
    int32_t local = 0;
    MAudioPlugin::AutomationAdapter* block = adapter->FindAutomationAdapter(index, local);
    ASSERT_NE(block, nullptr);
    // Setting the parameter only queues an update, one more than before.
    const int32_t pending = adapter->GetPendingUpdateCount();
    adapter->SetParameter(index, 0.3, false);
    EXPECT_EQ(adapter->GetPendingUpdateCount(), pending + 1);
    // What the update thread's delivery does on the GUI thread.
    CountingBandEditor::repaints = 0;
    // The count was zeroed just above, so a repaint counted now stems from this delivery. The
    // notification needs the pending events processed before the check.
    block->NotifyValueChanged();
    GetGlobalEventProcessor().ProcessPendingEvents();
    EXPECT_GE(CountingBandEditor::repaints, 1);
  }
}
