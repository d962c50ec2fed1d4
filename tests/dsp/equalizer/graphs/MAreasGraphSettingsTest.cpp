/*
 * Checks how the settings of an areas graph, and the list of areas they hold, are saved to and
 * loaded from XML. StoreAreas handles the options together with the areas, while StoreAreaRows
 * handles a list under a child name given by the caller. A mode of 0 loads and 1 saves, as the
 * tests' own contexts show. Two sets of defaults matter here: those of a newly built object and
 * those a load applies to absent attributes, which differ for maximizeRows.
 */
#include "dsp/equalizer/MEqualizerProcessor.h"
#include "dsp/equalizer/graphs/MAreasGraphSettings.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<MXMLItem> Parse(const char* xml) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(xml), static_cast<int32_t>(std::strlen(xml)));
  stream.Seek(0, 0);
  auto root = std::make_unique<MXMLItem>(MString());
  EXPECT_TRUE(root->Load(stream));
  return root;
}

void Store(MAreasGraphSettings& settings, MXMLItem& e, uint32_t mode) {
  MXMLStoreContext context(mode, &e);
  StoreAreas(context, settings);
}

TEST(MAreasGraphSettingsTest, TheEqualizersGraphStartsWithItsOwnOptions) {
  auto eq = std::make_unique<MEqualizerProcessor<6, 0, 0>>();
  const MAreasGraphSettings& areas = eq->GetAreas();
  EXPECT_TRUE(areas.areas.IsEmpty());
  EXPECT_EQ(areas.rowHeight, 20);
  EXPECT_TRUE(areas.maximizeRows);
  EXPECT_EQ(areas.alpha, 0.5);
}

TEST(MAreasGraphSettingsTest, AnEmptyElementLoadsTheLoadDefaults) {
  // Each option that is changed here moves away from its load default, so a load that skipped an
  // absent attribute would leave the old value behind and fail.
  MAreasGraphSettings settings;
  settings.areas.Add(new MAreasGraphItem());
  settings.rowHeight = 7;
  settings.fromTop = settings.invertRows = true;
  settings.alpha = 0.9;
  MXMLItem e{MString("Areas")};
  Store(settings, e, 0);
  EXPECT_TRUE(settings.areas.IsEmpty());
  EXPECT_EQ(settings.rowHeight, 20);
  EXPECT_FALSE(settings.fromTop);
  EXPECT_FALSE(settings.invertRows);
  EXPECT_FALSE(settings.maximizeRows);  // unlike a new graph
  EXPECT_EQ(settings.alpha, 0.5);

  // Options at their load defaults write nothing but the areas.
  settings.areas.Add(new MAreasGraphItem());
  settings.areas.Add(new MAreasGraphItem());
  // The same element is reused after the load, so finding two children also proves that the
  // earlier load added none.
  Store(settings, e, 1);
  EXPECT_EQ(e.GetAttributeCount(), 0);
  ASSERT_EQ(e.GetSubItemCount(), 2);
  EXPECT_EQ(e.GetSubItemAt(1)->GetName(), MString("Item"));
}

TEST(MAreasGraphSettingsTest, OptionsAndAreasRoundTripThroughText) {
  MAreasGraphSettings settings;
  settings.rowHeight = 31;
  settings.fromTop = true;
  settings.alpha = 0.25;
  for (int i = 0; i < 3; ++i) {
    auto* area = new MAreasGraphItem();
    area->name = MString("Area ") + IntegerToString(i);
    area->row = i;
    // The minimums 2, 2.5 and 3 are exact in binary and short as text, so they can be compared for
    // equality after the round trip.
    area->minimumX = 2.0 + i * 0.5;
    settings.areas.Add(area);
  }
  MXMLItem e{MString("Areas")};
  Store(settings, e, 1);
  EXPECT_EQ(e.GetAttributeOrDefault(MString("RowHeight"), MString()), MString("31"));
  EXPECT_EQ(e.GetAttributeOrDefault(MString("FromTop"), MString()), MString("1"));
  // The test never sets this option. A new object has it on, which differs from the load default
  // of off, so it must be written or a reload would lose it.
  EXPECT_EQ(e.GetAttributeOrDefault(MString("MaximizeRows"), MString()), MString("1"));
  EXPECT_EQ(e.GetAttributeOrDefault(MString("Alpha"), MString()), MString("0.25"));
  // An option equal to its load default is left out of the element.
  EXPECT_FALSE(e.HasAttribute(MString("InvertRows")));

  MMemoryStream stream;
  e.Save(stream, true, MString("utf-8"));
  stream.Seek(0, 0);
  MXMLItem read{MString()};
  ASSERT_TRUE(read.Load(stream));
  MAreasGraphSettings back;
  // Gives the load something to replace: appending instead would leave four areas, not three.
  back.areas.Add(new MAreasGraphItem());
  Store(back, read, 0);
  EXPECT_EQ(back.rowHeight, 31);
  EXPECT_TRUE(back.fromTop);
  EXPECT_FALSE(back.invertRows);
  EXPECT_TRUE(back.maximizeRows);
  EXPECT_EQ(back.alpha, 0.25);
  ASSERT_EQ(back.areas.GetCount(), 3);  // the old area was replaced
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.areas[i]->name, MString("Area ") + IntegerToString(i));
    EXPECT_EQ(back.areas[i]->row, i);
    EXPECT_EQ(back.areas[i]->minimumX, 2.0 + i * 0.5);
  }
}

TEST(MAreasGraphSettingsTest, OddOptionTextsAndForeignChildren) {
  // A malformed value is not treated like an absent one: Alpha "x" becomes 0, not the default 0.5.
  // Negative heights pass through unclamped. For the flags a leading number decides, so "2x" is
  // true and "abc" is false. Child names match regardless of case, and the foreign child is
  // skipped, leaving two areas.
  auto e = Parse(
      "<Areas ROWHEIGHT=\"-5\" FromTop=\"0\" InvertRows=\"2x\" MaximizeRows=\"abc\" Alpha=\"x\">"
      "<item Name=\"a\"/><Other/><ITEM Name=\"b\"/></Areas>");
  MAreasGraphSettings settings;
  Store(settings, *e, 0);
  EXPECT_EQ(settings.rowHeight, -5);
  EXPECT_FALSE(settings.fromTop);
  EXPECT_TRUE(settings.invertRows);
  EXPECT_FALSE(settings.maximizeRows);
  EXPECT_EQ(settings.alpha, 0.0);
  ASSERT_EQ(settings.areas.GetCount(), 2);
  EXPECT_EQ(settings.areas[1]->name, MString("b"));
  // Reading stops at the first character that is not a digit, so the height becomes 12 and does
  // not fall back to 20.
  auto twelve = Parse("<Areas RowHeight=\"12abc\"/>");
  Store(settings, *twelve, 0);
  EXPECT_EQ(settings.rowHeight, 12);
}

// With false as the last argument both directions append. The load adds two rows to the one
// already in the list, making 3; the save then adds those 3 to the two children already in the
// element, making 5.
TEST(MAreasGraphSettingsTest, AreaRowsAppendWithoutClearing) {
  auto e = Parse("<Areas><Row/><Row/></Areas>");
  MAreasGraphItemList list;
  list.Add(new MAreasGraphItem());
  MXMLStoreContext load(0, e.get());
  StoreAreaRows(load, list, MString("Row"), false);
  EXPECT_EQ(list.GetCount(), 3);
  MXMLStoreContext save(1, e.get());
  StoreAreaRows(save, list, MString("Row"), false);
  EXPECT_EQ(e->GetSubItemCount(), 5);
}

}  // namespace
