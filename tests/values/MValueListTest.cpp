// List values over owner-given names and enumeration values over the name
// tables.

#include "foundation/threads/MThread.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "values/MUnitValues.h"
#include "values/MValueEnum.h"
#include "values/MValueList.h"

#include <gtest/gtest.h>
#include <vector>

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

// Which typed texts a value reads, as its entry asks before it gives the
// text to the value: a value of names its names in any letter case, a shape
// also a blend or a number, a number value anything.
TEST(ValueNames, AValueOfNamesTakesItsNamesInAnyCaseAndNoOtherText) {
  int band = 0;
  MValueTableList list(&band, kBands, 3);
  int priority = 0;
  MValueEnum<MThreadPriority> enumeration(&priority);
  double shape = 0.0;
  MValueSignalGeneratorShape shapeValue(&shape);
  int count = 0;
  MValueNumber<int, int, 1, 0> number(&count, 0, 10);
  struct Case {
    MValue* value;
    const char16_t* text;
    bool taken;
  };
  const Case cases[] = {
      {&list, u"Mid", true},
      {&list, u"hIGH", true},
      {&list, u"Middle", false},
      {&list, u"", false},
      {&enumeration, u"high", true},
      {&enumeration, u"Fast", false},
      {&shapeValue, u"RECTANGLE", true},
      {&shapeValue, u"30% sine, 70% harmonics", true},
      {&shapeValue, u"3.5", true},
      {&shapeValue, u"Rectangel", false},
      {&number, u"Mid", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value->TakesText(MString(c.text)), c.taken) << vellisant::test::ToUtf8(MString(c.text));
  EXPECT_EQ(list.GetNames(), (std::vector<MString>{MString("Low"), MString("Mid"), MString("High")}));
  EXPECT_EQ(shapeValue.GetNames().size(), 16u);
  EXPECT_TRUE(number.GetNames().empty());

  // What the shape reads, as its text shows it.
  EXPECT_TRUE(shapeValue.SetText("rectangle"));
  EXPECT_EQ(shapeValue.GetText(), MString("Rectangle"));
  EXPECT_TRUE(shapeValue.SetText("30% Sine, 70% Harmonics"));
  EXPECT_NEAR(shape, 5.7, 1e-12);
  EXPECT_FALSE(shapeValue.SetText("Rectangel"));
  EXPECT_NEAR(shape, 5.7, 1e-12);
  EXPECT_TRUE(shapeValue.SetText("20"));
  EXPECT_EQ(shape, 15.0);
}

}  // namespace
