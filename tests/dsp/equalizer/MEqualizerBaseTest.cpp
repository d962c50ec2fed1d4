/*
 * Pins down the default bands, the type tables, the width law and the automation parameters of a
 * six-band equalizer. The adapter presents each band as seven consecutive parameters in 0 to 1,
 * and the tests follow values both ways between these and the band fields. Prepare fills a cache
 * of the parameter values, and later edits are reported by comparison with it, so the reporting
 * tests prepare first and register the recording host afterwards. The last test covers the value
 * object that edits a width through Q texts.
 */
#include "dsp/equalizer/MEqualizerBase.h"
#include "dsp/equalizer/MEqualizerProcessor.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Equalizer = MEqualizerProcessor<6, 0, 0>;
using EqualizerAdapter = MEqualizerBase::AutomationAdapterType;

TEST(MEqualizerBaseTest, DefaultBandSet) {
  auto eq = std::make_unique<Equalizer>();
  const auto& bands = eq->GetBands();
  ASSERT_EQ(bands.GetCount(), 6);
  // The bands divide the three decades from 20 Hz to 20 kHz into seven equal parts: x = log10(20)
  // + (i + 1) * 3 / 7, so i = 3 gives 1.30103 + 1.71429 = 3.01532.
  const double x[] = {1.7296014242354099, 2.1581728528068385, 2.586744281378267,
                      3.0153157099496957, 3.443887138521124,  3.872458567092553};
  const int types[] = {1, 0, 0, 0, 0, 2};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const auto& b = *bands[i];
    EXPECT_NEAR(b.x, x[i], 1e-15);
    EXPECT_EQ(b.y, 0.0);
    EXPECT_EQ(b.type, types[i]);
    EXPECT_EQ(b.enabled, i == 3);
    EXPECT_EQ(b.width, 0.8746168546108518);
    EXPECT_EQ(b.order, 0);
    EXPECT_EQ(b.harmonicsDepth, 0.0);
    EXPECT_EQ(b.harmonicsMaxCount, 16);
    EXPECT_EQ(b.harmonicsSemitones, 12.0);
    EXPECT_FALSE(b.harmonicsLinear);
    EXPECT_TRUE(b.left && b.right);
    for (bool on : b.harmonics) EXPECT_TRUE(on);
  }
  EXPECT_NEAR(std::pow(10.0, x[3]), 1035.89, 0.01);
  EXPECT_EQ(MEqualizerBase::kMinX, std::log10(20.0));
  EXPECT_EQ(MEqualizerBase::kMaxX, std::log10(20000.0));
  EXPECT_NEAR(MEqualizerBase::WidthToQ(MEqualizerBase::DefaultWidth()), 1 / std::sqrt(2.0), 1e-12);
}

TEST(MEqualizerBaseTest, SetDefaultBandsKeepsSixAndResetsOtherCounts) {
  auto eq = std::make_unique<Equalizer>();
  auto& bands = eq->GetBands();
  bands[2]->y = 5.0;
  // With false, a set of six is left alone with its edits; any other count tried below, seven or
  // four, rebuilds the bands. With true, six bands are reset as well.
  eq->SetDefaultBands(false);
  EXPECT_EQ(bands[2]->y, 5.0);  // six bands: nothing changes

  bands.Add(new MEqualizerBase::BandPoint());
  eq->SetDefaultBands(false);
  ASSERT_EQ(bands.GetCount(), 6);
  EXPECT_EQ(bands.GetCapacity(), 8);
  EXPECT_EQ(bands[2]->y, 0.0);

  bands[1]->type = 7;
  bands.RemoveAt(5);
  bands.RemoveAt(4);
  eq->SetDefaultBands(false);
  ASSERT_EQ(bands.GetCount(), 6);
  EXPECT_EQ(bands[1]->type, 0);
  EXPECT_EQ(bands[5]->type, 2);

  bands[0]->dynamicGain = 3.0;
  bands[0]->order = 4;
  eq->SetDefaultBands(true);
  EXPECT_EQ(bands[0]->order, 0);
  EXPECT_EQ(bands[0]->dynamicGain, 3.0);  // not the defaults' business
}

TEST(MEqualizerBaseTest, TypePropertiesAndCaptions) {
  // The tables are indexed by type, 0 to 8. Order and slope belong together: a type without an
  // order has slope 0.
  const bool gain[] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
  const bool width[] = {1, 1, 1, 1, 1, 0, 0, 1, 1};
  const bool order[] = {0, 0, 0, 1, 1, 1, 1, 0, 0};
  const int slope[] = {0, 0, 0, 12, 12, 6, 6, 0, 0};
  for (int t = 0; t < 9; ++t) {
    EXPECT_EQ(MEqualizerBase::TypeHasGain(t), gain[t]) << t;
    EXPECT_EQ(MEqualizerBase::TypeHasWidth(t), width[t]) << t;
    EXPECT_EQ(MEqualizerBase::TypeHasOrder(t), order[t]) << t;
    EXPECT_EQ(MEqualizerBase::TypeSlopePerOrder(t), slope[t]) << t;
  }
  EXPECT_EQ(FormatBandTypeCaption(0, 3, " "), MString("Peak"));
  EXPECT_EQ(FormatBandTypeCaption(3, 1, " "), MString("Low-pass (12 dB/oct)"));
  // The slope shown is the slope per order times the order, 12 * 2 = 24 here and 6 * 3 = 18 below.
  // The last argument separates name and slope.
  EXPECT_EQ(FormatBandTypeCaption(3, 2, "<p><i>"), MString("Low-pass<p><i>(24 dB/oct)"));
  EXPECT_EQ(FormatBandTypeCaption(6, 3, " "), MString("High-pass (18 dB/oct)"));
  EXPECT_EQ(FormatBandTypeCaption(8, 1, " "), MString("Notch"));
}

TEST(MEqualizerBaseTest, QAndWidthLaws) {
  // Q = 20 - 19.95 * width^(1/4), so a wider band has a lower Q, down to 0.05 at width 1.
  EXPECT_EQ(MEqualizerBase::WidthToQ(0.0), 20.0);
  EXPECT_NEAR(MEqualizerBase::WidthToQ(1.0), 0.05, 1e-15);
  for (double w : {0.0, 0.1, 0.5, 0.8746168546108518, 1.0}) {
    EXPECT_NEAR(MEqualizerBase::QToWidth(MEqualizerBase::WidthToQ(w)), w, 1e-12);
  }
  EXPECT_EQ(MEqualizerBase::QToWidth(0.0), 1.0);                                   // below the lowest Q 0.05
  // The inverse takes a fourth power, which loses the sign of 20 - Q: 25 and 15 both give (5 /
  // 19.95)^4.
  EXPECT_NEAR(MEqualizerBase::QToWidth(25.0), std::pow(5.0 / 19.95, 4.0), 1e-15);  // folds back
  EXPECT_EQ(MEqualizerBase::QToWidth(std::nan("")), 1.0);
}

// --- parameter adapter ------------------------------------------------------

TEST(MEqualizerAdapterTest, NamesAndNumbering) {
  auto eq = std::make_unique<Equalizer>();
  EqualizerAdapter& a = eq->GetAutomationAdapter();
  EXPECT_EQ(a.GetParameterCount(), 42);
  // An index is band * 7 + kind, counted from zero, while the names count bands from one: 9 = 1 *
  // 7 + 2 is the gain of band 2.
  EXPECT_EQ(a.GetName(9), MString("Equalizer band 2 - Gain 2"));
  EXPECT_EQ(a.GetName(10), MString("Equalizer band 2 - Q 2"));
  EXPECT_EQ(a.GetName(0), MString("Equalizer band 1 - Enable 1"));
  EXPECT_EQ(a.GetName(41), MString("Equalizer band 6 - Harmonics semitones 6"));
  EXPECT_EQ(a.GetName(40), MString("Equalizer band 6 - Harmonics 6"));
  EXPECT_EQ(a.GetShortName(11), a.GetName(11));
  for (int k = 0; k < 42; ++k) {
    // Kinds 0 and 4, enable and type, move in steps.
    EXPECT_EQ(a.IsContinuous(k), k % 7 != 0 && k % 7 != 4) << k;
    EXPECT_EQ(a.GetDefaultValue(k), 0.5);
    EXPECT_EQ(a.GetParameterType(k), 1);
  }
}

TEST(MEqualizerAdapterTest, ValuesMapToTheBandFields) {
  auto eq = std::make_unique<Equalizer>();
  EqualizerAdapter& a = eq->GetAutomationAdapter();
  auto& b = *eq->GetBand(1);  // parameters 7 to 13
  // The third argument makes the call silent: the field changes without a recalculation or an
  // editor update.
  a.SetValue(7, 0.5, true);
  EXPECT_TRUE(b.enabled);
  a.SetValue(7, 0.49, true);
  EXPECT_FALSE(b.enabled);
  a.SetValue(8, 0.25, true);
  EXPECT_NEAR(b.x, std::log10(20.0) + 0.25 * 3.0, 1e-15);
  a.SetValue(9, 0.75, true);
  EXPECT_EQ(b.y, 12.0);
  a.SetValue(10, 0.3, true);
  EXPECT_EQ(b.width, 0.3);
  // The type is v * 8 rounded to the nearest integer, halves going up: 0.0625 gives 0.5 and so
  // type 1, 0.06 gives 0.48 and so type 0.
  const std::pair<double, int> types[] = {{0.5, 4}, {0.0625, 1}, {1.0, 8}, {0.06, 0}, {0.0, 0}};
  for (auto [v, t] : types) {
    a.SetValue(11, v, true);
    EXPECT_EQ(b.type, t) << v;
  }
  a.SetValue(12, 0.25, true);
  EXPECT_EQ(b.harmonicsDepth, -0.5);
  a.SetValue(13, 1.0, true);
  EXPECT_EQ(b.harmonicsSemitones, 48.0);

  // The reverse mapping, parameter by parameter.
  b.enabled = true;
  b.type = 3;
  // Gain 12 dB is (12 + 24) / 48 = 0.75, depth -0.5 is (-0.5 + 1) / 2 = 0.25, and type 3 of 0 to 8
  // is 3 / 8.
  const double expected[] = {1.0, 0.25, 0.75, 0.3, 3.0 / 8, 0.25, 1.0};
  for (int kind = 0; kind < 7; ++kind) EXPECT_NEAR(a.GetValue(7 + kind), expected[kind], 1e-15) << kind;

  // Outside values are clamped; a non-number changes nothing.
  a.SetValue(9, 7.0, true);
  EXPECT_EQ(b.y, 24.0);
  a.SetValue(9, std::nan(""), true);
  EXPECT_EQ(b.y, 24.0);
  a.SetValue(11, -3.0, true);
  EXPECT_EQ(b.type, 0);
  // An index beyond the 42 parameters is ignored when set and reads as 0.
  a.SetValue(99, 0.5, true);
  EXPECT_EQ(a.GetValue(-1), 0.0);
}

TEST(MEqualizerAdapterTest, ParsingReadsTheLeadingNumberInTheKindsUnit) {
  auto eq = std::make_unique<Equalizer>();
  EqualizerAdapter& a = eq->GetAutomationAdapter();
  struct Case {
    int k;
    const char* text;
    double v;
  };
  // All k are below 7, so k is the kind itself, taken for band 1. Numbers are converted from their
  // unit and clamped to 0 to 1, except for enable, where -3 comes through unchanged. So 6 dB gives
  // (6 + 24) / 48 and 12 semitones give (12 - 1) / 47. Text without a leading number counts as 0
  // in its unit.
  const Case cases[] = {
      {0, "1", 1.0},
      {0, "On", 0.0},
      {0, "-3x", -3.0},
      {1, "1 kHz", 0.0},
      {1, "1000", (3.0 - std::log10(20.0)) / 3.0},
      {1, "abc", 0.0},
      {1, "-50", 0.0},
      {1, "99999", 1.0},
      {2, "6 dB", 30.0 / 48},
      {2, "-30", 0.0},
      {3, "0.01", 1.0},
      {3, "20", 0.0},
      {3, "0.7071067811865", std::pow((0.7071067811865 - 20) / 19.95, 4)},
      {4, "High-pass", 0.0},
      {5, "50%", 0.75},
      {5, "-100", 0.0},
      {6, "12", 11.0 / 47},
      {6, "0", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(a.ParseValueText(c.k, MString(c.text)), c.v, 1e-12) << c.k << " " << c.text;
  }
  EXPECT_NEAR(a.ParseValueText(1, MString("1000")), 0.566, 0.001);
}

// Plays both the plug-in host and the editor and records the calls in order. The indices in sent
// are global parameter indices; those in refreshed and opened are bands.
struct RecordingHost : MEqualizerBase::AutomationHost, MEqualizerBase::EditorLink {
  void SendAutomation(int32_t index, double value) override { sent.emplace_back(index, value); }
  void NeedUpdateEditor(EqualizerAdapter&) override { ++editorUpdates; }
  void RefreshBand(int32_t band) override { refreshed.push_back(band); }
  void RefreshAllBands() override { ++allRefreshes; }
  void OpenBandWindow(int32_t band) override { opened.push_back(band); }

  std::vector<std::pair<int32_t, double>> sent;
  std::vector<int32_t> refreshed, opened;
  int editorUpdates = 0, allRefreshes = 0;
};

// Every preparation caches what the adapter reads, for every kind of every
// band: after band edits, and after a report that wrote the cache.
TEST(MEqualizerAdapterTest, APreparationCachesTheAdaptersValues) {
  auto eq = std::make_unique<Equalizer>();
  // Compares exactly, because later reports are decided by comparing with this cache, and a value
  // slightly off could look like a change.
  const auto expectCached = [&] {
    for (int k = 0; k < 42; ++k) EXPECT_EQ(eq->GetCachedParameter(k), eq->GetAutomationAdapter().GetValue(k)) << k;
  };
  eq->Prepare(44100.0);
  expectCached();
  for (int b = 0; b < 6; ++b) {
    MEqualizerBase::BandPoint& band = *eq->GetBand(b);
    band.enabled = b % 2 == 0;
    band.x = 1.5 + 0.4 * b;
    band.y = -20.0 + 7.0 * b;
    band.width = 0.1 + 0.13 * b;
    band.type = b + 2;
    band.harmonicsDepth = -0.9 + 0.3 * b;
    band.harmonicsSemitones = 2.0 + 5.0 * b;
  }
  eq->Prepare(44100.0);
  expectCached();
  // Reported, then put back without a report: the next preparation finds
  // the bands as before but a cache that moved.
  RecordingHost host;
  eq->GetAutomationAdapter().plugin = &host;
  const double gain = eq->GetBand(2)->y;
  // The gain goes from -6 to -3 dB, so the report moves the cached value from 18 / 48 to 21 / 48.
  eq->GetBand(2)->y = gain + 3.0;
  eq->ReportBandParameterChanges(2, 0, 6);
  ASSERT_EQ(host.sent.size(), 1u);
  eq->GetBand(2)->y = gain;
  // A preparation that only compared the bands with the previous one would see no change here and
  // leave 21 / 48 in the cache.
  eq->Prepare(44100.0);
  expectCached();
}

TEST(MEqualizerAdapterTest, BandEditsReportOnlyChangedParametersToARegisteredPlugin) {
  auto eq = std::make_unique<Equalizer>();
  RecordingHost host;
  eq->Prepare(44100.0);
  for (int k = 0; k < 42; ++k) EXPECT_EQ(eq->GetCachedParameter(k), eq->GetAutomationAdapter().GetValue(k));

  // Without a registered plug-in nothing is sent.
  eq->GetBand(3)->y = 12.0;
  eq->OnBandPointChanged(3);
  EXPECT_TRUE(host.sent.empty());

  EqualizerAdapter& a = eq->GetAutomationAdapter();
  a.plugin = &host;
  // Added to the adapter's own index when sending: the gain of band 4 goes out as 100 + 3 * 7 + 2
  // = 123.
  a.firstGlobalIndex = 100;
  eq->SetEditorLink(&host);
  eq->GetBand(3)->y = -6.0;
  eq->GetBand(3)->type = 4;
  eq->OnBandPointChanged(3);
  // Gain (kind 2) and type (kind 4) of band 4; the gain of 12 dB was never
  // reported, so it is compared with the cached value of the preparation.
  const std::vector<std::pair<int32_t, double>> expected = {{100 + 23, 18.0 / 48}, {100 + 25, 0.5}};
  EXPECT_EQ(host.sent, expected);
  EXPECT_EQ(host.refreshed, std::vector<int32_t>{3});
  eq->OnBandPointChanged(3);
  EXPECT_EQ(host.sent.size(), 2u);  // nothing changed since
  // Disabled bands yield no section, and only band 4 is on by default, so the single section is
  // the edited high-pass.
  EXPECT_EQ(eq->GetSections().count, 1);
  EXPECT_EQ(eq->GetSections().bands[0].type, MAudioFilters::HighPass);

  // A value set from outside recalculates and asks for an editor update.
  a.SetValue(14, 1.0, false);  // band 3 on
  EXPECT_EQ(eq->GetSections().count, 2);
  EXPECT_EQ(host.editorUpdates, 1);
  a.SetValueIfChanged(14, 1.0, false);
  EXPECT_EQ(host.editorUpdates, 1);
  a.SetValue(15, 0.5, true);  // silent: no recalculation
  EXPECT_EQ(host.editorUpdates, 1);
  // Refreshes all bands of the editor in one call, which the silent change before it did not do.
  a.NotifyValueChanged();
  EXPECT_EQ(host.allRefreshes, 1);
  eq->OpenBandWindow(4);
  // There is no band with index 9, so the request is dropped.
  eq->OpenBandWindow(9);
  EXPECT_EQ(host.opened, std::vector<int32_t>{4});
}

}  // namespace

namespace {

TEST(MEqualizerValueQTest, EditsTheBandWidthAsQ) {
  MEqualizerBase::BandPoint band;
  band.width = 3.0;
  // The object works on band.width through the pointer. Its range and steps are those of the
  // width, 0 to 1, while its text shows and reads Q.
  MEqualizerBase::MValueQ q(&band);
  EXPECT_EQ(band.width, 1.0);  // brought into the range on construction
  EXPECT_EQ(q.GetDefaultValue(), MEqualizerBase::DefaultWidth());
  EXPECT_EQ(q.GetMinimum(), 0.0);
  EXPECT_EQ(q.GetMaximum(), 1.0);
  EXPECT_NEAR(q.GetSmallStep(), 0.001, 1e-15);
  EXPECT_NEAR(q.GetLargeStep(), 0.01, 1e-15);
  EXPECT_EQ(q.GetName(), MString("value"));

  band.width = MEqualizerBase::DefaultWidth();
  EXPECT_EQ(q.FormatValue(), MString("0.71"));
  EXPECT_TRUE(q.ParseText(MString("0.01")));  // below the lowest Q
  EXPECT_EQ(band.width, 1.0);
  // ParseText returns whether the value changed, and the width is already 1.0 here.
  EXPECT_FALSE(q.ParseText(MString("0.01")));
  EXPECT_TRUE(q.ParseText(MString("25")));  // folds back to about 15
  EXPECT_NEAR(band.width, std::pow(5.0 / 19.95, 4.0), 1e-15);
  EXPECT_EQ(q.FormatValue(), MString("15.00"));
  EXPECT_TRUE(q.ParseText(MString("2 wide")));
  EXPECT_NEAR(MEqualizerBase::WidthToQ(band.width), 2.0, 1e-12);
  EXPECT_TRUE(q.ParseText(MString("none")));  // no number: Q 0, the widest
  EXPECT_EQ(band.width, 1.0);

  // Without a band the object edits a value of its own, starting at the default width. Q 20 sets
  // it to 0 and leaves the band above as it was.
  MEqualizerBase::MValueQ own(nullptr);
  EXPECT_EQ(own.GetValue(), MEqualizerBase::DefaultWidth());
  EXPECT_TRUE(own.ParseText(MString("20")));
  EXPECT_EQ(own.GetValue(), 0.0);
  EXPECT_EQ(band.width, 1.0);
}

}  // namespace
