// List values over owner-given names and enumeration values over the name
// tables.

#include "foundation/threads/MThread.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "values/MValueEnum.h"
#include "values/MValueList.h"

#include <gtest/gtest.h>

namespace {

using MValueTableList = MValueList<const char*, const char* const*, int>;
using MValueStringList = MValueList<MString, const MStringList&, int>;

const char* const kBands[] = {"Low", "Mid", "High"};

MString Attribute(MXMLItem& item, const char* name) {
  return item.HasAttribute(name) ? item.GetAttribute() : MString("<missing>");
}

TEST(MValueList, StoresTheEntryNameAndLoadsItIgnoringCase) {
  int band = 1;
  MValueTableList value(&band, kBands, 3);
  MXMLItem item("settings");
  value.Save(item);
  EXPECT_EQ(Attribute(item, "value"), MString("Mid"));

  item.SetAttribute("value", "high");
  value.Load(item);
  EXPECT_EQ(band, 2);
  EXPECT_EQ(value.ToString(), MString("High"));

  // A name the list does not hold changes nothing; Load still clamps.
  band = 7;
  item.SetAttribute("value", "Treble");
  value.Load(item);
  EXPECT_EQ(band, 2);

  item.RemoveAttribute("value");
  value.Load(item);
  EXPECT_EQ(band, 1);  // the default: the index at construction
}

TEST(MValueList, KeepsTheIndexWithinTheEntries) {
  int band = 7;
  MValueTableList value(&band, kBands, 3);
  EXPECT_EQ(band, 2);
  EXPECT_EQ(value.GetDefaultValue(), 2);
  band = -3;
  value.Clamp();
  EXPECT_EQ(band, 0);

  int none = 5;
  MValueTableList empty(&none, kBands, 0);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(empty.FormatValue(), MString());
  EXPECT_FALSE(empty.ParseText("Low"));
  EXPECT_EQ(empty.GetNormalized(), 0);
}

TEST(MValueList, PositionsAndStepsMoveByWholeEntries) {
  int band = 1;
  MValueTableList value(&band, kBands, 3);
  EXPECT_EQ(value.GetNormalized(), 0.5);
  EXPECT_FALSE(value.SetNormalized(0.74));  // 2 x 0.74 + 0.5 = 1.98
  EXPECT_EQ(band, 1);
  EXPECT_TRUE(value.SetNormalized(0.75));
  EXPECT_EQ(band, 2);
  EXPECT_EQ(value.CreateContentAt(0.2).GetData().GetText(), MString("Low"));
  EXPECT_EQ(value.GetStepCount(), 3);
  EXPECT_EQ(value.CreateStepContent(1).GetData().GetText(), MString("Mid"));

  EXPECT_TRUE(value.Step(-5));
  EXPECT_EQ(band, 0);
  EXPECT_FALSE(value.Step(-1));
  EXPECT_TRUE(value.StepAccelerated(1, 10));  // the acceleration is ignored
  EXPECT_EQ(band, 1);

  // SetStep stores what it is given, unchecked.
  EXPECT_TRUE(value.SetStep(5));
  EXPECT_EQ(band, 5);
  EXPECT_EQ(value.FormatValue(), MString());

  int single = 0;
  MValueTableList one(&single, kBands, 1);
  EXPECT_EQ(one.GetNormalized(), 0);
}

TEST(MValueList, StringListEntriesAndConverters) {
  MStringList channels;
  channels.Add("All");
  channels.Add("1");
  channels.Add(MString(u"Zw\u00F6lf"));
  int channel = 0;
  MValueStringList value(&channel, channels, 3);
  EXPECT_TRUE(value.SetText(MString(u"ZW\u00D6LF")));
  EXPECT_EQ(channel, 2);
  EXPECT_EQ(value.FormatValue(), MString(u"Zw\u00F6lf"));

  // A list stores its entry name even with a text converter set.
  value.SetTextConverter([](MValue&, const MString&) { return MString("converted"); });
  EXPECT_EQ(value.GetText(), MString("converted"));
  EXPECT_EQ(value.ToString(), MString(u"Zw\u00F6lf"));
  value.FromString("all");
  EXPECT_EQ(channel, 0);
}

TEST(MValueEnum, LoadPropertiesAndConverters) {
  MXMLItem item("value");
  item.SetAttribute("id", "Priority");
  item.SetAttribute("default", "low");
  item.SetAttribute("value", "HIGH");
  int priority = 0;
  MValueEnum<MThreadPriority> value(MValueLink<int>::Holding(0));
  value.LoadProperties(item);
  EXPECT_EQ(value.GetName(), MString("Priority"));
  EXPECT_EQ(value.GetValue(), 4);
  EXPECT_EQ(value.GetDefaultValue(), 2);
  EXPECT_TRUE(value.SetDefault());
  EXPECT_EQ(value.GetValue(), 2);

  // With a converter the enumeration stores and loads through it.
  MValueEnum<MThreadPriority> converted(&priority);
  converted.SetTextConverter([](MValue& v, const MString& text) {
    if (text.IsEmpty()) return MString("converted");
    static_cast<MValueEnum<MThreadPriority>&>(v).SetStep(6);
    return MString();
  });
  MXMLItem settings("settings");
  converted.Save(settings);
  EXPECT_EQ(Attribute(settings, "value"), MString("converted"));
  converted.Load(settings);
  EXPECT_EQ(priority, 6);
}

}  // namespace
