// Value texts and stored numbers keep the decimal point whatever LC_NUMERIC
// says: a preset saved under one locale must load under every other.

#include "foundation/values/MUnitValues.h"
#include "foundation/values/ValueTexts.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// LC_NUMERIC switched to a German locale (decimal comma) built below the
// temporary home.
class CommaLocaleValues : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE")) GTEST_SKIP() << "no de_DE locale source";
    std::string folder = Home() + "/locales";
    std::filesystem::create_directories(folder);
    std::string command = "localedef -i de_DE -f ISO-8859-1 '" + folder + "/de_DE' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder + "/de_DE"))
      GTEST_SKIP() << "localedef failed";
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE")) GTEST_SKIP() << "locale not usable";
    switched_ = true;
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
  }
  void TearDown() override {
    if (switched_) std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    TempHome::TearDown();
  }
  bool switched_ = false;
};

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
