/*
 * Covers the band set without an adapter around it: parameter records, default layout, text
 * conversion, the band operations and the step from records to processing state. The records hold
 * what the user sets, in dB, panorama and log10 of Hz; OnGlobalChange or ApplyPendingChanges turns
 * them into gain factors, panoramas and crossover designs. SetLayout therefore writes records
 * only, and a test that looks at the processing state has to apply them first. Effects with a
 * single name as their state show which effect's settings ended up in which band.
 */
#include "multiband/MMultiBandBands.h"
#include "plugin/MAudioEffectPlugin.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// An effect whose whole state is one name, saved and loaded as "id".
class NamedEffect : public MAudioEffectPlugin {
 public:
  void Process(const MPluginProcessingInfo*, float* const*, float* const*, int32_t) override {}
  bool Save(MXMLItem& item) override {
    item.SetAttribute("id", id);
    return true;
  }
  // A state without the attribute loads as "?", so a lost state shows up in a comparison as
  // neither an "e" name nor "default".
  bool Load(MXMLItem& item) override {
    id = item.GetAttributeOrDefault("id", "?");
    return true;
  }
  MString id;
};

// A band set with six named effects ("e0" .. "e5") and the default state
// "default"; counts the band graph rebuilds.
class Bands : public MMultiBandBands {
 public:
  // Runs after the base constructor has made its default bands, so the names and the default state
  // set here are not touched by that. The band set receives pointers to the effects, which are
  // members of this object.
  Bands() {
    defaultEffectState = std::make_unique<MXMLItem>("effect");
    defaultEffectState->SetAttribute("id", "default");
    for (int32_t b = 0; b < kMaxBands; ++b) {
      effects[b].id = MString("e") + MString::FromInteger(b);
      SetEffect(b, &effects[b]);
    }
    SetSampleRate(48000.0);
  }
  NamedEffect effects[kMaxBands];
  // Counts from zero once the base is constructed: a virtual call made inside the base constructor
  // does not reach the override below.
  int32_t graphRebuilds = 0;

 protected:
  void InitBandGraph() override { ++graphRebuilds; }
};

std::string Id(const NamedEffect& e) { return vellisant::test::ToUtf8(e.id); }

// One band more than there are frequencies, so an empty list gives a single band. Nothing is
// designed here, and the effects keep their names.
void SetLayout(Bands& bands, std::vector<double> hz) {
  bands.bandCount = static_cast<int32_t>(hz.size()) + 1;
  for (size_t i = 0; i < hz.size(); ++i) bands.limits[i].asFloat.value = std::log10(hz[i]);
  for (int32_t b = 0; b < bands.bandCount; ++b) {
    bands.gains[b].asFloat.value = 1.0 + b;
    bands.pans[b].asFloat.value = 0.1 * b;
  }
}

// Rounded to whole Hz, because a frequency stored as log10 does not come back exactly.
std::vector<double> Crossovers(const Bands& bands) {
  std::vector<double> hz;
  for (int32_t i = 0; i < bands.bandCount - 1; ++i) hz.push_back(std::round(bands.GetLimitFrequency(i)));
  return hz;
}

std::vector<std::string> EffectIds(const Bands& bands) {
  std::vector<std::string> ids;
  for (int32_t b = 0; b < bands.bandCount; ++b) ids.push_back(Id(bands.effects[b]));
  return ids;
}

// Copies the atomic flags into plain ints, which vectors can compare and gtest can print.
std::vector<int> Flags(const MRelaxedAtomic<uint8_t>* flags, int32_t count) {
  std::vector<int> out;
  for (int32_t b = 0; b < count; ++b) out.push_back(flags[b]);
  return out;
}

}  // namespace

TEST(MMultiBandBandsTest, ConstructionGivesTheRecordsAndThreeDefaultBands) {
  Bands bands;
  EXPECT_EQ(bands.bandCount, 3);
  // One crossover fewer than bands, so three bands give two frequencies.
  EXPECT_EQ(Crossovers(bands), (std::vector<double>{200.0, 2000.0}));
  EXPECT_EQ(bands.editedBand, 1);
  EXPECT_EQ(bands.crossoverMode, 1);
  EXPECT_EQ(bands.dryWetAffectsInputGain, 1);
  EXPECT_EQ(bands.dryWetAffectsInputPan, 1);
  EXPECT_EQ(bands.expandedBand, -1);
  EXPECT_EQ(bands.dryWet.name, MString("Dry/wet"));
  EXPECT_EQ(bands.limits[4].name, MString("Band limit 5"));
  EXPECT_EQ(bands.gains[5].name, MString("Band gain 6"));
  EXPECT_EQ(bands.pans[0].name, MString("Band panorama 1"));
  // Limits are kept as log10 of Hz: 4.30103 is 20 kHz and 1.30103 is 20 Hz. The record's own
  // default is thus 20 Hz and independent of the 200 and 2000 Hz of the default layout.
  EXPECT_DOUBLE_EQ(bands.limits[3].asFloat.maximum, 4.301029995663981);
  EXPECT_DOUBLE_EQ(bands.limits[3].asFloat.defaultValue, 1.3010299956639813);
  // Only the limits (and, until it is wrapped, "Dry/wet") are randomisable.
  EXPECT_TRUE(bands.limits[0].flags.Has(MPluginParameter::FlagRandomizable));
  EXPECT_TRUE(bands.dryWet.flags.Has(MPluginParameter::FlagRandomizable));
  EXPECT_FALSE(bands.gains[0].flags.Has(MPluginParameter::FlagRandomizable));
  EXPECT_FALSE(bands.pans[0].flags.Has(MPluginParameter::FlagRandomizable));
  EXPECT_FALSE(bands.inputGain.flags.Has(MPluginParameter::FlagRandomizable));
}

// A panorama text reads back as the panorama it shows; a plain number is
// percent.
TEST(MMultiBandBandsTest, PanoramaTextsReadBackAsShown) {
  MPluginParameter record;
  record.InitFloat("Band panorama 1", "pan1", "", -1.0, 1.0, 0.0, "", &ConvertBandPanorama);
  const struct {
    double pan;
    const char* text;
  } cases[] = {{0.0, "center"}, {-0.13, "13% left"}, {0.29, "29% right"}, {1.0, "100% right"}, {-1.0, "100% left"}};
  for (const auto& c : cases) {
    MString out;
    // 0.5 is none of the expected values, so a text that was not understood would leave it there
    // and fail the check.
    record.asFloat.value = 0.5;
    // The function works both ways: a text given is parsed into the record, an empty one makes it
    // write the current value to out.
    ConvertBandPanorama(out, record, MString(c.text));
    EXPECT_NEAR(record.asFloat.value.Load(), c.pan, 0.01) << c.text;
    ConvertBandPanorama(out, record, MString());
    EXPECT_EQ(out, MString(c.text));
  }
  MString out;
  ConvertBandPanorama(out, record, MString("-25"));
  EXPECT_DOUBLE_EQ(record.asFloat.value.Load(), -0.25);
  // Typed 50 is half right; no range check, a tiny value shows the centre.
  ConvertBandPanorama(out, record, MString("50"));
  EXPECT_DOUBLE_EQ(record.asFloat.value.Load(), 0.5);
  ConvertBandPanorama(out, record, MString());
  EXPECT_EQ(out, MString("50% right"));
  // 250 percent is stored as 2.5, although the record was set up for -1 to 1.
  ConvertBandPanorama(out, record, MString("250"));
  EXPECT_DOUBLE_EQ(record.asFloat.value.Load(), 2.5);
  record.asFloat.value = 1e-60;
  ConvertBandPanorama(out, record, MString());
  EXPECT_EQ(out, MString("center"));
}

TEST(MMultiBandBandsTest, TheDefaultBandCountComesFromTheConfigurationWithinOneToSix) {
  const std::pair<const char*, int32_t> cases[] = {
      {nullptr, 3}, {"1", 1}, {"6", 6},           {"4", 4},    {"0", 1},
      {"-2", 1},    {"7", 6}, {"99999999999", 6}, {"many", 3}, {"", 3},
  };
  // Numbers outside the range go to the nearer end, also 99999999999, which does not fit 32 bits
  // and still gives 6. Text that is no number, or is empty, gives 3 as a missing attribute does.
  for (const auto& [text, expected] : cases) {
    MXMLItem configuration("Configuration");
    if (text != nullptr) configuration.SetAttribute("DefaultBandCount", text);
    EXPECT_EQ(MMultiBandBands::ReadDefaultBandCount(configuration), expected) << (text ? text : "(missing)");
  }
}

// The band operations' cases, each from a layout with band effects e0 ..
// e5 and gains 1 + b dB, panoramas 0.1 b.
TEST(MMultiBandBandsTest, BandOperations) {
  struct Case {
    const char* what;
    std::vector<double> before;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*operation)(Bands&);
    std::vector<double> crossovers;
    std::vector<std::string> effects;
    int32_t edited;  // -1: not checked
    std::vector<double> gains;
    std::vector<int> mutes;
    std::vector<int> solos;
  };
  // InsertBand takes a band, a limit as log10 of Hz and whether the new band goes before it. At
  // 500 Hz band 1 (200 to 2000 Hz) is split: the new band 2 loads the default effect state and
  // copies the 2 dB gain, and old band 2 moves up to slot 3. Inserted before band 0, the new band
  // takes slot 0 instead.
  const Case cases[] = {
      {"insert after band 1 at 500 Hz",
       {200.0, 2000.0},
       [](Bands& b) { b.InsertBand(1, std::log10(500.0), false); },
       {200.0, 500.0, 2000.0},
       {"e0", "e1", "default", "e2"},
       2,
       {1.0, 2.0, 2.0, 3.0},
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"insert before band 0 at 100 Hz",
       {1000.0},
       [](Bands& b) { b.InsertBand(0, std::log10(100.0), true); },
       {100.0, 1000.0},
       {"default", "e0", "e1"},
       0,
       {1.0, 1.0, 2.0},
       {0, 0, 0},
       {0, 0, 0}},
      {"delete band 0",
       {200.0, 2000.0},
       [](Bands& b) { b.DeleteBand(0); },
       {2000.0},
       {"e1", "e2"},
       -1,
       {2.0, 3.0},
       {0, 0},
       {0, 0}},
      {"delete band 2",
       {200.0, 2000.0},
       [](Bands& b) { b.DeleteBand(2); },
       {200.0},
       {"e0", "e1"},
       -1,
       {1.0, 2.0},
       {0, 0},
       {0, 0}},
      {"default bands of 4",
       {200.0, 2000.0},
       [](Bands& b) {
         // Set so that the reset has something to undo; the mute must be gone afterwards.
         b.mute[1] = 1;
         b.bypass[2] = 1;
         b.CreateDefaultBands(4, true);
       },
       {200.0, 1000.0, 5000.0},
       {"default", "default", "default", "default"},
       2,
       {0.0, 0.0, 0.0, 0.0},
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"solo band 2 of 4",
       {200.0, 1000.0, 5000.0},
       [](Bands& b) { b.SetSolo(2, true); },
       {200.0, 1000.0, 5000.0},
       {"e0", "e1", "e2", "e3"},
       -1,
       {1.0, 2.0, 3.0, 4.0},
       {1, 1, 0, 1},
       {0, 0, 1, 0}},
      {"solo band 2 of 4 twice",
       {200.0, 1000.0, 5000.0},
       [](Bands& b) {
         // Button 1 is solo. The first click mutes the three other bands, the second takes both
         // the solo and those mutes back.
         b.OnBandButtonClicked(2, 1);
         b.OnBandButtonClicked(2, 1);
       },
       {200.0, 1000.0, 5000.0},
       {"e0", "e1", "e2", "e3"},
       -1,
       {1.0, 2.0, 3.0, 4.0},
       {0, 0, 0, 0},
       {0, 0, 0, 0}},
      {"mute bands 0 and 2 of 3 by hand",
       {200.0, 2000.0},
       [](Bands& b) {
         // Button 0 is mute. With bands 0 and 2 muted only band 1 is heard, which is the same
         // state as soloing it, so its solo flag is expected to be set.
         b.OnBandButtonClicked(0, 0);
         b.OnBandButtonClicked(2, 0);
       },
       {200.0, 2000.0},
       {"e0", "e1", "e2"},
       -1,
       {1.0, 2.0, 3.0},
       {1, 0, 1},
       {0, 1, 0}},
      {"solo the only band", {}, [](Bands& b) { b.SetSolo(0, true); }, {}, {"e0"}, -1, {1.0}, {0}, {0}},
      {"insert into six bands changes nothing",
       {100.0, 300.0, 1000.0, 3000.0, 8000.0},
       [](Bands& b) { b.InsertBand(2, std::log10(500.0), false); },
       {100.0, 300.0, 1000.0, 3000.0, 8000.0},
       {"e0", "e1", "e2", "e3", "e4", "e5"},
       -1,
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0},
       {0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0}},
      {"insert outside the band's edges changes nothing",
       {200.0, 2000.0},
       [](Bands& b) { b.InsertBand(0, std::log10(500.0), false); },
       {200.0, 2000.0},
       {"e0", "e1", "e2"},
       -1,
       {1.0, 2.0, 3.0},
       {0, 0, 0},
       {0, 0, 0}},
      {"delete the only band changes nothing", {}, [](Bands& b) { b.DeleteBand(0); }, {}, {"e0"}, -1, {1.0}, {0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bands bands;
    // A fresh band set for each case, so no operation sees what an earlier one left behind.
    SetLayout(bands, c.before);
    c.operation(bands);
    EXPECT_EQ(Crossovers(bands), c.crossovers);
    EXPECT_EQ(EffectIds(bands), c.effects);
    if (c.edited >= 0) {
      EXPECT_EQ(bands.editedBand, c.edited);
    }
    std::vector<double> gains;
    // Only the active bands are compared; slots beyond bandCount may keep old values.
    for (int32_t b = 0; b < bands.bandCount; ++b) gains.push_back(bands.gains[b].asFloat.value.Load());
    EXPECT_EQ(gains, c.gains);
    EXPECT_EQ(Flags(bands.mute, bands.bandCount), c.mutes);
    EXPECT_EQ(Flags(bands.solo, bands.bandCount), c.solos);
  }
}

TEST(MMultiBandBandsTest, AnInsertedBandIsUnmutedAndUnbypassedAndKeepsThePanoramaItWasSplitFrom) {
  Bands bands;
  SetLayout(bands, {200.0, 2000.0});
  // Band 1, the one to be split, is muted and bypassed, and band 2 is muted, so that copying and
  // shifting of the flags can be told apart.
  bands.mute[1] = 1;
  bands.bypass[1] = 1;
  bands.mute[2] = 1;
  bands.InsertBand(1, std::log10(500.0), false);
  // The flags 0, 1, 1 become 0, 1, 0, 1: the new band starts unmuted in slot 2, and the mute of
  // old band 2 moves with it to slot 3.
  EXPECT_EQ(Flags(bands.mute, 4), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(Flags(bands.bypass, 4), (std::vector<int>{0, 1, 0, 0}));
  // 0.1 is the panorama of band 1, which was split, and 0.2 that of old band 2, now one slot
  // higher.
  EXPECT_DOUBLE_EQ(bands.pans[2].asFloat.value.Load(), 0.1);
  EXPECT_DOUBLE_EQ(bands.pans[3].asFloat.value.Load(), 0.2);
  EXPECT_GT(bands.graphRebuilds, 0);
}

TEST(MMultiBandBandsTest, OnGlobalChangeSetsTheMixStateOfActiveBandsAndNeutralOthers) {
  Bands bands;
  // Two active bands, so slots 2 to 5 are inactive.
  SetLayout(bands, {1000.0});
  bands.gains[0].asFloat.value = 6.0;
  bands.gains[1].asFloat.value = -6.0;
  bands.gains[2].asFloat.value = 12.0;  // an inactive slot keeps its record
  bands.pans[1].asFloat.value = -0.5;
  bands.pans[2].asFloat.value = 0.7;
  bands.OnGlobalChange(false);
  EXPECT_NEAR(bands.gainFactors[0], 1.9952623, 1e-6);
  EXPECT_NEAR(bands.gainFactors[1], 0.5011872, 1e-6);
  // Slot 2 has 12 dB and 0.7 in its records, yet its mix state must be neutral, a factor of 1 and
  // no panorama.
  for (int32_t b = 2; b < 6; ++b) {
    EXPECT_EQ(bands.gainFactors[b], 1.0);
    EXPECT_EQ(bands.panoramas[b], 0.0);
  }
  EXPECT_EQ(bands.panoramas[1], -0.5);
  EXPECT_EQ(bands.iirCrossover.BandCount(), 2);
  EXPECT_EQ(bands.linearPhaseActive, 0);
}

TEST(MMultiBandBandsTest, CrossoversOutOfOrderReachTheDesignInThatOrder) {
  Bands bands;
  SetLayout(bands, {5000.0, 300.0});
  bands.OnGlobalChange(false);
  // The design's low-pass of crossover 0 sits at 5 kHz, that of crossover 1
  // at 300 Hz: the magnitude at 1 kHz of their first sections says which.
  const auto& design = bands.iirCrossover.Design();
  const auto gainAt = [](const MAudioFilters::Filter<double>& f, double hz) {
    // The magnitude of a second-order section at one frequency, with z1 as the delay of one sample
    // at 48 kHz.
    const double w = 2.0 * 3.141592653589793 * hz / 48000.0;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return std::abs((f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1() * z1 + f.a2() * z2));
  };
  EXPECT_GT(gainAt(design.lowPass[0].sections[0], 1000.0), 0.9);
  // Nothing sorts the limits. A second-order low-pass at 300 Hz leaves roughly (300 / 1000)^2 =
  // 0.09 at 1 kHz, while one at 5 kHz lets it pass.
  EXPECT_LT(gainAt(design.lowPass[1].sections[0], 1000.0), 0.2);
}

// At 22.05 kHz the limits 14.2 and 20 kHz lie above 0.49 of the rate: both
// crossovers are designed there (10804.5 Hz), the band between them as for
// equal limits, the limit below as it is.
TEST(MMultiBandBandsTest, LimitsAboveWhatTheRateTakesAreDesignedJustBelowHalfOfIt) {
  const double rate = 22050.0;
  const double designed[] = {1000.0, 0.49 * rate, 0.49 * rate};
  Bands bands;
  // Replaces the 48 kHz of the constructor; it has to be set before OnGlobalChange, which designs
  // for the current rate.
  bands.SetSampleRate(rate);
  SetLayout(bands, {1000.0, 14200.0, 20000.0});
  bands.OnGlobalChange(false);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bands.iirCrossover.Design().lowPass[i].sections[0].frequency, designed[i]) << i;
    EXPECT_EQ(bands.iirCrossover.Design().highPass[i].sections[0].frequency, designed[i]) << i;
  }
  // The linear-phase split answers an impulse as one designed at those
  // frequencies does.
  for (uint8_t fixedQ : {0, 1}) {
    SCOPED_TRACE(int(fixedQ));
    bands.linearPhaseCrossover = 1;
    bands.linearPhaseCrossoverFixedQ = fixedQ;
    // Needed in each round, since the flags written above take effect only when the state is
    // applied.
    bands.OnGlobalChange(false);
    MLinearPhaseCrossover expected;
    // The reference gets the frequencies already limited to 10804.5 Hz, so equal outputs show that
    // the band set limits them in the same way for this split.
    expected.SetBands(4, designed, rate, fixedQ != 0);
    MLinearPhaseCrossover* crossovers[] = {&bands.linearPhaseCrossoverDesign, &expected};
    std::vector<float> out[2][4];
    for (int32_t k = 0; k < 2; ++k) {
      auto state = std::make_unique<MLinearPhaseCrossoverChannelState>();
      // One block of 6144 samples, twice the delay of 3072, holds the whole response.
      std::vector<float> impulse(6144, 0.0f);
      impulse[0] = 1.0f;
      crossovers[k]->BeginBlock();
      ASSERT_EQ(crossovers[k]->BandCount(), 4);
      for (int32_t b = 0; b < 4; ++b) {
        out[k][b].resize(impulse.size());
        crossovers[k]->ProcessBand(*state, b, impulse.data(), out[k][b].data(), int32_t(impulse.size()));
      }
    }
    // Exact equality of the samples: both designs come from the same frequencies, so not even
    // rounding may differ.
    for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(out[0][b], out[1][b]) << "band " << b;
  }
}

TEST(MMultiBandBandsTest, ALimitChangeRedesignsOnlyAtTheNextBlockStart) {
  Bands bands;
  SetLayout(bands, {1000.0});
  bands.OnGlobalChange(false);
  const double before = bands.iirCrossover.Design().lowPass[0].sections[0].b0;
  // A wrapper's value change (possibly a modulator, possibly every
  // sub-block) only marks the change.
  bands.limits[0].asFloat.value = std::log10(2000.0);
  bands.gains[0].asFloat.value = 6.0;
  // Safe to call often, because it designs nothing: both the coefficient and the gain factor keep
  // their old values until the changes are applied.
  bands.OnBandParameterChanged();
  EXPECT_EQ(bands.iirCrossover.Design().lowPass[0].sections[0].b0, before);
  EXPECT_NEAR(bands.gainFactors[0], 1.1220185, 1e-6);  // still the 1 dB of the layout
  // Applies the limit and the gain together, the step that a block start performs.
  bands.ApplyPendingChanges();
  EXPECT_NE(bands.iirCrossover.Design().lowPass[0].sections[0].b0, before);
  EXPECT_NEAR(bands.gainFactors[0], 1.9952623, 1e-6);
}

// A limit's text reads back as the frequency it shows, kHz included, and
// no text takes a limit outside 20 Hz .. 20 kHz.
TEST(MMultiBandBandsTest, ALimitTextReadsBackAsTheFrequencyItShows) {
  Bands bands;
  MPluginParameter& limit = bands.limits[0];
  // "1.00kHz" shows that the space before the unit is optional. 5 Hz and 100 kHz lie outside the
  // range and are set to its ends.
  const std::pair<const char*, double> cases[] = {
      {"250 Hz", std::log10(250.0)},     {"14.7 kHz", std::log10(14700.0)}, {"1.00kHz", 3.0},
      {"20.0 kHz", std::log10(20000.0)}, {"5 Hz", std::log10(20.0)},        {"100 kHz", std::log10(20000.0)},
  };
  for (const auto& [text, expected] : cases) {
    MString output;
    // A parse changes the record only; the output text stays empty.
    ConvertBandLimit(output, limit, MString(text));
    EXPECT_NEAR(limit.asFloat.value.Load(), expected, 1e-12) << text;
    EXPECT_TRUE(output.IsEmpty()) << text;
  }
  // A plain number is Hz; one that is not positive leaves the limit.
  MString output;
  ConvertBandLimit(output, limit, MString("1000"));
  EXPECT_DOUBLE_EQ(limit.asFloat.value.Load(), 3.0);
  // Zero and negative numbers have no logarithm, so the limit stays at the 1000 Hz set just
  // before.
  for (const char* text : {"0", "-100"}) {
    ConvertBandLimit(output, limit, MString(text));
    EXPECT_DOUBLE_EQ(limit.asFloat.value.Load(), 3.0) << text;
  }
  // What is shown parses back to itself.
  limit.asFloat.value = std::log10(14700.0);
  MString shown;
  ConvertBandLimit(shown, limit, MString());
  MString ignored;
  ConvertBandLimit(ignored, limit, shown);
  // The shown text is rounded, so the value returns only approximately; 1e-3 in log10 is about 34
  // Hz at 14.7 kHz.
  EXPECT_NEAR(limit.asFloat.value.Load(), std::log10(14700.0), 1e-3);
}
