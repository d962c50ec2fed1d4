#pragma once

// A German locale (decimal comma) built below the temporary home and
// switched on for LC_NUMERIC while a test runs; the test is skipped where
// the machine cannot build the locale.

#include "support/TempHome.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {

class CommaLocale : public TempHome {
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

 private:
  bool switched_ = false;
};

}  // namespace vellisant::test
