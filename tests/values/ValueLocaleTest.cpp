// Value texts and stored numbers keep the decimal point whatever LC_NUMERIC
// says: a preset saved under one locale must load under every other.

#include "streams/xml/MXMLItem.h"
#include "support/CommaLocale.h"
#include "support/MStringPrinting.h"
#include "values/MUnitValues.h"
#include "values/ValueTexts.h"

#include <gtest/gtest.h>

namespace {

using CommaLocaleValues = vellisant::test::CommaLocale;

TEST_F(CommaLocaleValues, TextsAndStoredNumbersUseThePoint) {
  EXPECT_EQ(FormatVolumeDecibels(0.5), MString("-6.02 dB"));
  EXPECT_EQ(FormatFrequency(10000), MString("10.0 kHz"));

  double ratio = 0.1;
  MValuePercents value(&ratio, 0, 1);
  MXMLItem item("settings");
  value.Save(item);
  ASSERT_TRUE(item.HasAttribute("value"));
  EXPECT_EQ(item.GetAttribute(), MString("0.1"));
  item.SetAttribute("value", "0.25");
  value.Load(item);
  EXPECT_EQ(ratio, 0.25);
  EXPECT_TRUE(value.SetText("12.5%"));
  EXPECT_EQ(ratio, 0.125);
}

}  // namespace
