// A real host's view: Ardour's plug-in scanner (Debian package "ardour")
// loads the test library, which is built from the real entry and host
// layer, and the product library itself, and indexes them. Skipped where
// the scanner is not installed (a failure under CI=true).

#include "support/TempHome.h"
#include "support/Unavailable.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst-scanner";

class Vst2ScannerTest : public vellisant::test::TempHome {};

std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  std::array<char, 4096> buffer;
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  status = ::pclose(pipe);
  return output;
}

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// The scanner's verdict on one library: one effect, "Vellisant" by
// "Quorvane", 4 inputs and 2 outputs, "Xqrn", no error.
void ExpectIndexedByArdour(const std::string& library) {
  int status = 0;
  // The cache it writes goes below the temporary home.
  const std::string output =
      RunCommand(std::string("LD_LIBRARY_PATH=/usr/lib/ardour7 ") + kScanner + " -f -v '" + library + "' 2>&1", status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(Count(output, "Found Plugin"), 1) << output;
  EXPECT_EQ(Count(output, "<VST2Info "), 1) << output;
  EXPECT_NE(output.find("name=\"Vellisant\""), std::string::npos) << output;
  EXPECT_NE(output.find("creator=\"Quorvane\""), std::string::npos) << output;
  EXPECT_NE(output.find("n_inputs=\"4\""), std::string::npos) << output;
  EXPECT_NE(output.find("n_outputs=\"2\""), std::string::npos) << output;
  EXPECT_NE(output.find("id=\"1483829870\""), std::string::npos) << output;  // "Xqrn"
  EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
}

// False with `why` where the test cannot run; `missing` when for want of
// the scanner, which CI installs.
bool ScannerUsable(std::string& why, bool& missing) {
  missing = !std::filesystem::exists(kScanner);
  if (missing) {
    why = "Ardour's scanner is not installed (Debian package ardour)";
    return false;
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  why = "a sanitizer-built library does not load into a host built without it";
  return false;
#endif
  return true;
}

}  // namespace

TEST_F(Vst2ScannerTest, ArdoursScannerListsOneEffectWithFourInputsAndTwoOutputs) {
  std::string why;
  bool missing = false;
  if (!ScannerUsable(why, missing)) {
    if (missing) VELLISANT_UNAVAILABLE(why);
    GTEST_SKIP() << why;
  }
  ExpectIndexedByArdour(VELLISANT_VST2_TEST_LIBRARY);
}

TEST_F(Vst2ScannerTest, ArdoursScannerIndexesTheProductLibrary) {
  std::string why;
  bool missing = false;
  if (!ScannerUsable(why, missing)) {
    if (missing) VELLISANT_UNAVAILABLE(why);
    GTEST_SKIP() << why;
  }
  ExpectIndexedByArdour(VELLISANT_PLUGIN_FILE);
}
