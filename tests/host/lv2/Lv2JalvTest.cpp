// The plug-in in jalv, the LV2 reference host, as a JACK client of a dummy
// JACK server of the test's own: it starts, takes a control change and a
// saved state (jalv's -l), and stops cleanly at the end of its input.

#include "host/lv2/Lv2Host.h"
#include "host/lv2/MLV2PortTable.h"
#include "support/TempHome.h"
#include "support/Unavailable.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vellisant::test {
namespace {

const std::string kBundle = VELLISANT_LV2_BUNDLE;
const std::string kURI = "https://quorvane.com/plugins/vellisant";
constexpr const char* kDepth = "band_1_main_parameters_depth";

struct Output {
  int status = -1;
  std::string text;
};

Output Shell(const std::string& command) {
  Output result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.text.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// A dummy JACK server under a name of the test's own, for its life.
class JackServer {
 public:
  explicit JackServer(const std::string& name) : name_(name) {
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    const char* argv[] = {"jackd", "-d", "dummy", "-r", "48000", "-p", "256", nullptr};
    if (posix_spawnp(&pid_, "jackd", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~JackServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unsetenv("JACK_DEFAULT_SERVER");
  }
  // Whether the server answers clients within the time given.
  bool WaitReady(std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      if (Shell("jack_lsp").status == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

class Lv2JalvTest : public TempHome {};

TEST_F(Lv2JalvTest, StartsTakesAControlChangeAndAStateAndStopsCleanly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer-built library does not load into a host built without it";
#endif
  if (!std::filesystem::exists(kBundle + "/Vellisant.so")) VELLISANT_UNAVAILABLE("the LV2 bundle is not built");
  for (const char* program : {"jalv", "jackd", "jack_lsp", "timeout"})
    if (Shell(std::string("command -v ") + program).status != 0)
      VELLISANT_UNAVAILABLE(std::string(program) + " missing (jalv, jackd2)");

  // A state of the plug-in's own, with one port moved, in the form lilv
  // saves: the port values and the state document as a base64 chunk.
  Lv2Host source(kBundle + "/Vellisant.so");
  ASSERT_TRUE(source.Loaded());
  // LV2_PATH: a folder with the bundle alone in it.
  const std::filesystem::path lv2Folder = std::filesystem::path(Home()) / "lv2";
  std::filesystem::create_directories(lv2Folder);
  std::filesystem::create_directory_symlink(kBundle, lv2Folder / "Vellisant.lv2");
  const std::string lv2Path = "/usr/lib/lv2:" + lv2Folder.string();
  const Output info = Shell("LV2_PATH=" + lv2Path + " lv2info " + kURI + " | grep -c 'Port [0-9]*:'");
  const uint32_t ports = uint32_t(std::atoi(info.text.c_str()));
  ASSERT_GT(ports, MLV2PortTable::kFirstParameter);
  ASSERT_TRUE(source.Instantiate(48000.0, ports, {}, 256));
  std::map<uint32_t, Lv2Host::Property> state;
  ASSERT_EQ(source.Save(state), LV2_STATE_SUCCESS);
  ASSERT_EQ(state.size(), 1u);
  const std::filesystem::path folder = std::filesystem::path(Home()) / "state";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "manifest.ttl")
      << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
      << "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
      << "<state.ttl> a pset:Preset ; lv2:appliesTo <" << kURI << "> ; rdfs:seeAlso <state.ttl> .\n";
  std::ofstream(folder / "state.ttl")
      << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
      << "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
      << "<> a pset:Preset ; lv2:appliesTo <" << kURI << "> ;\n  lv2:port [ lv2:symbol \"" << kDepth
      << "\" ; pset:value 0.25 ] ;\n  state:state [ <" << lv2uris::kStateDocument << "> \""
      << Base64(state.begin()->second.bytes) << "\"^^xsd:base64Binary ] .\n";

  const std::string server = "vellisant-lv2-" + std::to_string(getpid());
  JackServer jack(server);
  ASSERT_TRUE(jack.WaitReady(std::chrono::seconds(20))) << "jackd did not start";
  // The change, a listing of the controls, then the end of the input,
  // which ends jalv; the bound is generous.
  const Output jalv = Shell("printf '" + std::string(kDepth) + " = 0.6\\ncontrols\\n' | LV2_PATH=" + lv2Path +
                            " timeout 120 jalv -n vellisant-test -l " + folder.string() + " " + kURI);
  EXPECT_EQ(jalv.status, 0) << jalv.text;
  // The state's value at the start, the change after it.
  EXPECT_NE(jalv.text.find(std::string(kDepth) + " = 0.250000"), std::string::npos) << jalv.text;
  EXPECT_NE(jalv.text.find(std::string(kDepth) + " = 0.600000"), std::string::npos) << jalv.text;
  EXPECT_NE(jalv.text.find("Exiting..."), std::string::npos) << jalv.text;
  EXPECT_EQ(jalv.text.find("rror"), std::string::npos) << jalv.text;
  EXPECT_TRUE(jack.Running());
}

}  // namespace
}  // namespace vellisant::test
