/*
 * Checks how equalizer bands are saved to and loaded from XML attributes, including defaults and
 * odd input. Save and Load wrap an element in a store context whose mode, 1 or 0, sets the
 * direction of one shared routine, so a saved element can be loaded straight back. Parse builds
 * elements from literal text that a save would not write. The list tests then work on the bands
 * held by an equalizer, and the last test covers the texts of its automation parameters.
 */
#include "dsp/equalizer/MEqualizerBase.h"
#include "dsp/equalizer/MEqualizerProcessor.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Band = MEqualizerBase::BandPoint;

// The band is not const because the same StoreBands call also loads; mode 1 makes it write.
void Save(Band& band, MXMLItem& e) {
  MXMLStoreContext context(1, &e);
  MEqualizerBase::StoreBands(band, context);
}

void Load(Band& band, MXMLItem& e) {
  // Absent attributes do not all act alike: x, y and type keep what the band held, while enabled,
  // q and order take the defaults of the format.
  MXMLStoreContext context(0, &e);
  MEqualizerBase::StoreBands(band, context);
}

// The fallback text tells an absent attribute from an empty one, so a test can show that a default
// was left out.
MString Attr(MXMLItem& e, const char* name) { return e.GetAttributeOrDefault(MString(name), MString("<none>")); }

std::unique_ptr<MXMLItem> Parse(const char* xml) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(xml), static_cast<int32_t>(std::strlen(xml)));
  stream.Seek(0, 0);
  auto root = std::make_unique<MXMLItem>(MString());
  EXPECT_TRUE(root->Load(stream));
  return root;
}

// Returns a copy, because the equalizer that holds the band is destroyed on return. Index 3 is the
// one band enabled by default, so saving it writes no enabled attribute.
MEqualizerBase::BandPoint DefaultBand4() {
  auto eq = std::make_unique<MEqualizerProcessor<6, 0, 0>>();
  return *eq->GetBand(3);
}

TEST(MEqualizerBandStorageTest, ADefaultBandWritesOnlyItsPositionQAndType) {
  Band band = DefaultBand4();
  MXMLItem e{MString("point")};
  Save(band, e);
  ASSERT_EQ(e.GetAttributeCount(), 4);
  EXPECT_EQ(Attr(e, "x"), MString("3.01531570995"));
  EXPECT_EQ(Attr(e, "y"), MString("0"));
  // The width is stored as Q: 20 - 19.95 * 0.8746^0.25 gives 0.707107.
  EXPECT_EQ(Attr(e, "q"), MString("0.707107"));
  EXPECT_EQ(Attr(e, "type"), MString("Peak"));
  ASSERT_EQ(e.GetSubItemCount(), 1);
  EXPECT_EQ(e.GetSubItemAt(0)->GetName(), MString("Harmonics"));
  EXPECT_EQ(e.GetSubItemAt(0)->GetAttributeCount(), 0);
}

TEST(MEqualizerBandStorageTest, EveryFieldRoundTripsAndDefaultsDropStaleAttributes) {
  Band band;
  band.x = 2.123456789012345;
  band.y = -7.25;
  band.enabled = false;
  band.width = 0.3;
  band.type = 4;
  band.order = 3;
  band.harmonicsDepth = -0.5;
  band.harmonicsMaxCount = 4;
  band.harmonicsSemitones = 7.0;
  band.harmonicsLinear = true;
  band.left = false;
  band.right = false;
  band.harmonics[3] = false;
  band.harmonics[15] = false;

  MXMLItem e{MString("EqBand")};
  Save(band, e);
  EXPECT_EQ(Attr(e, "x"), MString("2.12345678901"));
  EXPECT_EQ(Attr(e, "enabled"), MString("0"));
  EXPECT_EQ(Attr(e, "q"), DoubleToString(20 - 19.95 * std::pow(0.3, 0.25), 6));
  EXPECT_EQ(Attr(e, "type"), MString("HighPass"));
  EXPECT_EQ(Attr(e, "Order"), MString("3"));
  EXPECT_EQ(Attr(e, "Harmonics.Depth"), MString("-0.5"));
  EXPECT_EQ(Attr(e, "Harmonics.MaxCount"), MString("4"));
  EXPECT_EQ(Attr(e, "Harmonics.Semitones"), MString("7"));
  EXPECT_EQ(Attr(e, "Harmonics.Linear"), MString("1"));
  EXPECT_EQ(Attr(e, "L"), MString("0"));
  EXPECT_EQ(Attr(e, "R"), MString("0"));
  // The second save below must reuse this child rather than replace it, since the reference is
  // read again afterwards.
  MXMLItem& harmonics = *e.GetRequiredSubItem(MString("Harmonics"));
  EXPECT_EQ(harmonics.GetAttributeCount(), 2);
  EXPECT_EQ(Attr(harmonics, "Item3"), MString("0"));
  EXPECT_EQ(Attr(harmonics, "Item15"), MString("0"));

  Band back;
  Load(back, e);
  // Rounding to eleven decimals shifts x by at most about 5e-12, within this tolerance.
  EXPECT_NEAR(back.x, band.x, 1e-11);
  EXPECT_EQ(back.y, band.y);
  EXPECT_EQ(back.enabled, false);
  EXPECT_NEAR(back.width, 0.3, 1e-5);  // through the six-decimal Q
  EXPECT_EQ(back.type, 4);
  EXPECT_EQ(back.order, 3);
  EXPECT_EQ(back.harmonicsDepth, -0.5);
  EXPECT_EQ(back.harmonicsMaxCount, 4);
  EXPECT_EQ(back.harmonicsSemitones, 7.0);
  EXPECT_TRUE(back.harmonicsLinear);
  EXPECT_FALSE(back.left || back.right);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(back.harmonics[k], k != 3 && k != 15) << k;

  // Saving the defaults into the same element removes what they wrote.
  Band plain = DefaultBand4();
  Save(plain, e);
  EXPECT_EQ(e.GetAttributeCount(), 4);
  EXPECT_EQ(Attr(e, "enabled"), MString("<none>"));
  EXPECT_EQ(harmonics.GetAttributeCount(), 0);
  EXPECT_EQ(e.GetSubItemCount(), 1);
}

TEST(MEqualizerBandStorageTest, LoadingFillsMissingAttributesAndReadsOddTexts) {
  auto doc = Parse(
      "<r>"
      "<point/>"
      "<point enabled=\"abc\" q=\"25\" type=\"bogus\"/>"
      "<point ENABLED=\"-1\" Q=\"0.01\" TYPE=\"lowpass6\" order=\"2x\" l=\"0\"/>"
      "<point enabled=\"256\" x=\"nope\" y=\"3.5dB\"><Harmonics Item2=\"0\"><Item3 value=\"0\"/></Harmonics></point>"
      "</r>");
  MXMLItem& root = *doc;
  // The bands start with values unlike the defaults, so a kept field can be told from a reset one:
  // without attributes, type 2 stays but order 7 turns to 0.
  Band bands[4];
  for (Band& b : bands) {
    b.x = 2.5;
    b.y = 1.0;
    b.type = 2;
    b.order = 7;
    b.harmonics[5] = false;
  }
  for (int i = 0; i < 4; ++i) Load(bands[i], *root.GetSubItemAt(i));

  // An empty element: x, y and type stay; the rest takes the defaults of the
  // format, and the missing Q is read as Q 0, the widest band.
  EXPECT_EQ(bands[0].x, 2.5);
  EXPECT_EQ(bands[0].y, 1.0);
  EXPECT_EQ(bands[0].type, 2);
  EXPECT_TRUE(bands[0].enabled);
  EXPECT_EQ(bands[0].width, 1.0);
  EXPECT_EQ(bands[0].order, 0);
  EXPECT_EQ(bands[0].harmonicsMaxCount, 16);
  EXPECT_FALSE(bands[0].harmonics[5]);  // no Harmonics child: switches kept

  // Text without a leading number reads as 0, so abc switches the band off. An unknown type name
  // gives type 0 instead of keeping the earlier 2.
  EXPECT_FALSE(bands[1].enabled);
  EXPECT_NEAR(bands[1].width, std::pow(5.0 / 19.95, 4.0), 1e-12);  // Q 25 folds back to about 15
  EXPECT_NEAR(20 - 19.95 * std::pow(bands[1].width, 0.25), 15.0, 1e-9);
  EXPECT_EQ(bands[1].type, 0);

  // Attribute and type names match in any case, -1 counts as on because it is not zero, and 2x
  // gives its leading 2.
  EXPECT_TRUE(bands[2].enabled);
  EXPECT_EQ(bands[2].width, 1.0);  // below the lowest Q
  EXPECT_EQ(bands[2].type, 5);
  EXPECT_EQ(bands[2].order, 2);
  EXPECT_FALSE(bands[2].left);
  EXPECT_TRUE(bands[2].right);

  EXPECT_FALSE(bands[3].enabled);  // an 8-bit field keeps the low bits of 256
  // An unreadable x becomes 0, unlike a missing one, which keeps the old 2.5. A single band is not
  // brought into the model ranges; the list load in the next test is.
  EXPECT_EQ(bands[3].x, 0.0);
  EXPECT_EQ(bands[3].y, 3.5);
  // A switch can be an attribute or a child with a value. Once a Harmonics element is present,
  // switches it does not mention go on, so switch 5 returns from off.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(bands[3].harmonics[k], k != 2 && k != 3) << k;
}

TEST(MEqualizerBandStorageTest, BandListsKeepTheirCountAndPointListsFollowTheElements) {
  auto eq = std::make_unique<MEqualizerProcessor<6, 0, 0>>();
  auto& bands = eq->GetBands();
  auto doc = Parse(
      "<Graph>"
      "<point x=\"2\" y=\"-3\" type=\"Notch\"/>"
      "<other x=\"4\"/>"
      "<POINT x=\"3\" y=\"99\" type=\"LowPass\" Order=\"1000\" Harmonics.MaxCount=\"5000\"/>"
      "<point x=\"nan\" y=\"-80\" Harmonics.Depth=\"7\" Harmonics.Semitones=\"-3\"/>"
      "</Graph>");
  MXMLItem& graph = *doc;
  MXMLStoreContext load(0, &graph);
  // Elements are matched by name in any case and fill the bands in order; the one named other is
  // skipped, so three points reach bands 1 to 3.
  MEqualizerBase::StoreBandList(load, bands, MString("point"));
  ASSERT_EQ(bands.GetCount(), 6);
  EXPECT_EQ(bands[0]->x, 2.0);
  EXPECT_EQ(bands[0]->type, 8);
  EXPECT_EQ(bands[1]->x, 3.0);
  // Loaded from settings: brought into the model ranges.
  EXPECT_EQ(bands[1]->y, 24.0);
  EXPECT_EQ(bands[1]->order, 9);
  EXPECT_EQ(bands[1]->harmonicsMaxCount, 16);
  EXPECT_EQ(bands[2]->x, MEqualizerBase::BandPoint().x);
  EXPECT_EQ(bands[2]->y, -24.0);
  EXPECT_EQ(bands[2]->harmonicsDepth, 1.0);
  EXPECT_EQ(bands[2]->harmonicsSemitones, 1.0);
  EXPECT_NEAR(bands[3]->x, MEqualizerBase::DefaultBandX(3), 1e-15);  // bands 4 to 6 unchanged
  EXPECT_EQ(bands[5]->type, 2);

  // Saving replaces the children: one "point" per band.
  MXMLStoreContext save(1, &graph);
  MEqualizerBase::StoreBandList(save, bands, MString("point"));
  ASSERT_EQ(graph.GetSubItemCount(), 6);
  EXPECT_EQ(graph.GetSubItemAt(1)->GetAttributeOrDefault(MString("Order"), MString()), MString("9"));

  // A point list follows the elements; appending saves keep the old ones.
  MEqualizerBase::BandList list;
  MEqualizerBase::StorePointList(load, list, MString("point"), true);
  EXPECT_EQ(list.GetCount(), 6);
  MEqualizerBase::StorePointList(save, list, MString("point"), false);
  EXPECT_EQ(graph.GetSubItemCount(), 12);
  auto three = Parse("<g><point x=\"2\"/><point x=\"3\"/><point x=\"4\"/></g>");
  MXMLStoreContext loadThree(0, three.get());
  // With true, the six points of the earlier load give way to the three read here.
  MEqualizerBase::StorePointList(loadThree, list, MString("point"), true);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[2]->x, 4.0);

  // Three bands in the equalizer are processed safely and made six again.
  bands.Clear();
  MEqualizerBase::StorePointList(loadThree, bands, MString("point"), false);
  eq->Prepare(48000.0);
  // The points hold only x, so enabled reads as on and each of the three yields a section.
  EXPECT_EQ(eq->GetSections().count, 3);
  eq->SetDefaultBands(false);
  EXPECT_EQ(bands.GetCount(), 6);
  EXPECT_NEAR(bands[0]->x, MEqualizerBase::DefaultBandX(0), 1e-15);
}

TEST(MEqualizerBandStorageTest, SwitchArraysUseNumberedAttributes) {
  bool switches[16];
  for (int k = 0; k < 16; ++k) switches[k] = k % 5 == 0;
  MXMLItem e{MString("s")};
  MXMLStoreContext save(1, &e);
  // Switches 0, 5, 10 and 15 are on. Numbering starts at 10 and off is the default here, so only
  // Bit10, Bit15, Bit20 and Bit25 are written.
  StoreSwitchArray(save, switches, MString("Bit"), 10, false);
  ASSERT_EQ(e.GetAttributeCount(), 4);
  EXPECT_EQ(Attr(e, "Bit10"), MString("1"));
  EXPECT_EQ(Attr(e, "Bit25"), MString("1"));
  // Left uninitialised, so the load has to set all sixteen, including the twelve without an
  // attribute.
  bool back[16];
  MXMLStoreContext load(0, &e);
  StoreSwitchArray(load, back, MString("Bit"), 10, false);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(back[k], switches[k]) << k;
}

// --- parameter texts ----------------------------------------------------------

TEST(MEqualizerAdapterTextTest, TextsOfTheCurrentAndOfAGivenValue) {
  auto eq = std::make_unique<MEqualizerProcessor<6, 0, 0>>();
  auto& a = eq->GetAutomationAdapter();
  // Band 4: parameters 21 to 27.
  EXPECT_EQ(a.GetValueText(21), MString("On"));
  // With seven parameters per band, the frequency of band 4 is 3 * 7 + 1 = 22, and 10^3.0153
  // rounds to 1036.
  EXPECT_EQ(a.GetValueText(22), MString("1036 Hz"));
  EXPECT_EQ(a.GetValueText(23), MString("0.00 dB"));  // no sign at 0
  EXPECT_EQ(a.GetValueTextFrom01(23, 0.625), MString("+6.00 dB"));
  EXPECT_EQ(a.GetValueText(24), MString("0.707107"));
  EXPECT_EQ(a.GetValueText(25), MString("Peak"));
  EXPECT_EQ(a.GetValueText(26), MString("0.00%"));
  EXPECT_EQ(a.GetValueText(27), MString("12.00"));

  EXPECT_EQ(a.GetValueTextFrom01(21, 0.2), MString("Off"));
  EXPECT_EQ(a.GetValueTextFrom01(22, (3.0 - std::log10(20.0)) / 3.0), MString("1000 Hz"));
  EXPECT_EQ(a.GetValueTextFrom01(23, 0.25), MString("-12.00 dB"));
  // This parameter runs along the width, so 1.0 is the widest band and the lowest Q.
  EXPECT_EQ(a.GetValueTextFrom01(24, 1.0), MString("0.050000"));
  EXPECT_EQ(a.GetValueTextFrom01(25, 0.625), MString("Low-pass (6 dB/oct)"));
  EXPECT_EQ(a.GetValueTextFrom01(25, 0.5), MString("High-pass (12 dB/oct)"));
  EXPECT_EQ(a.GetValueTextFrom01(26, 0.75), MString("50.0%"));
  EXPECT_EQ(a.GetValueTextFrom01(27, 1.0), MString("48.00"));
  // The given value does not touch the band.
  EXPECT_EQ(eq->GetBand(3)->type, 0);
}

}  // namespace
