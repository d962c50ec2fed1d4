#pragma once

// A locale whose numbers have a decimal comma, as in German, switched on for
// LC_NUMERIC while a test runs. The test ships the locale's source and a
// character map of the few characters it names, and builds it with
// localedef (part of the C library's tools) below the temporary home, so it
// needs no locale data of the system. Where it still cannot be built the
// test is skipped, except under CI (CI=true), where that fails it.

#include "support/TempHome.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {

class CommaLocale : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    const std::string sources = WriteFile("locale-source/comma", kSource);
    const std::string charmap = WriteFile("locale-source/charmap", kCharmap);
    const std::string folder = Home() + "/locales";
    std::filesystem::create_directories(folder);
    // -c: the source defines LC_NUMERIC alone, which localedef warns about.
    const std::string command =
        "localedef -c -i '" + sources + "' -f '" + charmap + "' '" + folder + "/comma' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (!std::filesystem::exists(folder + "/comma/LC_NUMERIC")) {
      Unavailable("localedef could not build the locale (status " + std::to_string(status) + ")");
      return;
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "comma")) {
      Unavailable("the C library does not take the built locale");
      return;
    }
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
  static constexpr const char* kSource =
      "comment_char %\n"
      "escape_char /\n"
      "LC_NUMERIC\n"
      "decimal_point \"<U002C>\"\n"
      "thousands_sep \"<U002E>\"\n"
      "grouping 3;3\n"
      "END LC_NUMERIC\n";
  static constexpr const char* kCharmap =
      "<code_set_name> COMMA-TEST\n"
      "<comment_char> %\n"
      "<escape_char> /\n"
      "<mb_cur_min> 1\n"
      "<mb_cur_max> 1\n"
      "CHARMAP\n"
      "<U002C> /x2c COMMA\n"
      "<U002E> /x2e FULL STOP\n"
      "END CHARMAP\n";

  void Unavailable(const std::string& why) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::strcmp(ci, "true") == 0) {
      FAIL() << why;
    } else {
      GTEST_SKIP() << why;
    }
  }

  bool switched_ = false;
};

}  // namespace vellisant::test
