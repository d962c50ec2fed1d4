#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/MException.h"
#include "multiband/MMultiBandProcessor.h"
#include "plugin/AudioPluginTestSupport.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// Negates its input and counts its calls: shows whether a band's effect
// ran and whether its output or its input was used.
class NegatingEffect : public MAudioEffectPlugin {
 public:
  void Process(const MPluginProcessingInfo*, float* const* in, float* const* out, int32_t n) override {
    ++calls;
    for (int32_t c = 0; c < 2; ++c) {
      if (in[c] == nullptr || out[c] == nullptr) continue;
      for (int32_t i = 0; i < n; ++i) out[c][i] = -in[c][i];
    }
  }
  int32_t calls = 0;
};

// A stereo multiband path (one bus in, one out) with pass-through bands,
// prepared for blocks of up to `block` samples; host buffers of `capacity`.
struct Path {
  explicit Path(int32_t block = 512, int32_t capacity = 16384, int32_t channels = 2) : processor(bands) {
    bands.SetSampleRate(kRate);
    bands.OnGlobalChange(true);
    processor.Prepare(1, 1, channels, block);
    for (int32_t c = 0; c < channels; ++c) {
      in[c].assign(size_t(capacity), 0.0f);
      out[c].assign(size_t(capacity), 0.0f);
      inputs[c] = in[c].data();
      outputs[c] = out[c].data();
    }
  }
  void Layout(int32_t count, std::vector<double> hz, int32_t mode) {
    bands.bandCount = count;
    for (size_t i = 0; i < hz.size(); ++i) bands.limits[i].asFloat.value = std::log10(hz[i]);
    bands.crossoverMode = mode;
    bands.OnGlobalChange(true);
  }
  void Run(int32_t n) { processor.ProcessBlock(&info, inputs, outputs, n); }

  MMultiBandBands bands;
  MMultiBandProcessor processor;
  MPluginProcessingInfo info;
  std::vector<float> in[2], out[2];
  float* inputs[128] = {};
  float* outputs[128] = {};
};

std::complex<double> Response(const std::vector<float>& h, double f) {
  const double w = 2.0 * std::numbers::pi * f / kRate;
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < h.size(); ++n) sum += double(h[n]) * std::polar(1.0, -w * double(n));
  return sum;
}

double Decibels(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

std::unique_ptr<OndrelAudioEffectPlugin> PreparedFlanger(int32_t block) {
  auto flanger = std::make_unique<OndrelAudioEffectPlugin>();
  flanger->parameters[OndrelAudioEffectPlugin::Feedback].asFloat.value = 0.6;
  MPluginCallArgs args;
  args.SetValue(0, 2);
  args.SetPointer(1, &kRate);
  args.SetValue(2, block);
  flanger->Dispatch(MAudioEffectPlugin::CommandPrepare, args);
  return flanger;
}

void Sine(std::vector<float>& v, double hz, double amplitude = 0.5) {
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / kRate));
}

}  // namespace

TEST(MMultiBandProcessorTest, TheBandSumIsAllPassInEveryModeForTwoToSixBands) {
  const std::vector<double> hz = {200.0, 800.0, 2500.0, 6000.0, 12000.0};
  for (int32_t mode = 0; mode <= 5; ++mode) {
    for (int32_t count = 2; count <= 6; ++count) {
      Path path(16384);
      path.Layout(count, hz, mode);
      path.in[0][0] = 1.0f;
      path.Run(16384);
      double worst = 0.0;
      for (double f = 20.0; f <= 20000.0; f *= 1.12)
        worst = std::max(worst, std::fabs(Decibels(Response(path.out[0], f))));
      EXPECT_LT(worst, 0.01) << "mode " << mode << ", " << count << " bands";
    }
  }
}

TEST(MMultiBandProcessorTest, ALowBandMutedInATwoBandLinkwitzRileySplitIsSixDecibelsDownAtTheCrossover) {
  Path path(16384);
  path.Layout(2, {1000.0}, 1);
  path.bands.mute[0] = 1;
  path.in[0][0] = 1.0f;
  path.Run(16384);
  EXPECT_NEAR(Decibels(Response(path.out[0], 1000.0)), -6.02, 0.05);
  EXPECT_NEAR(Decibels(Response(path.out[0], 16000.0)), 0.0, 0.05);
  EXPECT_LT(Decibels(Response(path.out[0], 62.5)), -90.0);
}

TEST(MMultiBandProcessorTest, OneBandAtDryWetZeroPassesTheInputSampleForSample) {
  Path path(256);
  path.Layout(1, {}, 1);
  auto flanger = PreparedFlanger(256);
  path.processor.SetEffect(0, flanger.get());
  // Band gain and panorama do nothing while the dry/wet affects them.
  path.bands.gains[0].asFloat.value = 6.0;
  path.bands.pans[0].asFloat.value = 0.5;
  path.bands.OnGlobalChange(false);
  path.bands.dryWet.asFloat.value = 0.0;
  path.bands.dryWet.asFloat.previousValue = 0.0;
  path.processor.Prepare(1, 1, 2, 256);
  Sine(path.in[0], 440.0);
  Sine(path.in[1], 1234.5, 0.8);
  for (int32_t done = 0; done < 4096; done += 256) {
    float* in[128] = {path.in[0].data() + done, path.in[1].data() + done};
    float* out[128] = {path.out[0].data() + done, path.out[1].data() + done};
    path.processor.ProcessBlock(&path.info, in, out, 256);
  }
  for (int32_t c = 0; c < 2; ++c) {
    for (int32_t i = 0; i < 4096; ++i) ASSERT_EQ(path.out[c][size_t(i)], path.in[c][size_t(i)]) << c << ":" << i;
  }
}

TEST(MMultiBandProcessorTest, InputAndOutputGainRampLinearlyAcrossOneBlock) {
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output ? "output gain" : "input gain");
    Path path(64);
    path.Layout(1, {}, 1);
    std::fill(path.in[0].begin(), path.in[0].end(), 0.25f);
    const int32_t n = 64;
    // Audio has run: the change ramps from the gain it played.
    path.Run(n);
    (output ? path.bands.outputGain : path.bands.inputGain).asFloat.value = 6.0;
    path.Run(n);
    const float g0 = 1.0f;
    const float step = float((std::pow(10.0, 0.3) - 1.0) / n);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(path.out[0][size_t(i)], 0.25f * (g0 + float(i) * step)) << i;
    // The next block is constant at 10^0.3.
    path.Run(n);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(path.out[0][size_t(i)], 0.25f * float(std::pow(10.0, 0.3))) << i;
  }
}

TEST(MMultiBandProcessorTest, ThePanLawMovesOneChannelIntoTheOther) {
  struct Case {
    double pan;
    float left, right;
  };
  const Case cases[] = {{0.0, 0.5f, 0.25f}, {1.0, 0.0f, 0.75f}, {-1.0, 0.75f, 0.0f}, {0.5, 0.25f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    Path path(64);
    path.Layout(1, {}, 1);
    path.bands.pans[0].asFloat.value = c.pan;
    path.bands.OnGlobalChange(false);
    path.processor.Prepare(1, 1, 2, 64);  // no ramp from the old panorama
    std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
    std::fill(path.in[1].begin(), path.in[1].end(), 0.25f);
    path.Run(64);
    EXPECT_EQ(path.out[0][10], c.left);
    EXPECT_EQ(path.out[1][10], c.right);
  }
  // With other than two channels no panorama applies.
  Path mono(64, 16384, 1);
  mono.Layout(1, {}, 1);
  mono.bands.pans[0].asFloat.value = 1.0;
  mono.bands.OnGlobalChange(false);
  mono.processor.Prepare(1, 1, 1, 64);
  std::fill(mono.in[0].begin(), mono.in[0].end(), 0.5f);
  mono.Run(64);
  EXPECT_EQ(mono.out[0][10], 0.5f);
}

TEST(MMultiBandProcessorTest, ALoneBandsEffectReadsTheInputWithItsGainAndPanButNeverChangesIt) {
  struct Case {
    double gainDb, pan;
    bool rightMissing;
    float left, right;  // the effect's negated input
  };
  const float g = float(std::pow(10.0, 0.3));
  const Case cases[] = {{0.0, 0.0, false, -0.5f, -0.25f},
                        {6.0, 0.0, false, -0.5f * g, -0.25f * g},
                        {0.0, 0.5, false, -0.25f, -0.5f},
                        {0.0, 0.0, true, -0.5f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.gainDb << " dB, pan " << c.pan << (c.rightMissing ? ", no right" : ""));
    Path path(64);
    path.Layout(1, {}, 1);
    NegatingEffect effect;
    path.processor.SetEffect(0, &effect);
    path.bands.gains[0].asFloat.value = c.gainDb;
    path.bands.pans[0].asFloat.value = c.pan;
    path.bands.OnGlobalChange(false);
    path.processor.Prepare(1, 1, 2, 64);  // no ramps from the old values
    std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
    std::fill(path.in[1].begin(), path.in[1].end(), 0.25f);
    std::fill(path.out[1].begin(), path.out[1].end(), 9.0f);
    if (c.rightMissing) path.inputs[1] = nullptr;
    for (int32_t block = 0; block < 2; ++block) path.Run(64);
    EXPECT_EQ(effect.calls, 2);
    EXPECT_EQ(path.out[0][10], c.left);
    EXPECT_EQ(path.out[1][10], c.right);
    EXPECT_EQ(path.in[0][10], 0.5f);
    EXPECT_EQ(path.in[1][10], 0.25f);
  }
}

TEST(MMultiBandProcessorTest, MuteBypassAndTheFlagsThatForceDryWet) {
  NegatingEffect effects[2];
  struct Case {
    const char* what;
    int32_t bands;
    bool mute0, bypass0, dryWet0, dryWet100;
    double dryWet;
    float expected;  // for an input of 0.5 at DC, after the crossover settles
  };
  const Case cases[] = {
      {"one band, effect", 1, false, false, false, false, 1.0, -0.5f},
      {"one band muted is silent", 1, true, false, false, false, 1.0, 0.0f},
      {"one band bypassed passes its input", 1, false, true, false, false, 1.0, 0.5f},
      {"DryWet0 wins over the record", 1, false, false, true, false, 1.0, 0.5f},
      {"DryWet100 wins over the record", 1, false, false, false, true, 0.0, -0.5f},
      {"half wet", 1, false, false, false, false, 0.5, 0.0f},
      {"two bands, the low one muted: DC is gone", 2, true, false, false, false, 1.0, 0.0f},
      {"two bands, the low one bypassed: DC as it came", 2, false, true, false, false, 1.0, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path path(4096);
    path.Layout(c.bands, {1000.0}, 1);
    effects[0].calls = effects[1].calls = 0;
    path.processor.SetEffect(0, &effects[0]);
    path.processor.SetEffect(1, &effects[1]);
    path.bands.mute[0] = c.mute0 ? 1 : 0;
    path.bands.bypass[0] = c.bypass0 ? 1 : 0;
    path.bands.dryWet0 = c.dryWet0 ? 1 : 0;
    path.bands.dryWet100 = c.dryWet100 ? 1 : 0;
    path.bands.dryWet.asFloat.value = c.dryWet;
    path.bands.dryWet.asFloat.previousValue = c.dryWet;
    std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
    std::fill(path.in[1].begin(), path.in[1].end(), 0.5f);
    path.Run(4096);
    EXPECT_NEAR(path.out[0][4095], c.expected, 1e-4);
    EXPECT_NEAR(path.out[1][4095], c.expected, 1e-4);
    // A muted or bypassed band's effect still runs.
    EXPECT_EQ(effects[0].calls, 1);
  }
}

// A lone band at full wet otherwise passes its effect's output untouched;
// a dry/wet ramp and its meter still reach it.
TEST(MMultiBandProcessorTest, ALoneBandStillRampsItsDryWetAndFeedsItsMeter) {
  NegatingEffect effect;
  Path path(64);
  path.Layout(1, {}, 1);
  path.processor.SetEffect(0, &effect);
  MPeakMeterLevels band;
  path.processor.meters.items[MMultiBandMeterGroup::FirstBandMeter] = &band;
  std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
  // From wet to dry across the block: w = 1 - i / n mixes 0.5 dry with
  // -0.5 wet into i / n - 0.5 (once audio has run: a first block has
  // nothing to ramp from).
  path.Run(64);
  path.bands.dryWet.asFloat.previousValue = 1.0;
  path.bands.dryWet.asFloat.value = 0.0;
  path.Run(64);
  for (int32_t i = 0; i < 64; i += 9) EXPECT_NEAR(path.out[0][size_t(i)], float(i) / 64.0f - 0.5f, 1e-6) << i;
  path.bands.dryWet.asFloat.value = 1.0;
  path.bands.dryWet.asFloat.previousValue = 1.0;
  path.processor.meters.active = 1;
  path.Run(64);
  EXPECT_EQ(path.out[0][10], -0.5f);
  EXPECT_EQ(band.GetHeld(0), 0.5);
}

// A lone band heard as it is runs its effect on the host's buffers alone;
// whatever moves it off that, between two such blocks, reaches the next
// block, ramps included, and so does the way back.
TEST(MMultiBandProcessorTest, AChangeBetweenTwoPlainLoneBandBlocksReachesTheNextBlock) {
  constexpr int32_t n = 64;
  const float g = float(std::pow(10.0, 0.3));  // +6 dB
  using Change = void (*)(MMultiBandBands&, bool);
  struct Case {
    const char* what;
    Change change;  // on, or back off
    bool ramps;
    // For inputs of 0.5 and 0.25 through an effect that negates them, once
    // changed (-0.5 and -0.25 before).
    float left, right;
  };
  const Case cases[] = {
      {"input gain", [](MMultiBandBands& b, bool on) { b.inputGain.asFloat.value = on ? 6.0 : 0.0; }, true, -0.5f * g,
       -0.25f * g},
      {"output gain", [](MMultiBandBands& b, bool on) { b.outputGain.asFloat.value = on ? 6.0 : 0.0; }, true, -0.5f * g,
       -0.25f * g},
      // Half wet mixes the dry input with the negated one into 0.
      {"dry/wet", [](MMultiBandBands& b, bool on) { b.dryWet.asFloat.value = on ? 0.5 : 1.0; }, true, 0.0f, 0.0f},
      {"the dry/wet 0 switch", [](MMultiBandBands& b, bool on) { b.dryWet0 = on ? 1 : 0; }, false, 0.5f, 0.25f},
      {"band gain",
       [](MMultiBandBands& b, bool on) {
         b.gains[0].asFloat.value = on ? 6.0 : 0.0;
         b.OnBandParameterChanged();
       },
       true, -0.5f * g, -0.25f * g},
      // Half right: left (1 - p) * l, right r + p * l.
      {"band panorama",
       [](MMultiBandBands& b, bool on) {
         b.pans[0].asFloat.value = on ? 0.5 : 0.0;
         b.OnBandParameterChanged();
       },
       true, -0.25f, -0.5f},
      // A modulated record is heard at its modulated value; once no longer
      // modulated, at its own value again.
      {"modulated input gain",
       [](MMultiBandBands& b, bool on) {
         b.inputGain.asFloat.modulatedValue = 6.0;
         b.inputGain.flags.Assign(MPluginParameter::FlagModulated, on);
       },
       true, -0.5f * g, -0.25f * g},
      {"modulated dry/wet",
       [](MMultiBandBands& b, bool on) {
         b.dryWet.asFloat.modulatedValue = 0.5;
         b.dryWet.flags.Assign(MPluginParameter::FlagModulated, on);
       },
       true, 0.0f, 0.0f},
      {"bypass", [](MMultiBandBands& b, bool on) { b.bypass[0] = on ? 1 : 0; }, false, 0.5f, 0.25f},
      {"mute", [](MMultiBandBands& b, bool on) { b.mute[0] = on ? 1 : 0; }, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NegatingEffect effect;
    Path path(n);
    path.Layout(1, {}, 1);
    path.processor.SetEffect(0, &effect);
    std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
    std::fill(path.in[1].begin(), path.in[1].end(), 0.25f);
    // The last sample of a block from one output to another: a ramp has
    // gone 63/64 of the way.
    const auto run = [&](float fromLeft, float fromRight, float toLeft, float toRight) {
      path.Run(n);
      const float share = c.ramps ? 63.0f / 64.0f : 1.0f;
      EXPECT_NEAR(path.out[0][n - 1], fromLeft + share * (toLeft - fromLeft), 1e-6f);
      EXPECT_NEAR(path.out[1][n - 1], fromRight + share * (toRight - fromRight), 1e-6f);
    };
    run(-0.5f, -0.25f, -0.5f, -0.25f);
    run(-0.5f, -0.25f, -0.5f, -0.25f);
    c.change(path.bands, true);
    run(-0.5f, -0.25f, c.left, c.right);
    run(c.left, c.right, c.left, c.right);
    c.change(path.bands, false);
    run(c.left, c.right, -0.5f, -0.25f);
    run(-0.5f, -0.25f, -0.5f, -0.25f);
    EXPECT_EQ(effect.calls, 6);
  }
  // Meters switched on: the band's meter is fed from the next block on.
  NegatingEffect effect;
  Path path(n);
  path.Layout(1, {}, 1);
  path.processor.SetEffect(0, &effect);
  MPeakMeterLevels band;
  path.processor.meters.items[MMultiBandMeterGroup::FirstBandMeter] = &band;
  std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
  path.Run(n);
  path.processor.meters.active = 1;
  path.Run(n);
  EXPECT_EQ(band.GetHeld(0), 0.5);
  // A second band: its effect runs from the next block on.
  NegatingEffect second;
  path.processor.SetEffect(1, &second);
  path.processor.meters.active = 0;
  path.Run(n);
  path.Layout(2, {1000.0}, 1);
  path.Run(n);
  EXPECT_EQ(second.calls, 1);
}

// Negates its input, after throwing once when asked to.
class ThrowingEffect : public NegatingEffect {
 public:
  void Process(const MPluginProcessingInfo* info, float* const* in, float* const* out, int32_t n) override {
    const int32_t what = throwNext;
    throwNext = 0;
    if (what == 1) throw MException(MString("queues out of step"));
    if (what == 2) throw std::runtime_error("unexpected");
    NegatingEffect::Process(info, in, out, n);
  }
  int32_t throwNext = 0;  // 1: an MException, 2: anything else
};

// A band effect that throws: its block is delivered silent, only what is
// no MException is reported, and the next block is heard again, whether
// the lone band runs on the host's buffers or the bands are split.
TEST(MMultiBandProcessorTest, ABlockWhoseEffectThrowsIsSilentAndTheNextIsHeard) {
  constexpr int32_t n = 64;
  struct Case {
    int32_t bands;
    int32_t exception;
    size_t reports;
  };
  const Case cases[] = {{1, 1, 0}, {1, 2, 1}, {2, 1, 0}, {2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bands << " bands, exception " << c.exception);
    vellisant::test::ReportCollector reports;
    Path path(n);
    path.Layout(c.bands, {1000.0}, 1);
    ThrowingEffect effects[2];
    path.processor.SetEffect(0, &effects[0]);
    path.processor.SetEffect(1, &effects[1]);
    std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
    std::fill(path.in[1].begin(), path.in[1].end(), 0.5f);
    std::fill(path.out[0].begin(), path.out[0].end(), 9.0f);
    std::fill(path.out[1].begin(), path.out[1].end(), 9.0f);
    effects[0].throwNext = c.exception;
    path.Run(n);
    for (int32_t i = 0; i < n; i += 7) {
      ASSERT_EQ(path.out[0][size_t(i)], 0.0f) << i;
      ASSERT_EQ(path.out[1][size_t(i)], 0.0f) << i;
    }
    ASSERT_EQ(reports.Reports().size(), c.reports);
    if (c.reports > 0) {
      EXPECT_NE(reports.Reports()[0].find("MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessBlock"),
                std::string::npos);
    }
    // One band: the effect's negation. Two: the split sums back to DC once
    // the crossover settles, every band negated.
    for (int32_t block = 0; block < 60; ++block) path.Run(n);
    EXPECT_NEAR(path.out[0][n - 1], -0.5f, 1e-4);
    EXPECT_NEAR(path.out[1][n - 1], -0.5f, 1e-4);
  }
}

// Counts its recalculations and what each block found done.
class RecalculatingEffect : public NegatingEffect {
 public:
  void Recalculate() override { ++recalculations; }
  void Process(const MPluginProcessingInfo* info, float* const* in, float* const* out, int32_t n) override {
    seen.push_back(recalculations);
    NegatingEffect::Process(info, in, out, n);
  }
  int32_t recalculations = 0;
  std::vector<int32_t> seen;
};

// A recalculation raised between blocks runs once, before the next block
// of the band's effect, for a lone band as for split ones.
TEST(MMultiBandProcessorTest, ARaisedRecalculationRunsOnceBeforeTheNextBlock) {
  for (const int32_t bands : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << bands << " bands");
    Path path(64);
    path.Layout(bands, {200.0, 2000.0}, 1);
    RecalculatingEffect effect;
    path.processor.SetEffect(0, &effect);
    path.Run(64);
    effect.info.RaiseRecalculation();
    path.Run(64);
    path.Run(64);
    effect.info.RaiseRecalculation();
    path.Run(64);
    EXPECT_EQ(effect.seen, (std::vector<int32_t>{0, 1, 1, 2}));
  }
}

// Blocks of no samples leave the outputs as they are and run no effect, nor
// does any block before the first preparation; one longer than prepared
// runs in prepared pieces.
TEST(MMultiBandProcessorTest, BlockLengthsOutsideThePreparedRange) {
  struct Case {
    const char* what;
    bool prepared;
    int32_t n;
    int32_t calls;  // of the lone band's effect
    float out;      // for an input of 0.5, outputs at 9 before (unprepared: not read)
  };
  const Case cases[] = {{"no samples", true, 0, 0, 9.0f},
                        {"a negative count", true, -5, 0, 9.0f},
                        {"unprepared", false, 64, 0, 0.0f},
                        {"one sample more than prepared", true, 65, 2, -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MMultiBandBands bands;
    bands.bandCount = 1;
    bands.OnGlobalChange(true);
    MMultiBandProcessor processor(bands);
    NegatingEffect effect;
    processor.SetEffect(0, &effect);
    if (c.prepared) processor.Prepare(1, 1, 2, 64);
    std::vector<float> in(128, 0.5f), left(128, 9.0f), right(128, 9.0f);
    float* inputs[128] = {in.data(), in.data()};
    float* outputs[128] = {left.data(), right.data()};
    MPluginProcessingInfo info;
    processor.ProcessBlock(&info, inputs, outputs, c.n);
    EXPECT_EQ(effect.calls, c.calls);
    if (!c.prepared) continue;
    const int32_t last = std::max(c.n, 1) - 1;
    EXPECT_EQ(left[size_t(last)], c.out);
    EXPECT_EQ(right[size_t(last)], c.out);
    EXPECT_EQ(left[100], c.n > 100 ? c.out : 9.0f);
  }
}

TEST(MMultiBandProcessorTest, AnExpandedBandGetsTheWholeInput) {
  Path path(4096);
  path.Layout(3, {200.0, 2000.0}, 1);
  path.bands.expandedBand = 1;
  path.bands.mute[0] = 1;
  path.bands.mute[2] = 1;
  Sine(path.in[0], 60.0);
  path.Run(4096);
  // 60 Hz is far below band 1, yet it comes through unsplit.
  for (int32_t i = 0; i < 4096; i += 97) ASSERT_EQ(path.out[0][size_t(i)], path.in[0][size_t(i)]);
}

TEST(MMultiBandProcessorTest, TheMetersGetTheInputTheOutputAndEachBandsResult) {
  Path path(256);
  path.Layout(2, {1000.0}, 1);
  MPeakMeterLevels input, output, low, high;
  auto& group = path.processor.meters;
  group.items[MMultiBandMeterGroup::InputMeter] = &input;
  group.items[MMultiBandMeterGroup::OutputMeter] = &output;
  group.items[MMultiBandMeterGroup::FirstBandMeter] = &low;
  group.items[MMultiBandMeterGroup::FirstBandMeter + 1] = &high;
  path.bands.mute[1] = 1;
  std::fill(path.in[0].begin(), path.in[0].end(), 0.5f);
  std::fill(path.in[1].begin(), path.in[1].end(), -0.75f);
  // Inactive: nothing is fed.
  path.processor.FeedMeter(MMultiBandMeterGroup::InputMeter, path.inputs, 256);
  path.Run(256);
  EXPECT_EQ(input.GetHeld(0), 0.0);
  EXPECT_EQ(low.GetHeld(0), 0.0);

  group.active = 1;
  path.processor.FeedMeter(MMultiBandMeterGroup::InputMeter, path.inputs, 256);
  path.Run(256);
  path.processor.FeedMeter(MMultiBandMeterGroup::OutputMeter, path.outputs, 256);
  EXPECT_EQ(input.GetHeld(0), 0.5);
  EXPECT_EQ(input.GetHeld(1), 0.75);
  EXPECT_GT(low.GetHeld(1), 0.7);
  EXPECT_EQ(high.GetHeld(0), 0.0);  // muted: fed silence
  EXPECT_NEAR(output.GetHeld(1), low.GetHeld(1), 1e-6);

  // The channel window: the meters' channel 0 is bus 0's channel 1.
  MPeakMeterLevels shifted;
  group.items[MMultiBandMeterGroup::InputMeter] = &shifted;
  group.firstChannel = 1;
  path.processor.FeedMeter(MMultiBandMeterGroup::InputMeter, path.inputs, 256);
  EXPECT_EQ(shifted.GetHeld(0), 0.75);
  EXPECT_EQ(shifted.GetHeld(1), 0.0);
}

TEST(MMultiBandProcessorTest, ABypassedChannelRunsThroughTheAllPassChain) {
  Path path(4096);
  path.Layout(1, {}, 2);
  std::vector<float> buffer(4096, 0.0f);
  buffer[0] = 1.0f;
  path.processor.ProcessBypassed(buffer.data(), 4096, 0);
  EXPECT_EQ(buffer[0], 1.0f);  // one band: untouched
  EXPECT_EQ(buffer[1], 0.0f);

  path.Layout(3, {200.0, 2000.0}, 2);
  path.in[0][0] = 1.0f;
  path.Run(4096);
  path.processor.ProcessBypassed(buffer.data(), 4096, 0);
  for (int32_t i = 0; i < 4096; ++i) ASSERT_NEAR(buffer[size_t(i)], path.out[0][size_t(i)], 1e-5) << i;
}

TEST(MMultiBandProcessorTest, APreparationSilencesTheCrossoverMemoriesThatRan) {
  const auto impulse = [](Path& p) {
    for (std::vector<float>& channel : p.in) std::fill(channel.begin(), channel.end(), 0.0f);
    p.in[0][0] = p.in[1][0] = 1.0f;
  };
  // What a new path gives for an impulse through three bands, and through
  // the bypass path.
  Path fresh(1024);
  fresh.Layout(3, {200.0, 2000.0}, 2);
  impulse(fresh);
  fresh.Run(1024);
  std::vector<float> bypassed(1024, 0.0f);
  bypassed[0] = 1.0f;
  fresh.processor.ProcessBypassed(bypassed.data(), 1024, 0);

  Path path(1024);
  path.Layout(3, {200.0, 2000.0}, 2);
  for (int32_t round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Sound in the memories of both paths; round 2 prepares twice in a row.
    for (std::vector<float>& channel : path.in) std::fill(channel.begin(), channel.end(), 0.25f);
    path.Run(1024);
    std::vector<float> buffer(1024, 0.5f);
    path.processor.ProcessBypassed(buffer.data(), 1024, 0);
    path.processor.Prepare(1, 1, 2, 1024);
    if (round == 2) path.processor.Prepare(1, 1, 2, 1024);
    impulse(path);
    path.Run(1024);
    EXPECT_EQ(path.out[0], fresh.out[0]);
    EXPECT_EQ(path.out[1], fresh.out[1]);
    // And the bypass path, twice: the second time only it ran since.
    for (int32_t k = 0; k < 2; ++k) {
      path.processor.Prepare(1, 1, 2, 1024);
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      buffer[0] = 1.0f;
      path.processor.ProcessBypassed(buffer.data(), 1024, 0);
      EXPECT_EQ(buffer, bypassed) << k;
    }
  }
}

// Notes which channels of the first bus its last block was handed.
class SlotRecordingEffect : public MAudioEffectPlugin {
 public:
  void Process(const MPluginProcessingInfo*, float* const* in, float* const* out, int32_t) override {
    for (int32_t c = 0; c < 8; ++c) {
      inputs[c] = in[c] != nullptr;
      outputs[c] = out[c] != nullptr;
    }
  }
  bool inputs[8] = {};
  bool outputs[8] = {};
};

TEST(MMultiBandProcessorTest, ABandIsHandedOnlyTheChannelsOfTheLatestPreparation) {
  Path path(64);
  path.Layout(1, {}, 1);
  SlotRecordingEffect effect;
  path.processor.SetEffect(0, &effect);
  path.Run(64);
  EXPECT_TRUE(effect.inputs[1] && effect.outputs[1]);
  path.processor.Prepare(1, 1, 1, 64);
  path.Run(64);
  EXPECT_TRUE(effect.inputs[0] && effect.outputs[0]);
  EXPECT_FALSE(effect.inputs[1]);
  EXPECT_FALSE(effect.outputs[1]);
  // No input bus: the effect reads none.
  path.processor.Prepare(0, 1, 2, 64);
  path.Run(64);
  EXPECT_FALSE(effect.inputs[0]);
  EXPECT_TRUE(effect.outputs[0] && effect.outputs[1]);
}

TEST(MMultiBandProcessorTest, BlocksAfterPreparationAllocateNothing) {
  for (const bool linear : {false, true}) {
    SCOPED_TRACE(linear ? "linear phase" : "IIR");
    Path path(512, 4096);
    std::unique_ptr<OndrelAudioEffectPlugin> flangers[6];
    for (int32_t b = 0; b < 6; ++b) {
      flangers[b] = PreparedFlanger(512);
      path.processor.SetEffect(b, flangers[b].get());
    }
    path.bands.linearPhaseCrossover = linear ? 1 : 0;
    path.Layout(6, {100.0, 300.0, 1000.0, 3000.0, 8000.0}, 3);
    path.processor.Prepare(1, 1, 2, 512);
    Sine(path.in[0], 440.0);
    Sine(path.in[1], 880.0);
    MPeakMeterLevels meters[10];
    for (int32_t m = 0; m < 10; ++m) path.processor.meters.items[m] = &meters[m];
    path.processor.meters.active = 1;
    vellisant::test::AllocationCounter counter;
    for (int32_t n : {1, 64, 512, 37, 1500, 512}) {
      // A band limit and a gain moving between blocks, as a modulator does.
      path.bands.limits[2].asFloat.value = std::log10(900.0 + n);
      path.bands.gains[3].asFloat.value = n % 7;
      path.bands.OnBandParameterChanged();
      path.bands.inputGain.asFloat.value = n % 5;
      path.bands.dryWet.asFloat.value = (n % 3) / 3.0;
      path.Run(n);
    }
    EXPECT_EQ(counter.Allocations(), 0);
    for (int32_t i = 0; i < 1500; ++i) ASSERT_TRUE(std::isfinite(path.out[0][size_t(i)])) << i;
  }
}

TEST(MMultiBandProcessorTest, ABlockLongerThanPreparedRunsInPreparedPieces) {
  Path path(64, 1000);
  path.Layout(3, {200.0, 2000.0}, 1);
  Path whole(1000, 1000);
  whole.Layout(3, {200.0, 2000.0}, 1);
  Sine(path.in[0], 300.0);
  Sine(whole.in[0], 300.0);
  path.Run(1000);
  whole.Run(1000);
  for (int32_t i = 0; i < 1000; ++i) ASSERT_NEAR(path.out[0][size_t(i)], whole.out[0][size_t(i)], 1e-6) << i;
}

TEST(MMultiBandProcessorTest, AnImpulseThroughTheLinearPhaseSplitReturnsWholeAfter3072Samples) {
  for (const int32_t block : {1, 512, 8192}) {
    SCOPED_TRACE(block);
    Path path(block, 16384);
    path.bands.linearPhaseCrossover = 1;
    path.Layout(2, {1000.0}, 1);
    path.processor.Prepare(1, 1, 2, block);
    path.in[0][0] = 1.0f;
    for (int32_t done = 0; done < 16384; done += block) {
      float* in[128] = {path.inputs[0] + done, path.inputs[1] + done};
      float* out[128] = {path.outputs[0] + done, path.outputs[1] + done};
      path.processor.ProcessBlock(&path.info, in, out, block);
    }
    for (int32_t n = 0; n < 16384; ++n) {
      const float y = path.out[0][size_t(n)];
      if (n == 3072) {
        ASSERT_NEAR(y, 1.0f, 1e-4f);
      } else {
        ASSERT_LT(std::fabs(y), 1e-4f) << n;
      }
      // Both bands are outer bands: nothing before the pre-roll and their delay.
      if (n < 2560) {
        ASSERT_EQ(y, 0.0f) << n;
      }
    }
  }
}

// Every band's effect bypassed, the output is the sum of the bands: a
// linear-phase split must give back the input, delayed, at any spacing of
// its limits, also where neighbouring transitions overlap.
TEST(MMultiBandProcessorTest, BypassedLinearPhaseBandsSumFlatForAnySpacingOfTheLimits) {
  struct Case {
    std::string what;
    std::vector<double> hz;
  };
  std::vector<Case> cases;
  for (int32_t count = 2; count <= 6; ++count) {
    Case c{"defaults, " + std::to_string(count) + " bands", {}};
    for (int32_t i = 0; i < count - 1; ++i) c.hz.push_back(MMultiBandBands::DefaultCrossoverFrequency(count, i));
    cases.push_back(c);
  }
  cases.push_back({"octaves", {250.0, 500.0, 1000.0, 2000.0, 4000.0}});
  cases.push_back({"low octaves", {25.0, 50.0, 100.0, 200.0, 400.0}});
  std::vector<double> thirds;
  for (int32_t k = 0; k < 5; ++k) thirds.push_back(1000.0 * std::pow(2.0, k / 3.0));
  cases.push_back({"third octaves", thirds});
  cases.push_back({"equal neighbours", {300.0, 1000.0, 1000.0, 1000.0, 5000.0}});
  NegatingEffect effects[6];
  for (const bool fixedQ : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + (fixedQ ? ", fixed Q" : ""));
      // The response ends 1024 samples after its centre at 3072.
      Path path(8192, 8192);
      path.bands.linearPhaseCrossover = 1;
      path.bands.linearPhaseCrossoverFixedQ = fixedQ ? 1 : 0;
      const int32_t count = int32_t(c.hz.size()) + 1;
      for (int32_t b = 0; b < count; ++b) {
        path.processor.SetEffect(b, &effects[b]);
        path.bands.bypass[b] = 1;
      }
      path.Layout(count, c.hz, 1);
      path.in[0][0] = 1.0f;
      path.Run(8192);
      double worst = 0.0, at = 0.0;
      for (double f = 20.0; f <= 20000.0; f *= 1.03) {
        const double db = std::fabs(Decibels(Response(path.out[0], f)));
        if (db > worst) {
          worst = db;
          at = f;
        }
      }
      EXPECT_LT(worst, 0.01) << "at " << at << " Hz";
    }
  }
}

TEST(MMultiBandProcessorTest, TheLinearPhaseMiddleBandIsSilentForTheFirst2048Samples) {
  Path path(512, 8192);
  path.bands.linearPhaseCrossover = 1;
  path.Layout(3, {300.0, 3000.0}, 1);
  for (int32_t i = 0; i < 8192; ++i) path.in[0][size_t(i)] = float(std::sin(0.07 * i) + 0.3 * std::sin(0.9 * i));
  struct Case {
    int32_t audible;
    int32_t silent;
  };
  for (const Case c : {Case{1, 2048}, Case{0, 2560}, Case{2, 2560}}) {
    SCOPED_TRACE(c.audible);
    for (int32_t b = 0; b < 3; ++b) path.bands.mute[b] = b == c.audible ? 0 : 1;
    path.processor.Prepare(1, 1, 2, 512);
    for (int32_t done = 0; done < 8192; done += 512) {
      float* in[128] = {path.inputs[0] + done, path.inputs[1] + done};
      float* out[128] = {path.outputs[0] + done, path.outputs[1] + done};
      path.processor.ProcessBlock(&path.info, in, out, 512);
    }
    for (int32_t n = 0; n < c.silent; ++n) ASSERT_EQ(path.out[0][size_t(n)], 0.0f) << n;
    double later = 0.0;
    for (int32_t n = c.silent; n < 8192; ++n) later = std::max(later, double(std::fabs(path.out[0][size_t(n)])));
    EXPECT_GT(later, 1e-3);
  }
}

TEST(MMultiBandProcessorTest, ALimitMovedWhileLinearPhaseIsRedesignedOffTheAudioThread) {
  // A 3 kHz tone through the low band of a split at 1 kHz is stopped; once
  // the split moves to 12 kHz and is redesigned it passes.
  Path path(512, 512);
  path.bands.linearPhaseCrossover = 1;
  path.Layout(2, {1000.0}, 1);
  path.bands.mute[1] = 1;
  int64_t t = 0;
  auto level = [&](int32_t blocks) {
    double peak = 0.0;
    for (int32_t k = 0; k < blocks; ++k) {
      for (int32_t i = 0; i < 512; ++i, ++t)
        path.in[0][size_t(i)] = float(0.5 * std::sin(2.0 * std::numbers::pi * 3000.0 * double(t) / kRate));
      path.Run(512);
      if (k >= blocks - 4)
        for (float y : path.out[0]) peak = std::max(peak, double(std::fabs(y)));
    }
    return peak;
  };
  EXPECT_LT(level(16), 0.01);
  path.bands.limits[0].asFloat.value = std::log10(12000.0);
  path.bands.OnBandParameterChanged();
  // The audio thread only asks for the design; the old kernels stay.
  EXPECT_LT(level(16), 0.01);
  EXPECT_TRUE(path.bands.LinearPhaseRedesignPending());
  EXPECT_TRUE(path.bands.ServiceLinearPhaseRedesign());
  EXPECT_FALSE(path.bands.ServiceLinearPhaseRedesign());
  EXPECT_GT(level(16), 0.45);
}

// The linear-phase states are made by the first switch to that crossover,
// not by every preparation: the plug-in on the IIR crossover never holds
// them, and switching over later sounds exactly as starting with it.
TEST(MMultiBandProcessorTest, LinearPhaseStatesAreMadeWhenItIsFirstSwitchedOn) {
  Path later(512, 4096);
  later.Layout(3, {300.0, 3000.0}, 1);
  EXPECT_FALSE(later.processor.LinearPhasePrepared());
  later.processor.Prepare(1, 1, 2, 512);
  EXPECT_FALSE(later.processor.LinearPhasePrepared());
  later.bands.linearPhaseCrossover = 1;
  later.bands.OnGlobalChange(true);
  EXPECT_TRUE(later.processor.LinearPhasePrepared());

  Path from(512, 4096);
  from.bands.linearPhaseCrossover = 1;
  from.Layout(3, {300.0, 3000.0}, 1);
  from.processor.Prepare(1, 1, 2, 512);
  ASSERT_TRUE(from.processor.LinearPhasePrepared());

  for (Path* path : {&later, &from}) {
    Sine(path->in[0], 440.0);
    Sine(path->in[1], 5000.0);
  }
  vellisant::test::AllocationCounter counter;
  for (int32_t done = 0; done < 4096; done += 512) {
    for (Path* path : {&later, &from}) {
      float* in[128] = {path->inputs[0] + done, path->inputs[1] + done};
      float* out[128] = {path->outputs[0] + done, path->outputs[1] + done};
      path->processor.ProcessBlock(&path->info, in, out, 512);
    }
  }
  EXPECT_EQ(counter.Allocations(), 0);
  double peak = 0.0;
  for (int32_t c = 0; c < 2; ++c) {
    for (int32_t i = 0; i < 4096; ++i) {
      ASSERT_EQ(later.out[c][size_t(i)], from.out[c][size_t(i)]) << c << " " << i;
      peak = std::max(peak, double(std::fabs(later.out[c][size_t(i)])));
    }
  }
  EXPECT_GT(peak, 0.1);

  // Back on IIR, the made states stay and every preparation silences them.
  later.bands.linearPhaseCrossover = 0;
  later.bands.OnGlobalChange(true);
  later.processor.Prepare(1, 1, 2, 1024);
  EXPECT_TRUE(later.processor.LinearPhasePrepared());
}

// A block whose ramps step one band: that band's effect runs through the
// sub-blocks, with a step between each two and the musical position moved
// on, while the other band's effect runs once over the whole block; the
// output is what the two effects make of the split.
TEST(MMultiBandProcessorTest, ARampingBandAloneRunsThroughTheSubBlocks) {
  class RecordingEffect : public NegatingEffect {
   public:
    void Process(const MPluginProcessingInfo* info, float* const* in, float* const* out, int32_t n) override {
      NegatingEffect::Process(info, in, out, n);
      lengths.push_back(n);
      positions.push_back(info != nullptr ? info->position : -2.0);
    }
    std::vector<int32_t> lengths;
    std::vector<double> positions;
  };
  constexpr int32_t n = 1024;
  Path path(n);
  path.Layout(2, {1000.0}, 1);
  RecordingEffect low, high;
  path.processor.SetEffect(0, &low);
  path.processor.SetEffect(1, &high);
  path.info.position = 4.0;
  Sine(path.in[0], 300.0);
  Sine(path.in[1], 5000.0);
  path.Run(n);  // audio has run
  low.lengths.clear();
  low.positions.clear();
  high.lengths.clear();
  high.positions.clear();

  struct Steps {
    std::vector<std::pair<int32_t, int32_t>> taken;  // band, samples
    std::vector<size_t> before;                      // the high band's calls at each step
    RecordingEffect* high;
  } record{{}, {}, &high};
  MMultiBandProcessor::RampSteps steps;
  steps.context = &record;
  steps.ramps = [](void*, int32_t band) { return band == 1; };
  steps.step = [](void* context, int32_t band, int32_t samples) {
    auto& r = *static_cast<Steps*>(context);
    r.taken.emplace_back(band, samples);
    r.before.push_back(r.high->lengths.size());
  };
  steps.sub = 256;
  steps.beatsPerSample = 0.001;
  path.processor.SetRampSteps(&steps);
  path.Run(n);
  path.processor.SetRampSteps(nullptr);

  EXPECT_EQ(low.lengths, std::vector<int32_t>{n});
  EXPECT_EQ(low.positions, std::vector<double>{4.0});
  EXPECT_EQ(high.lengths, (std::vector<int32_t>{256, 256, 256, 256}));
  ASSERT_EQ(high.positions.size(), 4u);
  for (size_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(high.positions[k], 4.0 + 0.256 * double(k)) << k;
  EXPECT_EQ(record.taken, (std::vector<std::pair<int32_t, int32_t>>{{1, 256}, {1, 256}, {1, 256}}));
  EXPECT_EQ(record.before, (std::vector<size_t>{1, 2, 3}));

  // Both bands negated and summed: the negated input, as without the steps.
  Path plain(n);
  plain.Layout(2, {1000.0}, 1);
  NegatingEffect a, b;
  plain.processor.SetEffect(0, &a);
  plain.processor.SetEffect(1, &b);
  Sine(plain.in[0], 300.0);
  Sine(plain.in[1], 5000.0);
  plain.Run(n);
  plain.Run(n);
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(path.out[c][size_t(i)], plain.out[c][size_t(i)]) << c << ":" << i;
}
