// A real host's view: Ardour's VST 3 scanner (Debian package "ardour")
// loads the test bundle, built from the real entries and host layer, and
// indexes it; and it reads the real bundle's factory. Skipped where the
// scanner is not installed (a failure under CI=true).

#include "support/TempHome.h"
#include "support/Unavailable.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst3-scanner";

// Runs each test against an installed external program, so SetUp decides first whether the body
// may run at all. Scan then gives the tests one string to search and the exit status.
class Vst3ScannerTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    vellisant::test::TempHome::SetUp();
    if (!std::filesystem::exists(kScanner))
      VELLISANT_UNAVAILABLE("Ardour's scanner is not installed (Debian package ardour)");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // GTEST_SKIP returns from SetUp and GoogleTest then leaves out the test body, so the scanner
    // is not started in such a build.
    GTEST_SKIP() << "a sanitizer-built library does not load into a host built without it";
#endif
  }

  // Runs the scanner through the shell and returns what it printed. `2>&1` folds stderr into the
  // same pipe, so error lines can be searched for and appear in failure messages. The path stands
  // in single quotes: spaces are fine, but it must hold no single quote itself. `status` is the
  // raw value of pclose, 0 only after a normal exit with code 0, or -1 when the pipe could not be
  // opened.
  std::string Scan(const std::string& bundle, int& status) {
    std::string output;
    // The variable is set for this one command only; the test process keeps its own library path.
    const std::string command =
        std::string("LD_LIBRARY_PATH=/usr/lib/ardour7 ") + kScanner + " -f -v '" + bundle + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      status = -1;
      return output;
    }
    std::array<char, 4096> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    // Reading to the end comes first: closing earlier could cut the scanner off while it still
    // writes. pclose also waits for the process, which makes the status final.
    status = ::pclose(pipe);
    return output;
  }
};

}  // namespace

TEST_F(Vst3ScannerTest, ArdoursScannerIndexesTheTestBundle) {
  int status = 0;
  const std::string output = Scan(VELLISANT_VST3_TEST_BUNDLE, status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("'Quorvane'"), std::string::npos) << output;
  EXPECT_NE(output.find("Class: 0 'Vellisant' 'Audio Module Class'"), std::string::npos) << output;
  EXPECT_NE(output.find("Found Plugin: Vellisant"), std::string::npos) << output;
  EXPECT_NE(output.find("uid=\"5A1C3E278B4D4F619E03C2A74D51B9E8\""), std::string::npos) << output;
  EXPECT_NE(output.find("category=\"Fx|Modulation\" version=\"7.10\""), std::string::npos) << output;
  // Stereo in, the side-chain, stereo out and MIDI both ways.
  EXPECT_NE(output.find("n_inputs=\"2\" n_outputs=\"2\" n_aux_inputs=\"2\" n_aux_outputs=\"0\" "
                        "n_midi_inputs=\"1\" n_midi_outputs=\"1\""),
            std::string::npos)
      << output;
  // The exit status alone is not relied on; the log must also be free of these messages.
  EXPECT_EQ(output.find("Failed"), std::string::npos) << output;
  EXPECT_EQ(output.find("No plugins"), std::string::npos) << output;
  EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
}

TEST_F(Vst3ScannerTest, ArdoursScannerReadsTheRealBundlesClassInfo) {
  int status = 0;
  const std::string output = Scan(VELLISANT_VST3_BUNDLE, status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("FactoryInfo: 'Quorvane'"), std::string::npos) << output;
  EXPECT_NE(output.find("Class: 0 'Vellisant' 'Audio Module Class'"), std::string::npos) << output;
  EXPECT_EQ(output.find("[ERROR]"), std::string::npos) << output;
}
