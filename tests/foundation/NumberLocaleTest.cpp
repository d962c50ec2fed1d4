// Number texts must not follow the process locale: stored files and value
// texts use '.' whatever LC_NUMERIC says.

#include "foundation/MString.h"
#include "foundation/MStringFormatter.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Builds a German locale (decimal comma) below the temporary home and
// switches LC_NUMERIC to it for the test.
class CommaLocale : public vellisant::test::TempHome {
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
    ASSERT_STREQ(probe, "1,5");  // the C library itself now writes a comma
  }
  void TearDown() override {
    if (switched_) std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    TempHome::TearDown();
  }
  bool switched_ = false;
};

TEST_F(CommaLocale, NumberTextsKeepTheDecimalPoint) {
  EXPECT_EQ(DoubleToString(1.5, 2), "1.50");
  EXPECT_EQ(DoubleToString(1234.5, 12), "1234.5");
  EXPECT_EQ(MString::FromFormat("%.3f|%g", 0.25, 1e-5), "0.250|1e-05");
  EXPECT_DOUBLE_EQ(MString::ToDouble("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(MString::ToDouble(MString(u"-0.75e2")), -75.0);
  EXPECT_DOUBLE_EQ(MString::ToDouble("2,5"), 2.0);
  EXPECT_EQ(MStringFormatter::Create("{0.1}").AddArgument(1.26).GetResult(), "1.3");
}

}  // namespace
