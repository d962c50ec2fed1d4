#include "effect/FlangerTestSupport.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/MException.h"
#include "modulation/MSignalGeneratorShape.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using vellisant::test::FlangerHarness;
using P = OndrelAudioEffectPlugin;
using R = MPluginParameter;

class FlangerParametersTest : public vellisant::test::TempHome {};
class FlangerRecalculationTest : public vellisant::test::TempHome {};
class FlangerProcessingTest : public vellisant::test::TempHome {};
class FlangerStateTest : public vellisant::test::TempHome {};

std::vector<float> Noise(size_t n, uint32_t seed = 1) {
  std::vector<float> v(n);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>((seed >> 8) / 8388608.0 - 1.0) * 0.8f;
  }
  return v;
}

MString Display(MPluginParameter& record) {
  MString out;
  record.converter(out, record, MString());
  return out;
}
void Type(MPluginParameter& record, const char* text) {
  MString out;
  record.converter(out, record, MString(text));
}

// True while no line or filter state of channel c holds a value that is not
// finite; the states the lanes hold are given back first.
bool ChannelStateFinite(OndrelAudioEffectPlugin& plugin, int c) {
  plugin.ReleaseHeld();
  const OndrelAudioEffectPlugin& f = plugin;
  for (const MAudioFilters::Delay<float>* line :
       {static_cast<const MAudioFilters::Delay<float>*>(&f.modulatedLines[c]), &f.preDelayLines[c], &f.dryLines[c]})
    for (int i = 0; i < line->GetQueued(); ++i)
      if (!std::isfinite(line->GetData()[i])) return false;
  for (const IIRStateSet* states : {&f.lowPassStates[c], &f.highPassStates[c]})
    for (double w : states->words)
      if (!std::isfinite(w)) return false;
  return true;
}

// --- records and converters -----------------------------------------------------------

TEST_F(FlangerParametersTest, RecordsAsDeclared) {
  FlangerHarness f;
  const uint32_t d = R::kDefaultFlags;
  const struct {
    const char* name;
    const char* key;
    int32_t type;
    uint32_t flags;
  } rows[] = {
      {"Main parameters", "", R::TypeGroup, d & ~(R::kBesidePreviousFlags | R::FlagFramed)},
      {"Mode", "Mode", R::TypeEnum, d | R::FlagBoldLabel},
      {"Depth", "Depth", R::TypeFloat, (d | R::FlagBoldLabel) & ~R::FlagRecalculateOnChange},
      {"Range", "Range2", R::TypeFloat, d | R::FlagBoldLabel},
      {"Rate", "rate", R::TypeFloat, d},
      {"Feedback", "Feedback", R::TypeFloat, (d | R::FlagBoldLabel) & ~R::FlagRecalculateOnChange},
      {"Phase difference", "phasediff", R::TypeFloat, (d | R::FlagInterpolated) & ~R::FlagRecalculateOnChange},
      {"Advanced parameters", "", R::TypeGroup, (d | R::kBesidePreviousFlags) & ~R::FlagFramed},
      {"Delay", "Delay", R::TypeFloat, d | R::FlagInterpolated},
      {"Min frequency", "MinFreq", R::TypeFloat, (d | R::FlagInterpolated) & ~R::FlagRandomizable},
      {"Max frequency", "MaxFreq", R::TypeFloat, (d | R::FlagInterpolated) & ~R::FlagRandomizable},
      {"Jet", "TremoloDepth", R::TypeFloat, d & ~R::FlagRecalculateOnChange},
      {"Jet phase", "TremoloPhase", R::TypeFloat, d & ~R::FlagRecalculateOnChange},
      {"Saturation", "Saturation", R::TypeFloat, d},
      {"Synchronization", "sync", R::TypeGroup, 0},
      {"Length", "synclength__", R::TypeEnum, 0},
      {"Type", "synctype", R::TypeEnum, 0},
      {"Phase", "syncphase", R::TypeFloat, 0},
  };
  ASSERT_EQ(f->info.parameterCount, 18);
  ASSERT_EQ(f->info.parameters, f->parameters);
  for (int i = 0; i < 18; ++i) {
    const MPluginParameter& r = f->parameters[i];
    EXPECT_EQ(r.name, MString(rows[i].name)) << i;
    EXPECT_EQ(r.key, MString(rows[i].key)) << i;
    EXPECT_EQ(r.type, rows[i].type) << i;
    if (i < 14) {
      EXPECT_EQ(r.flags.Load(), rows[i].flags) << i;
    }
  }
  const struct {
    int index;
    double minimum, maximum, value;
  } ranges[] = {{P::Depth, -2, 2, 1},
                {P::Range, 0, 0.01, 0.0008},
                {P::Rate, -2, 1.3010299956639813, -0.6989700043360187},
                {P::Feedback, -1, 1, 0},
                {P::PhaseDifference, -1, 1, 0},
                {P::Delay, 0, 0.02, 0},
                {P::MinFrequency, 1.3010299956639813, 4.301029995663981, 1.6020599913279625},
                {P::MaxFrequency, 1.3010299956639813, 4.301029995663981, 4.301029995663981},
                {P::Jet, -1, 1, 0},
                {P::JetPhase, 0, 1, 0},
                {P::Saturation, 0, 1, 0},
                {P::SyncPhase, 0, 1, 0.25}};
  for (const auto& r : ranges) {
    const MPluginParameter& record = f->parameters[r.index];
    EXPECT_DOUBLE_EQ(record.asFloat.minimum, r.minimum) << r.index;
    EXPECT_DOUBLE_EQ(record.asFloat.maximum, r.maximum) << r.index;
    EXPECT_DOUBLE_EQ(record.asFloat.value, r.value) << r.index;
    EXPECT_DOUBLE_EQ(record.asFloat.defaultValue, r.value) << r.index;
    EXPECT_DOUBLE_EQ(record.asFloat.previousValue, r.value) << r.index;
  }
  EXPECT_EQ(f->parameters[P::Range].scale, R::ScaleSquare);
  EXPECT_EQ(f->parameters[P::Mode].asEnum.count, 3);
  EXPECT_EQ(f->parameters[P::Mode].GetEnumName(2), MString("Tape 2"));
  EXPECT_EQ(f->parameters[P::SyncLength].asEnum.index.Load(), 9);
  EXPECT_EQ(f->parameters[P::Delay].modeColumns[0], 0);
  EXPECT_EQ(f->parameters[P::Saturation].modeShift[1], -4);
  EXPECT_EQ(f->parameters[P::Jet].help,
            MString("<name>Jet</name> defines how powerful additional tremolo effect is. It affects which part of the "
                    "flaging signal is passed."));
  EXPECT_TRUE(f->parameters[P::MainGroup].help.IsEmpty());

  ASSERT_EQ(f->info.specialParameterCount, 1);
  const MPluginSpecialParameter& shape = f->specialParameters[0];
  EXPECT_EQ(shape.name, MString("Shape"));
  EXPECT_EQ(shape.type, MPluginSpecialParameter::TypeSignalGenerator);
  EXPECT_EQ(shape.editorSlot, &f->shapeEditor);
  EXPECT_EQ(f->shapeEditor, nullptr);
  EXPECT_TRUE(f->info.infoFlags.Has(MPluginInfo::InfoFlagNoScroll));
  EXPECT_TRUE(f->info.infoFlags.Has(MPluginInfo::InfoFlagModulation6));
  EXPECT_EQ(f->info.midiProcessor, &f->midiReset);
  EXPECT_EQ(f->midiReset.owner, static_cast<void*>(f.plugin));
}

TEST_F(FlangerParametersTest, ConverterTexts) {
  FlangerHarness f;
  MPluginParameter& depth = f->parameters[P::Depth];
  const struct {
    double value;
    const char* text;
  } mixes[] = {{1.0, "100% wet, 100% dry"}, {1.5, "100% wet, 50% dry"},  {-0.5, "-50% wet, 100% dry"},
               {2.0, "100% wet, 0% dry"},   {-2.0, "-100% wet, 0% dry"}, {0.125, "13% wet, 100% dry"}};
  for (const auto& m : mixes) {
    depth.asFloat.value = m.value;
    EXPECT_EQ(Display(depth), MString(m.text)) << m.value;
    // Each shown text reads back as the depth it shows.
    depth.asFloat.value = 0.0;
    Type(depth, m.text);
    EXPECT_NEAR(depth.asFloat.value, m.value, 0.0051) << m.text;  // whole percents
    EXPECT_EQ(Display(depth), MString(m.text));
  }
  Type(depth, "50");
  EXPECT_DOUBLE_EQ(depth.asFloat.value, 0.5);

  MPluginParameter& minimum = f->parameters[P::MinFrequency];
  const double before = minimum.asFloat.value;
  Type(minimum, "0");
  Type(minimum, "-5");
  EXPECT_EQ(minimum.asFloat.value, before);
  Type(minimum, "440");
  EXPECT_DOUBLE_EQ(minimum.asFloat.value, std::log10(440.0));
  EXPECT_EQ(Display(minimum), MString("440 Hz"));
  minimum.asFloat.value = std::log10(15000.0);
  EXPECT_EQ(Display(minimum), MString("15.0 kHz"));
  minimum.asFloat.value = 0.0;
  Type(minimum, "15.0 kHz");
  EXPECT_DOUBLE_EQ(minimum.asFloat.value, std::log10(15000.0));

  MPluginParameter& phase = f->parameters[P::PhaseDifference];
  Type(phase, "90");
  EXPECT_DOUBLE_EQ(phase.asFloat.value, 0.25);
  // The shown percent is finer than the whole degrees: 44 degrees and
  // 12.2 % leave 0.1215 to 0.1225, whose middle reads back as the text.
  Type(phase, "44\u00B0 (12.2%)");
  EXPECT_NEAR(phase.asFloat.value, 0.122, 1e-12);
  EXPECT_EQ(Display(phase), MString(u"44\u00B0 (12.2%)"));
  MPluginParameter& range = f->parameters[P::Range];
  Type(range, "1.6");
  EXPECT_DOUBLE_EQ(range.asFloat.value, 0.0016);
  EXPECT_EQ(Display(range), MString("1.6 ms"));
  MPluginParameter& feedback = f->parameters[P::Feedback];
  Type(feedback, "-25");
  EXPECT_DOUBLE_EQ(feedback.asFloat.value, -0.25);
  EXPECT_EQ(Display(feedback), MString("-25.0%"));

  // Texts that read as no finite number leave every record's value.
  for (int index : {P::Depth, P::Range, P::Feedback, P::PhaseDifference, P::MaxFrequency}) {
    MPluginParameter& record = f->parameters[index];
    const double kept = record.asFloat.value;
    for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
      Type(record, text);
      EXPECT_EQ(record.asFloat.value, kept) << index << " " << text;
    }
  }
}

TEST_F(FlangerParametersTest, EntryFunctionCreatesAttachesAndReturnsObjects) {
  int calls = 0;
  struct Host {
    int* calls;
  } host{&calls};
  MPluginCallArgs attach;
  attach.SetPointer(0, &host);
  attach.SetFunction(
      1, +[](void* h, int32_t, MPluginCallArgs&) -> int64_t {
        ++*static_cast<Host*>(h)->calls;
        return 0;
      });
  const int64_t created = OndrelAudioEffectPluginInterface(nullptr, MPlugin::CommandAttachHost, attach);
  auto* plugin = ResultToPointer<OndrelAudioEffectPlugin>(created);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->host, &host);
  MPluginCallArgs args;
  EXPECT_EQ(OndrelAudioEffectPluginInterface(plugin, MPlugin::CommandGetObject, args), created);
  EXPECT_EQ(ResultToPointer<MPluginInfo>(OndrelAudioEffectPluginInterface(plugin, MPlugin::CommandGetInfo, args)),
            &plugin->info);
  EXPECT_EQ(OndrelAudioEffectPluginInterface(plugin, MAudioEffectPlugin::CommandGetLatency, args), 0);
  EXPECT_EQ(OndrelAudioEffectPluginInterface(plugin, MAudioEffectPlugin::CommandGetTailSize, args), -1);
  EXPECT_EQ(OndrelAudioEffectPluginInterface(plugin, MPlugin::CommandDestroy, args), 0);
}

// --- recalculation --------------------------------------------------------------------------

TEST_F(FlangerRecalculationTest, SweepLinesAndDelays) {
  FlangerHarness f;
  f->Recalculate();  // before Prepare: nothing
  EXPECT_EQ(f->modulatedLines[0].GetQueued(), 0);
  EXPECT_EQ(f->targetRangeSamples, 0.0);

  ASSERT_EQ(f.Prepare(2, 48000.0), 0);
  EXPECT_DOUBLE_EQ(f->maxRangeSamples, 480.0);
  EXPECT_DOUBLE_EQ(f->targetRangeSamples, 38.4);
  EXPECT_DOUBLE_EQ(f->rangeSamples, 38.4);
  EXPECT_EQ(f->rangeStep, 0.0);
  EXPECT_EQ(f->modulatedLines[1].GetQueued(), 967);
  EXPECT_EQ(f->modulatedLines[1].sweepMargin, 481.0);
  EXPECT_EQ(f->modulatedLines[1].readWindow, 5);
  EXPECT_EQ(f->preDelayLines[0].GetQueued(), 1);
  EXPECT_EQ(f->dryLines[0].GetQueued(), 1);
  EXPECT_EQ(f->dryDelayed, 0);
  EXPECT_NEAR(f->increment, 0.2 / 48000.0, 1e-18);

  // Once audio has run, a new sweep width glides.
  std::vector<std::vector<float>> silence(2, std::vector<float>(1, 0.0f));
  f.Process(silence, 0, 1);
  f.Set(P::Range, 0.001);
  f->Recalculate();
  EXPECT_DOUBLE_EQ(f->rangeStep, 0.01);
  f.Set(P::Range, 0.0);
  f->Recalculate();
  EXPECT_EQ(f->targetRangeSamples, 1.0);
  EXPECT_DOUBLE_EQ(f->rangeStep, -0.01);
  f.Set(P::Range, 0.01);
  f->Recalculate();
  EXPECT_DOUBLE_EQ(f->targetRangeSamples, 480.0);

  // Tape delays from the sweep in force (38.4 samples).
  f.Set(P::Range, 0.0008);
  f.Prepare(2, 48000.0);
  const struct {
    int mode;
    bool sinc;
    int dry;
  } tapes[] = {{P::ModeTape2, false, 39},
               {P::ModeTape2, true, 56},
               {P::ModeTape, false, 20},
               {P::ModeTape, true, 37},
               {P::ModeDefault, true, 18}};
  for (const auto& t : tapes) {
    f.SetMode(t.mode);
    f->info.rampState.sinc = t.sinc ? 1 : 0;
    f->Recalculate();
    EXPECT_EQ(f->dryLines[0].GetQueued(), t.dry) << t.mode << " " << t.sinc;
    EXPECT_EQ(f->dryDelayed, 1);
    EXPECT_EQ(f->modulatedLines[0].GetQueued(), t.sinc ? 1001 : 967);
  }

  FlangerHarness g;
  g.Set(P::Delay, 0.02);
  g.Prepare(1, 44100.0);
  EXPECT_EQ(g->preDelayLines[0].GetQueued(), 882);
}

TEST_F(FlangerRecalculationTest, BandLimitsAndSweepFromTheValuesInForce) {
  // Cookbook sections with Q 0.7; a minimum above the maximum stays as set.
  const struct {
    double rate, minHz, maxHz, range;
    bool modulated;  // the values are written as modulated values
  } cases[] = {{48000.0, 40.0, 20000.0, 0.0008, false},
               {44100.0, 1000.0, 500.0, 0.0, false},
               {96000.0, 20.0, 12000.0, 0.002, true}};
  for (const auto& c : cases) {
    FlangerHarness f;
    const double values[3] = {std::log10(c.minHz), std::log10(c.maxHz), c.range};
    const int indices[3] = {P::MinFrequency, P::MaxFrequency, P::Range};
    for (int k = 0; k < 3; ++k) {
      R& record = f->parameters[indices[k]];
      if (c.modulated) {
        record.asFloat.value = record.asFloat.defaultValue;
        record.asFloat.modulatedValue = values[k];
        record.flags.Set(R::FlagModulated);
      } else {
        record.asFloat.value = values[k];
      }
    }
    ASSERT_EQ(f.Prepare(1, c.rate), 0);
    EXPECT_DOUBLE_EQ(f->targetRangeSamples, std::max(1.0, c.rate * c.range)) << c.rate;

    const struct {
      const MAudioFilters::Filter<double>& design;
      int type;
      double hz;
      bool lowPass;
    } sections[] = {{f->highPass, 4, c.minHz, false}, {f->lowPass, 3, c.maxHz, true}};
    for (const auto& s : sections) {
      const double w = 2.0 * std::numbers::pi * s.hz / c.rate;
      const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * 0.7), a0 = 1.0 + alpha;
      const double k = s.lowPass ? 1.0 - cw : 1.0 + cw;
      EXPECT_EQ(s.design.type, s.type);
      EXPECT_EQ(s.design.gain, 0.0);
      EXPECT_EQ(s.design.q, 0.7);
      EXPECT_EQ(s.design.sampleRate, c.rate);
      EXPECT_NEAR(s.design.frequency, s.hz, 1e-9 * s.hz);
      EXPECT_NEAR(s.design.cosw, cw, 1e-12);
      EXPECT_NEAR(s.design.alpha, alpha, 1e-12);
      EXPECT_NEAR(s.design.b0, k / 2.0 / a0, 1e-12) << s.type << " at " << c.rate;
      EXPECT_NEAR(s.design.b1, (s.lowPass ? k : -k) / a0, 1e-12);
      EXPECT_NEAR(s.design.b2, k / 2.0 / a0, 1e-12);
      EXPECT_NEAR(s.design.minusA1, 2.0 * cw / a0, 1e-12);
      EXPECT_NEAR(s.design.minusA2, -(1.0 - alpha) / a0, 1e-12);
    }
  }
}

// A recalculation that keeps the band-limit designs it finds keeps only
// those made for the limits and rate in force: through changes and returns,
// each design is the one a fresh instance makes for the same settings.
TEST_F(FlangerRecalculationTest, KeptBandLimitsAreThoseOfTheSettingsInForce) {
  const struct {
    double rate, minHz, maxHz;
  } steps[] = {{48000.0, 100.0, 5000.0}, {48000.0, 100.0, 5000.0}, {48000.0, 300.0, 5000.0},
               {48000.0, 300.0, 900.0},  {48000.0, 100.0, 5000.0}, {44100.0, 100.0, 5000.0}};
  FlangerHarness f;
  for (const auto& step : steps) {
    f.Set(P::MinFrequency, std::log10(step.minHz));
    f.Set(P::MaxFrequency, std::log10(step.maxHz));
    if (f->sampleRate != step.rate) {
      ASSERT_EQ(f.Prepare(1, step.rate), 0);
    }
    f->Recalculate();
    FlangerHarness fresh;
    fresh.Set(P::MinFrequency, std::log10(step.minHz));
    fresh.Set(P::MaxFrequency, std::log10(step.maxHz));
    ASSERT_EQ(fresh.Prepare(1, step.rate), 0);
    const std::pair<const MAudioFilters::Filter<double>*, const MAudioFilters::Filter<double>*> pairs[] = {
        {&f->highPass, &fresh->highPass}, {&f->lowPass, &fresh->lowPass}};
    for (const auto& [kept, made] : pairs) {
      EXPECT_EQ(kept->frequency, made->frequency) << step.minHz << " " << step.maxHz << " at " << step.rate;
      EXPECT_EQ(kept->sampleRate, made->sampleRate);
      EXPECT_EQ(kept->b0, made->b0);
      EXPECT_EQ(kept->b1, made->b1);
      EXPECT_EQ(kept->b2, made->b2);
      EXPECT_EQ(kept->minusA1, made->minusA1);
      EXPECT_EQ(kept->minusA2, made->minusA2);
    }
  }
}

TEST_F(FlangerRecalculationTest, ValuesOutsideTheirRangesAreLimited) {
  FlangerHarness f;
  f.Set(P::Delay, 5.0);
  f.Set(P::Range, std::numeric_limits<double>::quiet_NaN());
  f.Set(P::Rate, 1e300);
  f.Set(P::MaxFrequency, std::numeric_limits<double>::infinity());
  f.Prepare(1, 48000.0);
  EXPECT_EQ(f->preDelayLines[0].GetQueued(), 960);
  EXPECT_EQ(f->targetRangeSamples, 1.0);
  EXPECT_DOUBLE_EQ(f->increment, 20.0 / 48000.0);
  std::vector<std::vector<float>> audio(1, Noise(512));
  f.Process(audio, 0, 512);
  for (float v : audio[0]) ASSERT_TRUE(std::isfinite(v));
}

// --- block processing on audio -----------------------------------------------------------------

TEST_F(FlangerProcessingTest, DepthZeroPassesTheDryPathExactly) {
  const struct {
    int mode;
    bool sinc;
    int delay;
  } cases[] = {{P::ModeDefault, false, 0}, {P::ModeDefault, true, 18}, {P::ModeTape2, false, 39}};
  for (const auto& c : cases) {
    FlangerHarness f;
    f.SetSteady(P::Depth, 0.0);
    f.SetSteady(P::Feedback, 0.7);
    f.SetSteady(P::Saturation, 0.5);
    f.SetMode(c.mode);
    f.Prepare(2, 48000.0, c.sinc);
    const std::vector<float> input = Noise(4000);
    std::vector<std::vector<float>> audio(2, input);
    for (int offset = 0; offset < 4000; offset += 250) f.Process(audio, offset, 250);
    for (int ch = 0; ch < 2; ++ch)
      for (int i = 0; i < 4000; ++i) {
        const float expected = i >= c.delay ? input[i - c.delay] : 0.0f;
        ASSERT_EQ(audio[ch][i], expected) << "mode " << c.mode << " sinc " << c.sinc << " sample " << i;
      }
  }
}

// The lanes keep their loop states from one block to the next; a
// recalculation that resizes a line between two blocks must reach the
// second. A pre-delay of 100 samples, set after a silent block, keeps an
// impulse at the next block's start out of the modulated line for the whole
// block, so the output is the dry input (the wet part reads only the
// filters' offsets, ~1e-15). With the old single-sample pre-delay the
// impulse would be read back a few samples later.
TEST_F(FlangerProcessingTest, APreDelaySetBetweenTwoBlocksReachesTheSecond) {
  FlangerHarness f;
  f.SetSteady(P::Depth, 1.0);
  f.SetSteady(P::Feedback, 0.0);
  f.Set(P::Range, 0.0001);
  f.Set(P::Delay, 0.0);
  f.Prepare(2, 48000.0);
  std::vector<std::vector<float>> audio(2, std::vector<float>(64, 0.0f));
  f.Process(audio, 0, 64);
  f.Set(P::Delay, 100.5 / 48000.0);
  f->Recalculate();
  ASSERT_EQ(f->preDelayLines[0].GetQueued(), 100);
  audio.assign(2, std::vector<float>(64, 0.0f));
  audio[0][0] = audio[1][0] = 0.5f;
  f.Process(audio, 0, 64);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 64; ++i) ASSERT_NEAR(audio[c][i], i == 0 ? 0.5f : 0.0f, 1e-9) << c << " " << i;
}

TEST_F(FlangerProcessingTest, RangeChangesGlideByAHundredthOfASamplePerSample) {
  FlangerHarness f;
  f.Prepare(2, 48000.0);
  EXPECT_DOUBLE_EQ(f->rangeSamples, 38.4);
  std::vector<std::vector<float>> audio(2, Noise(100));
  f.Process(audio, 0, 100);
  f.Set(P::Range, 0.001);
  f->Recalculate();
  f.Process(audio, 0, 100);
  EXPECT_NEAR(f->rangeSamples, 39.4, 1e-9);
  EXPECT_DOUBLE_EQ(f->rangeStep, 0.01);
  for (int b = 0; b < 9; ++b) {
    f->Recalculate();  // as a recalculating parameter change between blocks does
    f.Process(audio, 0, 100);
  }
  EXPECT_EQ(f->rangeSamples, 48.0);
  EXPECT_EQ(f->rangeStep, 0.0);
}

// Before the first block since preparation nothing has sounded to glide or
// ramp from: a change then is the block's value from its first sample.
TEST_F(FlangerProcessingTest, ChangesBeforeTheFirstBlockApplyAtOnce) {
  // The twin had the values before its preparation.
  FlangerHarness twin, f;
  const struct {
    int32_t index;
    double value;
  } changes[] = {{P::Range, 0.001}, {P::Depth, 0.25}, {P::Feedback, 0.6}, {P::Jet, 0.5}, {P::JetPhase, 0.3}};
  for (const auto& c : changes) twin.SetSteady(c.index, c.value);
  twin.Prepare(2, 48000.0);
  f.Prepare(2, 48000.0);
  for (const auto& c : changes) f.Set(c.index, c.value);
  f->Recalculate();
  EXPECT_EQ(f->rangeSamples, 48.0);  // 1 ms at 48 kHz, without a glide
  EXPECT_EQ(f->rangeStep, 0.0);
  std::vector<std::vector<float>> a(2, Noise(256)), b = a;
  twin.Process(a, 0, 256);
  f.Process(b, 0, 256);
  EXPECT_EQ(a, b);
}

// A ramped record written between two blocks ramps in the next one (and is
// taken: its previous value follows), while one written back with the value
// it had changes nothing: the blocks run as a twin's that saw no write.
TEST_F(FlangerProcessingTest, ARampedRecordWrittenBetweenBlocksReachesTheNextBlock) {
  const struct {
    int32_t index;
    double before, after;
  } cases[] = {{P::Depth, 0.5, 1.0}, {P::Feedback, 0.0, 0.8}, {P::Jet, 0.0, 0.7}, {P::JetPhase, 0.0, 0.5}};
  for (const auto& c : cases) {
    for (const bool change : {true, false}) {
      FlangerHarness twin, f;
      for (FlangerHarness* h : {&twin, &f}) {
        h->SetSteady(c.index, c.before);
        if (c.index == P::JetPhase) h->SetSteady(P::Jet, 0.7);  // a phase that shows
        h->Prepare(2, 48000.0);
      }
      std::vector<std::vector<float>> a(2, Noise(256)), b = a;
      twin.Process(a, 0, 256);
      f.Process(b, 0, 256);
      f.Set(c.index, change ? c.after : c.before);
      a.assign(2, Noise(256, 7));
      b = a;
      twin.Process(a, 0, 256);
      f.Process(b, 0, 256);
      EXPECT_EQ(f->parameters[c.index].asFloat.previousValue.Load(), change ? c.after : c.before) << c.index;
      EXPECT_EQ(a != b, change) << c.index;
    }
  }
}

// Between two blocks without ramps, a setting that chooses another loop
// (saturating, jet, gliding sweep, delayed dry path, reader) or the depth's
// gains reaches the second block: its output leaves the twin's, which keeps the first setting,
// and is that of a harness whose every block chooses its loops afresh. That
// one's feedback lies below the ramps' threshold (1e-50) away from the value
// its block takes: every block counts as ramping, and the feedback's part of
// a sample is below the smallest float, as 0's is.
TEST_F(FlangerProcessingTest, ALoopChoiceChangedBetweenSteadyBlocksReachesTheNextBlock) {
  const struct {
    const char* what;
    int32_t mode;  // of all three, from the start
    void (*change)(FlangerHarness&);
  } cases[] = {
      {"saturation", P::ModeDefault, [](FlangerHarness& h) { h.SetSteady(P::Saturation, 0.5); }},
      {"jet settled", P::ModeDefault, [](FlangerHarness& h) { h.SetSteady(P::Jet, 0.7); }},
      {"depth settled", P::ModeDefault, [](FlangerHarness& h) { h.SetSteady(P::Depth, 0.3); }},
      {"range", P::ModeDefault, [](FlangerHarness& h) { h.SetSteady(P::Range, 0.001); }},
      {"tape", P::ModeDefault, [](FlangerHarness& h) { h.SetMode(P::ModeTape); }},
      {"sinc reader", P::ModeDefault, [](FlangerHarness& h) { h->info.rampState.sinc = 1; }},
      // The dry path delayed already: only the reader changes.
      {"sinc reader in tape mode", P::ModeTape, [](FlangerHarness& h) { h->info.rampState.sinc = 1; }},
  };
  for (const auto& c : cases) {
    for (const int32_t channels : {1, 2}) {
      FlangerHarness twin, f, fresh;
      for (FlangerHarness* h : {&twin, &f, &fresh}) {
        h->SetSteady(P::Saturation, 0.0);
        h->SetSteady(P::Jet, 0.0);
        h->SetSteady(P::Feedback, 0.0);
        h->SetMode(c.mode);
        h->Prepare(channels, 48000.0);
      }
      fresh.Set(P::Feedback, 1e-60);
      std::vector<std::vector<float>> a(channels, Noise(256)), b = a, d = a;
      twin.Process(a, 0, 256);
      f.Process(b, 0, 256);
      fresh.Process(d, 0, 256);
      ASSERT_EQ(a, b) << c.what;
      ASSERT_EQ(d, b) << c.what;
      c.change(f);
      c.change(fresh);
      for (FlangerHarness* h : {&twin, &f, &fresh}) (*h)->Recalculate();
      a.assign(channels, Noise(256, 7));
      b = a;
      d = a;
      twin.Process(a, 0, 256);
      f.Process(b, 0, 256);
      fresh.Process(d, 0, 256);
      EXPECT_NE(a, b) << c.what << ", " << channels << " channels";
      EXPECT_EQ(d, b) << c.what << ", " << channels << " channels";
    }
  }
}

TEST_F(FlangerProcessingTest, DepthRampAndEmptyBlock) {
  FlangerHarness f;
  f.SetSteady(P::Depth, 0.0);
  f.Prepare(1, 48000.0);
  std::vector<std::vector<float>> audio(1, std::vector<float>(64, 0.0f));
  f.Set(P::Depth, 1.0);
  const double phase = f->phase;
  f.Process(audio, 0, 0);  // writes nothing, takes the change
  EXPECT_EQ(f->phase, phase);
  EXPECT_EQ(f->parameters[P::Depth].asFloat.previousValue, 1.0);
}

TEST_F(FlangerProcessingTest, ResonantFeedbackAtFullScaleStaysFinite) {
  // A constant shape holds the sinc reader's point still: the loop is a comb
  // of 20 samples, driven on its resonance (2400 Hz for +1, 1200 Hz for -1).
  // Full feedback goes round the loop at its bound of 0.99: a 0.9 drive
  // builds up to 0.9 / |1 - 0.99 H| (the dry part adds at most 0.9) and
  // stays finite, H the response of the loop's DC blocker (x less its
  // 20 Hz one-pole low-pass) at the drive, whose turn of the phase leaves 64
  // at 2400 Hz and 45 at 1200 Hz of the 90 a plain loop reaches; a loud one
  // would build up to 1e39, past the float limit, but what the line is fed
  // stops at its bound of 1e32, finite, with nothing to clear.
  const struct { double feedback, amplitude; } cases[] = {{1.0, 0.9}, {-1.0, 0.9}, {1.0, 1e37}, {-1.0, 1e37}};
  for (const auto& c : cases) {
    FlangerHarness f;
    f.shape->Fill([](double) { return 1.0; });
    f.SetSteady(P::Feedback, c.feedback);
    f.Prepare(2, 48000.0, true);
    const double frequency = c.feedback > 0 ? 2400.0 : 1200.0;
    const int n = 480;
    std::vector<std::vector<float>> audio(2, std::vector<float>(n));
    double peak = 0;
    int silenced = 0;
    for (int b = 0; b < 48000 * 20 / n; ++b) {
      for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
          audio[ch][i] = static_cast<float>(c.amplitude *
                                            std::sin(2 * std::numbers::pi * frequency * (b * n + i) / 48000.0 + 0.1));
      f.Process(audio, 0, n);
      for (int ch = 0; ch < 2; ++ch) {
        for (int i = 0; i < n; ++i) {
          ASSERT_TRUE(std::isfinite(audio[ch][i])) << c.feedback << " block " << b;
          peak = std::max(peak, static_cast<double>(std::fabs(audio[ch][i])));
          silenced += b > 0 && audio[ch][i] == 0.0f;  // the first block starts from silence
        }
        ASSERT_TRUE(ChannelStateFinite(*f, ch)) << c.feedback << " block " << b;
      }
    }
    if (c.amplitude < 1) {
      const double low = 1.0 - std::exp(-2.0 * std::numbers::pi * 20.0 / 48000.0);
      const std::complex<double> h =
          1.0 - low / (1.0 - (1.0 - low) * std::polar(1.0, -2.0 * std::numbers::pi * frequency / 48000.0));
      // It does resonate, that far; its build-up, beating with the turned
      // resonance, overshoots by a little (the dry part adds at most 0.9).
      const double resonance = 0.9 / std::abs(1.0 - 0.99 * h);
      EXPECT_GT(peak, 0.95 * resonance) << c.feedback;
      EXPECT_LT(peak, 1.25 * resonance + 0.9) << c.feedback;
      EXPECT_EQ(silenced, 0) << c.feedback;
    } else {
      EXPECT_GT(peak, 1e32) << c.feedback;  // it ran up to the bound (the dry part adds 1e37)
      EXPECT_LT(peak, 1e38) << c.feedback;
      EXPECT_EQ(silenced, 0) << c.feedback;
    }
  }
}

// A constant shape holds the cubic reader at 3 samples back, where it reads
// the written sample itself, and Depth 2 gives the wet signal alone: the
// output is the line 3 samples back. Without feedback the line holds the
// input chain's value, v; with feedback g every written value is
// f32(w g) + v, w the one written 3 samples before, and that loop, run here,
// is what comes out to the bit. g is the setting itself for every setting
// short of the full ends, which go round at +-0.99. Beyond a |g| of 0.9, w
// is the read less a share (0 at 0.9, 1 from 0.99 on) of its low-pass
// l += (1 - R) (read - l), R the 20 Hz pole (the 10 Hz one squared), in
// what goes round and out.
TEST_F(FlangerProcessingTest, FeedbackShortOfTheFullEndsGoesRoundAsSet) {
  const struct {
    double feedback, loopGain;
  } cases[] = {{0.5, 0.5},     {0.9, 0.9},       {0.95, 0.95},     {-0.95, -0.95}, {0.99, 0.99},
               {0.995, 0.995}, {-0.995, -0.995}, {0.9999, 0.9999}, {1.0, 0.99},    {-1.0, -0.99}};
  const int n = 256, blocks = 40, back = 3;
  const std::vector<float> input = Noise(size_t(n) * blocks, 11);
  const auto render = [&](double feedback) {
    FlangerHarness f;
    f.shape->Fill([](double) { return 1.0; });
    f.SetSteady(P::Depth, 2.0);
    f.SetSteady(P::Feedback, feedback);
    f.SetMode(P::ModeDefault);
    f.Prepare(2, 48000.0);
    std::vector<std::vector<float>> audio = {input, input};
    for (int b = 0; b < blocks; ++b) f.Process(audio, b * n, n);
    return audio[1];
  };
  // Sample k + 3 of the render without feedback is v of sample k.
  const std::vector<float> plain = render(0.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feedback);
    const double pole10 = std::exp(-2.0 * std::numbers::pi * 10.0 / 48000.0), pole = pole10 * pole10;
    const double share = std::clamp((std::fabs(c.loopGain) - 0.9) / (0.99 - 0.9), 0.0, 1.0);
    std::vector<float> line(input.size(), 0.0f), out(input.size(), 0.0f);
    double low = 0.0;
    for (size_t k = 0; k + back < input.size(); ++k) {
      double w = k >= back ? line[k - back] : 0.0f;
      if (std::fabs(c.loopGain) > 0.9) {
        low += (1.0 - pole) * (w - low);
        w -= share * low;
      }
      line[k] = static_cast<float>(w * c.loopGain) + plain[k + back];
      out[k] = static_cast<float>(w);
    }
    const std::vector<float> looped = render(c.feedback);
    size_t differing = 0, first = input.size();
    for (size_t k = back; k + back < input.size(); ++k)
      if (looped[k] != out[k]) {
        ++differing;
        first = std::min(first, k);
      }
    EXPECT_EQ(differing, 0u) << "first at " << first;
  }
}

// Noise of +-0.5 through a band of 20 Hz to 20 kHz: the saturation's
// asymmetry makes an offset, which the loop gathered (by 1 / (1 - feedback),
// without end at +100 %), and a loop of unity gain let the noise build up.
// The mean of the last of six seconds stays within 0.01 and, at full
// feedback, its peak within 1.1 times that of the second second.
TEST_F(FlangerProcessingTest, FullFeedbackWithSaturationNeitherGathersAnOffsetNorGrows) {
  const double rate = 48000.0;
  const struct {
    double feedback, saturation;
    bool bounded;  // the peak is checked
  } cases[] = {{1.0, 1.0, true}, {-1.0, 1.0, true}, {1.0, 0.0, true}, {0.9, 1.0, false}, {0.98, 1.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "feedback " << c.feedback << ", saturation " << c.saturation);
    FlangerHarness f;
    f.SetSteady(P::Feedback, c.feedback);
    f.SetSteady(P::Saturation, c.saturation);
    f.Set(P::MinFrequency, std::log10(20.0));
    f.Set(P::MaxFrequency, std::log10(20000.0));
    f.Prepare(2, rate);
    const int n = 480, second = int(rate);
    std::vector<std::vector<float>> audio(2, std::vector<float>(n));
    uint32_t seed = 7;
    double sum = 0.0, peak[6] = {};
    for (int b = 0; b < 6 * second / n; ++b) {
      for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        audio[0][i] = audio[1][i] = static_cast<float>((seed >> 8) / 16777216.0 - 0.5);
      }
      f.Process(audio, 0, n);
      const int at = b * n / second;
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(std::isfinite(audio[0][i])) << b;
        peak[at] = std::max(peak[at], static_cast<double>(std::fabs(audio[0][i])));
        if (at == 5) sum += audio[0][i];
      }
    }
    EXPECT_LE(std::fabs(sum / second), 0.01);
    if (c.bounded) {
      EXPECT_LE(peak[5], 1.1 * peak[1]);
    }
  }
}

// A sweep of 20 Hz over 10 ms moves the line's content to 0 Hz and back at
// every round, so a loop of gain near 1 at 0 Hz gathers an offset of its
// own making (as it does without saturation, which stays as it was), and
// the jet moves the sweep's rate to 0 Hz too. While saturating the wet
// signal leaves through a DC blocker of gain 0 at 0 Hz. The input repeats
// every second and the sweep turns 20 times a second, so once the loop has
// settled the output repeats every second as well, and over such a period
// the blocker's outputs add up to 0 (each step's y - R y1 = g (x - x1) sums
// to (1 - R) times their sum). Depth 2 gives the wet signal alone: the mean
// of the last of six seconds stays within 0.01 of its peak, with the jet
// and without.
TEST_F(FlangerProcessingTest, WhileSaturatingTheWetSignalLeavesWithoutAnOffset) {
  const int rate = 48000, n = 480;
  std::vector<float> second = Noise(size_t(rate), 5);
  double mean = 0.0;
  for (float x : second) mean += x;
  for (float& x : second) x = static_cast<float>(0.5 * (x - mean / rate));
  for (const double jet : {0.0, 1.0}) {
    SCOPED_TRACE(jet);
    FlangerHarness f;
    f.shape->Fill([](double x) { return std::sin(2 * std::numbers::pi * x); });
    f.SetSteady(P::Depth, 2.0);
    f.SetSteady(P::Feedback, 1.0);
    f.SetSteady(P::Saturation, 1.0);
    f.SetSteady(P::Jet, jet);
    f.Set(P::Rate, std::log10(20.0));
    f.Set(P::Range, 0.01);
    f.Set(P::MinFrequency, std::log10(20.0));
    f.Set(P::MaxFrequency, std::log10(20000.0));
    f.SetMode(P::ModeDefault);
    f.Prepare(2, rate);
    std::vector<std::vector<float>> audio(2, std::vector<float>(n));
    double sum = 0.0, peak = 0.0;
    for (int b = 0; b < 6 * rate / n; ++b) {
      for (int i = 0; i < n; ++i) audio[0][i] = audio[1][i] = second[size_t((b * n + i) % rate)];
      f.Process(audio, 0, n);
      if (b * n < 5 * rate) continue;
      for (float y : audio[0]) {
        ASSERT_TRUE(std::isfinite(y));
        sum += y;
        peak = std::max(peak, double(std::fabs(y)));
      }
    }
    EXPECT_LE(std::fabs(sum / rate), 0.01 * std::max(1.0, peak)) << "peak " << peak;
  }
}

TEST_F(FlangerProcessingTest, OverflowingLoopIsClearedInsteadOfPassedOn) {
  // Saturation squares a huge band-limited value: the line would hold
  // infinity within a few samples.
  FlangerHarness f;
  f.SetSteady(P::Feedback, 1.0);
  f.SetSteady(P::Saturation, 1.0);
  f.Prepare(1, 48000.0, true);
  std::vector<std::vector<float>> audio(1, std::vector<float>(256));
  for (int b = 0; b < 20; ++b) {
    for (int i = 0; i < 256; ++i) audio[0][i] = (i % 2 ? 3e20f : -3e20f);
    f.Process(audio, 0, 256);
    for (float v : audio[0]) ASSERT_TRUE(std::isfinite(v)) << b;
    const auto& line = f->modulatedLines[0];
    for (int i = 0; i < line.GetQueued(); ++i) ASSERT_TRUE(std::isfinite(line.GetData()[i])) << b;
  }
}

TEST_F(FlangerProcessingTest, NonFiniteInputIsNotPassedOn) {
  // Late in the block, so that a delayed dry path or a long pre-delay would
  // still hold the value when the block ends.
  const struct {
    int mode;
    bool sinc;
    double delay;
    float value;
  } cases[] = {{P::ModeDefault, false, 0.0, std::numeric_limits<float>::quiet_NaN()},
               {P::ModeDefault, false, 0.02, std::numeric_limits<float>::infinity()},
               {P::ModeTape2, true, 0.0, -std::numeric_limits<float>::infinity()},
               {P::ModeTape, false, 0.01, std::numeric_limits<float>::quiet_NaN()}};
  for (const auto& c : cases) {
    FlangerHarness f;
    f.SetMode(c.mode);
    f.SetSteady(P::Delay, c.delay);
    f.Prepare(1, 48000.0, c.sinc);
    std::vector<std::vector<float>> audio(1);
    for (int b = 0; b < 8; ++b) {
      audio[0].assign(256, 0.25f);
      if (b == 1) audio[0][250] = c.value;
      f.Process(audio, 0, 256);
      for (float v : audio[0]) ASSERT_TRUE(std::isfinite(v)) << c.mode << " block " << b;
      ASSERT_TRUE(ChannelStateFinite(*f, 0)) << c.mode << " block " << b;
    }
  }
}

TEST_F(FlangerProcessingTest, SilenceDecaysWithoutDenormals) {
  // With and without the saturating loops' second offset.
  for (const double saturation : {0.5, 0.0}) {
    FlangerHarness f;
    f.SetSteady(P::Feedback, 0.9);
    f.SetSteady(P::Saturation, saturation);
    f.Prepare(2, 44100.0, saturation == 0.0);
    std::vector<std::vector<float>> audio(2, Noise(1024));
    f.Process(audio, 0, 1024);
    for (int b = 0; b < 44100 * 30 / 1024; ++b) {
      for (auto& ch : audio) std::fill(ch.begin(), ch.end(), 0.0f);
      f.Process(audio, 0, 1024);
    }
    f->ReleaseHeld();
    for (int c = 0; c < 2; ++c) {
      for (float v : audio[c]) EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL) << saturation;
      const auto& line = f->modulatedLines[c];
      for (int i = 0; i < line.GetQueued(); ++i)
        ASSERT_NE(std::fpclassify(line.GetData()[i]), FP_SUBNORMAL) << saturation;
      for (double w : f->lowPassStates[c].words) EXPECT_NE(std::fpclassify(w), FP_SUBNORMAL) << saturation;
      for (double w : f->highPassStates[c].words) EXPECT_NE(std::fpclassify(w), FP_SUBNORMAL) << saturation;
    }
  }
}

TEST_F(FlangerProcessingTest, LowSampleRateStaysBounded) {
  // Max frequency 20 kHz lies above Nyquist at 32 kHz.
  FlangerHarness f;
  f.Prepare(1, 32000.0);
  std::vector<std::vector<float>> audio(1, Noise(32000));
  for (int offset = 0; offset < 32000; offset += 500) f.Process(audio, offset, 500);
  for (float v : audio[0]) ASSERT_LT(std::fabs(v), 4.0f);
}

TEST_F(FlangerProcessingTest, SteadyProcessingAllocatesNothing) {
  FlangerHarness f;
  f.Prepare(8, 48000.0);
  std::vector<std::vector<float>> audio(8, Noise(1024));
  f.Process(audio, 0, 1024);  // the modulator block reaches its size
  vellisant::test::AllocationCounter counter;
  for (int combination = 0; combination < 64; ++combination) {
    f->info.rampState.sinc = (combination & 32) ? 1 : 0;
    f.SetMode(combination % 3);
    f.Set(P::Depth, (combination & 1) ? 1.5 : 1.0);
    f.SetSteady(P::Saturation, (combination & 2) ? 0.4 : 0.0);
    f.SetSteady(P::Jet, (combination & 4) ? 0.5 : 0.0);
    f.Set(P::Range, (combination & 8) ? 0.01 : 0.0001);
    f.Set(P::Delay, (combination & 16) ? 0.02 : 0.0);
    f->Recalculate();
    f.Process(audio, 0, 1024);
    f.Process(audio, 0, 333);
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

TEST_F(FlangerProcessingTest, PhaseGroupsShareOnePhaseAndIncrement) {
  MBlockRampState shared;
  shared.synchronizePhase = 1;
  FlangerHarness a, b;
  std::vector<int32_t> notified;
  b->SetHost(
      &notified, +[](void* host, int32_t command, MPluginCallArgs& args) -> int64_t {
        if (command == MPlugin::HostCommandParameterChanged)
          static_cast<std::vector<int32_t>*>(host)->push_back(args.GetInt32(0));
        return 0;
      });
  a.Set(P::Rate, std::log10(1.0));
  b.Set(P::Rate, std::log10(2.0));
  for (FlangerHarness* f : {&a, &b}) {
    (*f)->info.rampStateRef = &shared;
    f->Prepare(1, 48000.0);
  }
  b->phase = 0.4;
  std::vector<std::vector<float>> audio(1, Noise(128));
  shared.ResetFourRamps();
  a.Process(audio, 0, 128);
  b.Process(audio, 0, 128);
  EXPECT_EQ(b->increment, a->increment);
  EXPECT_EQ(b->phase, a->phase);
  EXPECT_NEAR(b->parameters[P::Rate].asFloat.value, 0.0, 1e-12);
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_EQ(notified[0], P::Rate);
}

TEST_F(FlangerProcessingTest, HostTimeSetsIncrementAndPhaseUnlessMIDIResetRuns) {
  FlangerHarness f;
  f.Prepare(1, 48000.0);
  f->hostSync.enabled = true;
  f->Recalculate();
  MPluginProcessingInfo time;
  time.tempo = 120.0;
  time.position = 1.0;
  std::vector<std::vector<float>> audio(1, Noise(100));
  f.Process(audio, 0, 100, &time);
  // Length "1 / 4": 4 cycles per whole note; phase = frac(0.25 + 1 x 4 / 4).
  const double increment = 120.0 / (48000.0 * 240.0) * 4.0;
  EXPECT_DOUBLE_EQ(f->increment, increment);
  EXPECT_NEAR(f->phase, std::fmod(100 * increment + 0.25, 1.0), 1e-12);

  f->midiReset.resetEnabled = true;
  f->phase = 0.6;
  time.tempo = 60.0;
  f.Process(audio, 0, 100, &time);
  EXPECT_DOUBLE_EQ(f->increment, increment / 2);
  EXPECT_NEAR(f->phase, 0.6 + 100 * increment / 2, 1e-12);
}

// The sync switch turned on or off between two blocks counts from the next:
// off, the host's tempo and position move nothing.
TEST_F(FlangerProcessingTest, TheSyncSwitchBetweenBlocksCountsFromTheNextBlock) {
  FlangerHarness f;
  f.Prepare(1, 48000.0);
  MPluginProcessingInfo time;
  time.tempo = 120.0;
  time.position = 1.0;
  std::vector<std::vector<float>> audio(1, Noise(100));
  f.Process(audio, 0, 100, &time);
  const double free = f->increment;
  const double synced = 120.0 / (48000.0 * 240.0) * 4.0;  // "1 / 4": 4 cycles per whole note
  ASSERT_NE(free, synced);

  f->hostSync.enabled = true;
  f->Recalculate();
  f.Process(audio, 0, 100, &time);
  EXPECT_DOUBLE_EQ(f->increment, synced);
  EXPECT_NEAR(f->phase, std::fmod(100 * synced + 0.25, 1.0), 1e-12);

  f->hostSync.enabled = false;
  f->phase = 0.6;
  time.tempo = 60.0;
  time.position = 3.0;
  f.Process(audio, 0, 100, &time);
  EXPECT_EQ(f->increment, synced);  // the host's new tempo is not taken
  EXPECT_NEAR(f->phase, 0.6 + 100 * synced, 1e-12);
}

TEST_F(FlangerParametersTest, RandomizingLeavesTheBandLimits) {
  FlangerHarness f;
  f.Prepare(1, 48000.0);
  const double minimum = f->parameters[P::MinFrequency].asFloat.value;
  const double maximum = f->parameters[P::MaxFrequency].asFloat.value;
  int rateChanges = 0;
  for (int i = 0; i < 5; ++i) {
    const double rate = f->parameters[P::Rate].asFloat.value;
    f->RandomizeParameters(1.0);
    rateChanges += f->parameters[P::Rate].asFloat.value != rate;
    EXPECT_EQ(f->parameters[P::MinFrequency].asFloat.value, minimum);
    EXPECT_EQ(f->parameters[P::MaxFrequency].asFloat.value, maximum);
  }
  EXPECT_GT(rateChanges, 0);
}

TEST_F(FlangerProcessingTest, UnsizedLinesPassTheInput) {
  // Prepare called directly, without the recalculation the command adds.
  FlangerHarness f;
  f->Prepare(1, 48000.0);
  std::vector<std::vector<float>> audio(1, Noise(64));
  const std::vector<float> input = audio[0];
  f.Process(audio, 0, 64);
  EXPECT_EQ(audio[0], input);
}

TEST_F(FlangerStateTest, TheSignalGeneratorIsTheShape) {
  MPluginCallArgs args;
  auto* f = ResultToPointer<OndrelAudioEffectPlugin>(
      OndrelAudioEffectPluginInterface(nullptr, MPlugin::CommandGetObject, args));
  ASSERT_NE(f, nullptr);
  auto* generator = static_cast<MSignalGenerator*>(f->specialParameters[0].object);
  ASSERT_EQ(generator, f->shape->GetObject());
  EXPECT_NE(f->specialParameters[0].presetRandomizer, nullptr);
  EXPECT_EQ(generator->ShapePosition, 5.0);  // "Sine"

  // The modulator block is the generator's curve.
  const double increment = 0.013;
  const double* values = f->FillModulatorBlock(0, 0.2, &increment, 16, nullptr, nullptr);
  double phase = 0.2;
  for (int k = 0; k < 16; ++k, phase += increment) EXPECT_EQ(values[k], generator->ValueAt(phase)) << k;

  // Old presets carry the shape position as an attribute.
  MXMLItem old{MString("Plugin")};
  old.SetAttribute("shape", "0.5");
  generator->EnvelopeDepth = 0.7;
  f->Load(old);
  EXPECT_EQ(generator->ShapePosition, 0.5);
  EXPECT_EQ(generator->EnvelopeDepth, 0.0);

  // Saved settings carry it in the "shape" child.
  generator->ShapePosition = 7.25;
  MXMLItem saved{MString("Plugin")};
  f->Save(saved);
  generator->ShapePosition = 1.0;
  f->Load(saved);
  EXPECT_EQ(generator->ShapePosition, 7.25);
  OndrelAudioEffectPluginInterface(f, MPlugin::CommandDestroy, args);
}

// A settings load builds the shape before it takes the plug-in's lock
// (PrepareLoad); Load of the same element then publishes that build, and
// the result is the one of a load without it.
TEST_F(FlangerStateTest, AShapeBuiltBeforeTheLoadIsWhatTheLoadPublishes) {
  MPluginCallArgs args;
  auto make = [&] {
    return ResultToPointer<OndrelAudioEffectPlugin>(
        OndrelAudioEffectPluginInterface(nullptr, MPlugin::CommandGetObject, args));
  };
  auto* f = make();
  auto* plain = make();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(plain, nullptr);
  auto& generator = *static_cast<MSignalGenerator*>(f->shape->GetObject());
  auto& reference = *static_cast<MSignalGenerator*>(plain->shape->GetObject());

  generator.ShapePosition = 7.25;
  generator.Smoothness = 0.3;
  generator.Recalculate();
  MXMLItem saved{MString("Plugin")};
  f->Save(saved);
  generator.ShapePosition = 3.5;
  generator.Recalculate();
  MXMLItem other{MString("Plugin")};
  f->Save(other);
  generator.ShapePosition = 1.0;
  generator.Smoothness = 0.0;
  generator.Recalculate();

  // A change pending before the load is rebuilt with the build, not left
  // for the preparation after the load to rebuild under the lock.
  generator.RecalculatePending = true;
  reference.RecalculatePending = true;
  f->PrepareLoad(saved);
  EXPECT_EQ(generator.ShapePosition, 1.0);  // nothing published yet
  f->Load(saved);
  f->FinishLoad();
  EXPECT_FALSE(generator.RecalculatePending.load());
  f->shape->Settle();
  plain->Load(saved);
  plain->shape->Settle();
  // What the first block takes and plays.
  f->shape->RecalculateIfNeeded();
  plain->shape->RecalculateIfNeeded();
  EXPECT_EQ(generator.ShapePosition, 7.25);
  EXPECT_EQ(generator.Smoothness, 0.3);
  EXPECT_TRUE(std::equal(generator.GetPlayedTable(), generator.GetPlayedTable() + MSignalGenerator::kTableLength + 1,
                         reference.GetPlayedTable()));
  EXPECT_EQ(generator.GetPlayedLookupScale(), reference.GetPlayedLookupScale());

  // A build for one element is not what a load of another publishes, also
  // when a second load staged its own build in between.
  f->PrepareLoad(saved);
  f->Load(other);
  f->FinishLoad();
  EXPECT_EQ(generator.ShapePosition, 3.5);
  f->PrepareLoad(saved);
  f->PrepareLoad(other);
  f->Load(saved);
  EXPECT_EQ(generator.ShapePosition, 7.25);
  f->Load(other);
  f->FinishLoad();
  EXPECT_EQ(generator.ShapePosition, 3.5);

  // A shape that fails to load fails the load, built beforehand or not,
  // and leaves the shape as it was.
  MXMLItem broken{MString("Plugin")};
  broken.Assign(saved);
  MXMLItem* custom = broken.GetOrAddSubItem("shape")->GetOrAddSubItem("CustomSample");
  custom->value = MString("zz");
  f->PrepareLoad(broken);
  EXPECT_THROW(f->Load(broken), MException);
  f->FinishLoad();
  EXPECT_EQ(generator.ShapePosition, 3.5);
  EXPECT_EQ(generator.CustomSampleEnabled, 0);

  OndrelAudioEffectPluginInterface(f, MPlugin::CommandDestroy, args);
  OndrelAudioEffectPluginInterface(plain, MPlugin::CommandDestroy, args);
}

// --- preparation, silence, loading -------------------------------------------------------------

// Channel c holds silence: every line sample and filter word is zero and no
// filter state exists.
bool ChannelSilent(const OndrelAudioEffectPlugin& f, int c) {
  for (const MAudioFilters::Delay<float>* line :
       {static_cast<const MAudioFilters::Delay<float>*>(&f.modulatedLines[c]), &f.preDelayLines[c], &f.dryLines[c]})
    for (int i = 0; i < line->GetQueued(); ++i)
      if (line->GetData()[i] != 0.0f || std::signbit(line->GetData()[i])) return false;
  for (const IIRStateSet* states : {&f.lowPassStates[c], &f.highPassStates[c]}) {
    for (double w : states->words)
      if (w != 0.0) return false;
    if (states->single.Get() != nullptr || states->wide.Get() != nullptr || states->mixed.Get() != nullptr)
      return false;
  }
  return true;
}

TEST_F(FlangerStateTest, APreparationSilencesEveryChannelThatRanSinceTheLastOne) {
  const std::vector<float> input = Noise(700, 5);
  // What a newly made effect gives after its preparation.
  FlangerHarness fresh;
  fresh.Set(P::Feedback, 0.6);
  fresh.Prepare(2, 48000.0);
  std::vector<std::vector<float>> expected(2, input);
  fresh.Process(expected, 0, 700);

  FlangerHarness f;
  f.Set(P::Feedback, 0.6);
  f.Prepare(2, 48000.0);
  std::vector<std::vector<float>> audio(2, input);
  f.Process(audio, 0, 700);
  // With one channel the second keeps its sound; prepared twice in a row,
  // and with two channels again, both are silent; a recalculation in
  // between stretches silence only.
  f.Prepare(1, 48000.0);
  EXPECT_TRUE(ChannelSilent(*f, 0));
  EXPECT_FALSE(ChannelSilent(*f, 1));
  f.Prepare(2, 48000.0);
  const double range = f->parameters[P::Range].asFloat.value;
  f.Set(P::Range, 0.004);
  f->Recalculate();
  f.Set(P::Range, range);
  f->Recalculate();
  f.Prepare(2, 48000.0);
  EXPECT_TRUE(ChannelSilent(*f, 0));
  EXPECT_TRUE(ChannelSilent(*f, 1));
  audio.assign(2, input);
  f.Process(audio, 0, 700);
  EXPECT_EQ(audio, expected);
  // A run of one sample is enough to need the silencing again.
  f.Process(audio, 0, 1);
  f.Prepare(2, 48000.0);
  audio.assign(2, input);
  f.Process(audio, 0, 700);
  EXPECT_EQ(audio, expected);
}

TEST_F(FlangerStateTest, TheLoopStatesGivenBackBetweenBlocksChangeNoBit) {
  // Channels run side by side keep their rings and filter states from block
  // to block; given back after every block and loaded again (as when the
  // lanes take other channels, here the third one), they go on exactly.
  const struct {
    int channels;
    bool sinc;
  } cases[] = {{2, false}, {2, true}, {3, false}, {3, true}};
  for (const auto& c : cases) {
    FlangerHarness kept, released;
    for (FlangerHarness* h : {&kept, &released}) {
      h->SetSteady(P::Feedback, 0.7);
      h->SetSteady(P::Delay, 0.001);
      h->Prepare(c.channels, 48000.0, c.sinc);
    }
    for (int b = 0; b < 6; ++b) {
      std::vector<std::vector<float>> audio;
      for (int ch = 0; ch < c.channels; ++ch) audio.push_back(Noise(96, static_cast<uint32_t>(10 * b + ch + 1)));
      std::vector<std::vector<float>> again = audio;
      kept.Process(audio, 0, 96);
      released.Process(again, 0, 96);
      released->ReleaseHeld();
      ASSERT_EQ(audio, again) << c.channels << " channels, sinc " << c.sinc << ", block " << b;
    }
    // What a block leaves in the filters is there once given back.
    kept->ReleaseHeld();
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_NE(kept->lowPassStates[ch].words[0], 0.0) << ch;
      EXPECT_NE(kept->highPassStates[ch].words[0], 0.0) << ch;
    }
  }
}

TEST_F(FlangerStateTest, SilenceTest) {
  FlangerHarness f;
  EXPECT_EQ(f->IsSilent(), 1);
  f.Prepare(2, 48000.0);
  EXPECT_EQ(f->IsSilent(), 1);
  std::vector<std::vector<float>> audio(2, Noise(256));
  f.Process(audio, 0, 256);
  EXPECT_EQ(f->IsSilent(), 0);
  f.Prepare(2, 48000.0);
  EXPECT_EQ(f->IsSilent(), 1);
  f->modulatedLines[1].GetData()[0] = -0.5f;
  EXPECT_EQ(f->IsSilent(), 0);

  // Sound stays until silence has refilled the modulated lines (967
  // samples each, and the band-limit filters' tails have died away); what
  // waits in a dry line does not count.
  // Each block of silence afresh: the buffers come back with the output,
  // which fed back as the next input would keep the lines busy.
  f.Process(audio, 0, 256);
  int silentSamples = 0;
  while (f->IsSilent() == 0 && silentSamples < 2 * 48000) {
    for (auto& ch : audio) std::fill(ch.begin(), ch.end(), 0.0f);
    f.Process(audio, 0, 256);
    silentSamples += 256;
  }
  EXPECT_GE(silentSamples, 967);
  EXPECT_EQ(f->IsSilent(), 1);
  f->dryLines[0].GetData()[0] = 0.5f;
  EXPECT_EQ(f->IsSilent(), 1);
  MPluginCallArgs args;
  EXPECT_EQ(f->Dispatch(MAudioEffectPlugin::CommandIsSilent, args), 1);
}

TEST_F(FlangerStateTest, PrepareRestartsLinesFiltersAndSweep) {
  FlangerHarness f;
  f.Prepare(2, 48000.0);
  std::vector<std::vector<float>> audio(2, Noise(512));
  f.Process(audio, 0, 512);
  f.Set(P::Range, 0.005);
  f->Recalculate();
  EXPECT_NE(f->rangeStep, 0.0);
  f.shape->lock = f->lockRef;
  f.Prepare(2, 96000.0);
  EXPECT_DOUBLE_EQ(f->maxRangeSamples, 960.0);
  EXPECT_DOUBLE_EQ(f->rangeSamples, 480.0);  // taken at once after Prepare
  EXPECT_EQ(f->rangeStep, 0.0);
  EXPECT_EQ(f->phase, 0.0);
  EXPECT_EQ(f->lowPassStates[0].words[0], 0.0);
  EXPECT_EQ(f->modulatedLines[0].GetQueued(), 2 * 961 + 5);
  EXPECT_EQ(f->IsSilent(), 1);
  // The shape keeps a lock of its own: its rebuilds never hold off a block.
  EXPECT_EQ(f.shape->lock, nullptr);
  EXPECT_EQ(f->declickers[3].length, 96000);
}

TEST_F(FlangerStateTest, LoadsOldRangeAndSyncForms) {
  const struct {
    const char* text;
    double range;
  } ranges[] = {{"0.02", 0.0008}, {"0.25", 0.01}, {"10", 0.01}, {"x", 0.0}};
  for (const auto& r : ranges) {
    FlangerHarness f;
    f.Prepare(1, 48000.0);
    MXMLItem item{MString("Plugin")};
    item.SetAttribute("parameterRange", r.text);
    f->Load(item);
    EXPECT_DOUBLE_EQ(f->parameters[P::Range].asFloat.value, r.range) << r.text;
    EXPECT_DOUBLE_EQ(f->targetRangeSamples, std::max(1.0, 48000.0 * r.range)) << r.text;
  }
  FlangerHarness f;
  MXMLItem item{MString("Plugin")};
  item.SetAttribute("parametersynclength", "2");
  item.SetAttribute("shape", "0.5");
  f->Load(item);
  EXPECT_EQ(f->parameters[P::SyncLength].asEnum.index.Load(), 6);
  EXPECT_EQ(f.shape->position, 0.5);
  EXPECT_EQ(f.shape->envelopeDepth, 0.0);
  EXPECT_EQ(f.shape->loads, 0);

  MXMLItem withShape{MString("Plugin")};
  MXMLItem* shapeItem = withShape.GetOrAddSubItem("shape");
  (void)shapeItem;
  f->Load(withShape);
  EXPECT_EQ(f.shape->loads, 1);
  f->Save(withShape);
  EXPECT_EQ(f.shape->saves, 1);
  EXPECT_TRUE(withShape.HasAttribute("parameterRange2"));
}

}  // namespace
