// The LV2 bundle as LV2 tools and hosts see it: the checker's verdict, the
// port table lilv reads from it against the host parameter table, renders
// through the LV2 entry against the VST 2.4 build, and the entry's answers
// to bad input (non-finite audio, hostile states).

#include "entry/ProductInstall.h"
#include "host/MHostInstance.h"
#include "host/MHostParameterTable.h"
#include "host/MHostParameterValues.h"
#include "host/WavFile.h"
#include "host/lv2/Lv2Host.h"
#include "host/lv2/MLV2PortTable.h"
#include "streams/MEncoding.h"
#include "support/TempHome.h"
#include "support/Unavailable.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

using tools::ReadWav;
using tools::WavAudio;
using tools::WriteWav;

// Reaches the bundle by two routes. Command-line tools run through a shell with an LV2_PATH made
// for the test, and their text output is searched, parsed or, for renders, replaced by the WAV
// file they write; other tests load the binaries into this process through Lv2Host or dlopen. The
// ports parsed from lv2info serve both, as they are checked against the host parameter table and
// also give the port count and starting values for the in-process instances. That table is built
// once and shared by the tests, while each instance and its saved states belong to one test.
const std::string kBundle = VELLISANT_LV2_BUNDLE;
// Built from kBundle, so it has to stay below it: objects of one file at namespace scope are
// initialised in the order they are defined.
const std::string kBinary = kBundle + "/Vellisant.so";
const std::string kURI = "https://quorvane.com/plugins/vellisant";

// A status of -1 means there was no normal exit: the pipe could not be opened, or a signal ended
// the shell.
struct Command {
  int status = -1;
  std::string output;
};

// The command's exit status and its output and error output together.
Command RunCommand(const std::string& command) {
  Command result;
  // The string goes to a shell, which is what lets callers put LV2_PATH=... in front of a program.
  // Nothing is quoted here, so paths in a command must hold no spaces or shell characters.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) result.output.append(buffer.data(), n);
  // The loop above has read to the end of the output first, so the child cannot block on a full
  // pipe while pclose waits for it. A program the shell does not find arrives here as status 127,
  // not as -1.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool HasProgram(const std::string& name) { return RunCommand("command -v " + name).status == 0; }

// Whether hosts built without the sanitizers can load the bundle's binary.
constexpr bool kForeignHostsLoadIt =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#else
    true;
#endif
// Skip message for the tests that have lv2lint or lv2apply load the plug-in. Tests that use
// lv2info or Lv2Host have no such guard and run in sanitizer builds too.
constexpr const char* kSanitized = "a sanitizer-built library does not load into a host built without it";

// A folder with the bundle alone in it, for LV2_PATH.
std::string LV2Path(const std::string& home) {
  const std::filesystem::path folder = std::filesystem::path(home) / "lv2";
  std::filesystem::create_directories(folder);
  // Taking the error code keeps a second call in the same home from throwing when the link is
  // already there. The link's target is kBundle as it stands, so that has to be an absolute path:
  // a relative one would be resolved from the link's folder.
  std::error_code error;
  std::filesystem::create_directory_symlink(kBundle, folder / "Vellisant.lv2", error);
  // LV2_PATH replaces the default search path instead of adding to it, so the system folder is
  // named as well; the tools find the LV2 specification's own bundles there.
  return "/usr/lib/lv2:" + folder.string();
}

// The checker: $VELLISANT_VALIDATORS, else ../shared/tools/validators
// beside the project.
std::string Lv2Lint() {
  const char* folders[] = {std::getenv("VELLISANT_VALIDATORS"), VELLISANT_SHARED_VALIDATORS};
  for (const char* folder : folders) {
    // getenv gives null when the variable is unset. A folder that is set but holds no lv2lint is
    // passed over in the same way, and the next one is tried.
    if (folder == nullptr) continue;
    const std::string path = std::string(folder) + "/lv2lint";
    if (std::filesystem::exists(path)) return path;
  }
  return {};
}

// One port as lv2info prints it.
struct InfoPort {
  std::string symbol, name;
  // NAN marks a line lv2info did not print. It equals nothing, so a missing bound fails its
  // comparison, and Defaults leaves out a port whose value is still NAN.
  double minimum = NAN, maximum = NAN, value = NAN;
  std::vector<std::string> properties;
  std::map<double, std::string> scalePoints;
};

// Walks the text line by line with a little state: the port being filled and which list, if
// either, is open. Text before the first port line is dropped, since port is still null there.
std::map<int, InfoPort> ParseInfo(const std::string& text) {
  std::map<int, InfoPort> ports;
  std::istringstream lines(text);
  std::string line;
  // Points into the map, which is sound while ports are added, as std::map does not move its
  // elements.
  InfoPort* port = nullptr;
  bool inProperties = false, inScale = false;
  auto after = [](const std::string& l, const std::string& key) {
    std::string rest = l.substr(l.find(key) + key.size());
    rest.erase(0, rest.find_first_not_of(' '));
    return rest;
  };
  while (std::getline(lines, line)) {
    if (line.rfind("\tPort ", 0) == 0) {
      // The prefix is six characters long, and stoi stops at the first character that is no digit:
      // "\tPort 12:" gives 12.
      port = &ports[std::stoi(line.substr(6))];
      inProperties = inScale = false;
      continue;
    }
    if (port == nullptr || line.empty()) continue;
    // Further entries of a list are indented deeper than a port's fields, by a third tab or by
    // spaces after two tabs. Such lines under a field that opens no list, as a second type, match
    // neither flag and fall through without harm.
    const bool continuation = line.rfind("\t\t\t", 0) == 0 || line.rfind("\t\t   ", 0) == 0;
    if (continuation && inScale) {
      // Splits at the first " = ", so a label may itself contain one. A line such as 1 = "On"
      // gives the key 1, as stod skips the leading tabs, and the label On with its quotes cut off.
      const size_t equals = line.find(" = ");
      const std::string label = line.substr(equals + 3);
      port->scalePoints[std::stod(line.substr(0, equals))] = label.substr(1, label.size() - 2);
      continue;
    }
    if (continuation && inProperties) {
      port->properties.push_back(after(line, "\t\t"));
      continue;
    }
    // A line at field depth closes whichever list was open; the checks below may then open a new
    // one. This keeps the two flags from being set together.
    inProperties = inScale = false;
    if (line.find("Symbol:") != std::string::npos) port->symbol = after(line, "Symbol:");
    if (line.find("Name:") != std::string::npos) port->name = after(line, "Name:");
    if (line.find("Minimum:") != std::string::npos) port->minimum = std::stod(after(line, "Minimum:"));
    if (line.find("Maximum:") != std::string::npos) port->maximum = std::stod(after(line, "Maximum:"));
    if (line.find("Default:") != std::string::npos) port->value = std::stod(after(line, "Default:"));
    if (line.find("Scale Points:") != std::string::npos) inScale = true;
    if (line.find("Properties:") != std::string::npos) {
      // The first property stands on the same line as the key, the others on continuation lines.
      port->properties.push_back(after(line, "Properties:"));
      inProperties = true;
    }
  }
  return ports;
}

// Takes the short name and compares the whole URI under the LV2 core prefix, so a property of
// another vocabulary with the same ending does not count.
bool Has(const InfoPort& port, const std::string& property) {
  for (const std::string& p : port.properties)
    if (p == "http://lv2plug.in/ns/lv2core#" + property) return true;
  return false;
}

// A fresh instance's host parameter table, built once.
const MHostParameterTable& FreshTable() {
  static const MHostParameterTable table = [] {
    // Has to come before the instance is created.
    InstallProduct();
    std::unique_ptr<MAudioPlugin> plugin(
        CreateHostInstance([](std::unique_ptr<MAudioPlugin> made) { return made.release(); }));
    MHostParameterTable built;
    // Without an instance the table stays as constructed; the port table test asserts a count
    // above 0 before it compares anything.
    if (plugin == nullptr) return built;
    MHostParameterValues fresh;
    fresh.TakeFresh(*plugin);
    // The plug-in and the fresh values end with this lambda while the table lives on, so whatever
    // the tests read from its entries must not depend on either.
    built.Build(*plugin, &fresh.GetFresh(), MHostParameterTable::kAll);
    return built;
  }();
  return table;
}

class Lv2BundleTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Looks for the description and the main binary only. The UI library is checked by the test
    // that opens it.
    if (!std::filesystem::exists(kBundle + "/Vellisant.ttl") || !std::filesystem::exists(kBinary))
      VELLISANT_UNAVAILABLE("the LV2 bundle is not built: " + kBundle);
  }

  // lv2info's table of the bundle's ports.
  std::map<int, InfoPort> InfoPorts() {
    // A missing lv2info is a failure here, not a skip. The empty map returned with it makes the
    // callers stop at their own checks on the ports.
    if (!HasProgram("lv2info")) {
      ADD_FAILURE() << "lv2info missing (lilv-utils)";
      return {};
    }
    const Command info = RunCommand("LV2_PATH=" + LV2Path(Home()) + " lv2info " + kURI);
    EXPECT_EQ(info.status, 0) << info.output;
    return ParseInfo(info.output);
  }
};

TEST_F(Lv2BundleTest, TheCheckerFindsNoFailureAndWarnsOnlyOfInstanceAccess) {
  if (!kForeignHostsLoadIt) GTEST_SKIP() << kSanitized;
  const std::string lint = Lv2Lint();
  if (lint.empty()) VELLISANT_UNAVAILABLE("no lv2lint (set VELLISANT_VALIDATORS or put it in ../shared/tools)");
  const Command result = RunCommand("LV2_PATH=" + LV2Path(Home()) + " " + lint + " -I " + kBundle + "/ " + kURI);
  EXPECT_EQ(result.status, 0) << result.output;
  std::istringstream lines(result.output);
  std::string line;
  std::vector<std::string> verdicts;
  while (std::getline(lines, line))
    if (line.find("[FAIL]") != std::string::npos || line.find("[WARN]") != std::string::npos) verdicts.push_back(line);
  // Exactly one line, so a new warning fails the test and so does the disappearance of the
  // expected one.
  ASSERT_EQ(verdicts.size(), 1u) << result.output;
  EXPECT_NE(verdicts[0].find("[WARN]  UI Instance Access"), std::string::npos) << result.output;
}

TEST_F(Lv2BundleTest, PortTableEqualsTheHostParameterTable) {
  const MHostParameterTable& table = FreshTable();
  ASSERT_GT(table.GetCount(), 0);
  const std::map<int, InfoPort> ports = InfoPorts();
  // Parameter i sits at port first + i, followed by the enabled port and then the latency port:
  // with 100 parameters these are first + 100 and first + 101.
  const int first = int(MLV2PortTable::kFirstParameter);
  // The audio and event ports, the parameters, the enabled and latency ports.
  ASSERT_EQ(int(ports.size()), first + table.GetCount() + 2);
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const MHostParameterTable::Entry& entry = *table.Get(i);
    const InfoPort& port = ports.at(first + i);
    SCOPED_TRACE(entry.symbol);
    // Both the flag and a single step are needed. A parameter with one step but no flag is
    // expected as an integer port with two scale points.
    const bool isSwitch = (entry.flags & MHostParameterTable::kIsSwitch) != 0 && entry.steps == 1;
    EXPECT_EQ(port.symbol, entry.symbol);
    EXPECT_EQ(port.name, ToUTF8String(entry.name));
    EXPECT_EQ(port.minimum, 0.0);
    // A stepped parameter's port counts its steps; a continuous one is
    // normalised. lv2info prints six decimals.
    EXPECT_EQ(port.maximum, entry.steps > 0 ? double(entry.steps) : 1.0);
    // Turns the normalised value into a step number: 0.4 of 5 steps is 2.
    const double expected = entry.steps > 0 ? std::round(entry.freshValue * entry.steps) : entry.freshValue;
    // Rounding to six decimals moves a value by up to 5e-7; the tolerance is just above that.
    EXPECT_NEAR(port.value, expected, 6e-7);
    EXPECT_EQ(Has(port, "toggled"), isSwitch);
    EXPECT_EQ(Has(port, "integer"), entry.steps > 0 && !isSwitch);
    if (entry.steps > 0 && !isSwitch && entry.steps <= 128) {
      // Both ends count, so 3 steps have the four values 0 to 3. The size is asserted before the
      // loop reads every point with at().
      ASSERT_EQ(port.scalePoints.size(), size_t(entry.steps) + 1);
      for (int32_t k = 0; k <= entry.steps; ++k)
        EXPECT_EQ(port.scalePoints.at(double(k)), ToUTF8String(entry.stepNames[size_t(k)]));
    }
  }
  const InfoPort& enabled = ports.at(first + table.GetCount());
  EXPECT_EQ(enabled.symbol, "enabled");
  EXPECT_TRUE(Has(enabled, "toggled"));
  EXPECT_EQ(enabled.value, 1.0);
  const InfoPort& latency = ports.at(first + table.GetCount() + 1);
  EXPECT_EQ(latency.symbol, "latency");
  EXPECT_TRUE(Has(latency, "reportsLatency"));
}

// The control values a host starts the ports with, as the bundle's
// description gives them (exactly, where lv2info prints six decimals): a
// fresh instance's, a stepped parameter's as its step.
std::map<uint32_t, float> Defaults(const std::map<int, InfoPort>& ports) {
  std::map<uint32_t, float> values;
  const MHostParameterTable& table = FreshTable();
  for (const auto& [index, port] : ports) {
    // Leaves out the ports in front of the parameters and those that print no default.
    if (index < int(MLV2PortTable::kFirstParameter) || std::isnan(port.value)) continue;
    const MHostParameterTable::Entry* entry = table.Get(index - int(MLV2PortTable::kFirstParameter));
    // Past the last parameter there is no entry, so a port such as enabled takes the value lv2info
    // printed.
    if (entry == nullptr)
      values[uint32_t(index)] = float(port.value);
    else
      values[uint32_t(index)] =
          float(entry->steps > 0 ? std::round(entry->freshValue * entry->steps) : entry->freshValue);
  }
  return values;
}

// A test signal: two sines and a short burst, different on each side.
WavAudio Signal(double rate, double seconds) {
  WavAudio audio;
  audio.sampleRate = rate;
  const size_t n = size_t(rate * seconds);
  audio.channels.assign(2, std::vector<float>(n));
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    // The burst is counted in frames: 50 in every 9000, about 1.1 ms every 204 ms at 44.1 kHz.
    // Sine and burst together stay within 0.7, below full scale.
    audio.channels[0][i] = float(0.4 * std::sin(2 * M_PI * 220.0 * t) + (i % 9000 < 50 ? 0.3 : 0.0));
    audio.channels[1][i] = float(0.3 * std::sin(2 * M_PI * 331.0 * t + 0.5));
  }
  return audio;
}

// The parameter is the sample rate of the input file.
class Lv2RenderTest : public Lv2BundleTest, public ::testing::WithParamInterface<double> {};

// lv2apply takes one channel per audio input: the main pair, then the
// side-chain pair, silent here.
TEST_P(Lv2RenderTest, Lv2applyRendersAsTheVst2BuildAtTheSameSettings) {
  if (!kForeignHostsLoadIt) GTEST_SKIP() << kSanitized;
  if (!HasProgram("lv2apply")) VELLISANT_UNAVAILABLE("lv2apply missing (lilv-utils)");
  const double rate = GetParam();
  const WavAudio input = Signal(rate, 2.0);
  WavAudio withSideChain = input;
  // resize keeps the first two channels and adds two silent ones of the same length.
  withSideChain.channels.resize(4, std::vector<float>(input.Frames(), 0.0f));
  const std::string in = Home() + "/in.wav", in4 = Home() + "/in4.wav";
  const std::string vst2Out = Home() + "/vst2.wav", lv2Out = Home() + "/lv2.wav";
  std::string error;
  ASSERT_TRUE(WriteWav(in, input, error)) << error;
  ASSERT_TRUE(WriteWav(in4, withSideChain, error)) << error;
  // Neither command is given any settings, so both sides render at their defaults.
  const Command vst2 = RunCommand(std::string(VELLISANT_RENDER_TOOL) + " " + in + " " + vst2Out);
  ASSERT_EQ(vst2.status, 0) << vst2.output;
  const Command lv2 = RunCommand("LV2_PATH=" + LV2Path(Home()) + " lv2apply -i " + in4 + " -o " + lv2Out + " " + kURI);
  ASSERT_EQ(lv2.status, 0) << lv2.output;
  WavAudio expected, rendered;
  ASSERT_TRUE(ReadWav(vst2Out, expected, error)) << error;
  ASSERT_TRUE(ReadWav(lv2Out, rendered, error)) << error;
  ASSERT_EQ(expected.channels.size(), 2u);
  ASSERT_EQ(rendered.channels.size(), 2u);
  ASSERT_EQ(rendered.Frames(), expected.Frames());
  double worst = 0.0, energy = 0.0;
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < expected.Frames(); ++i) {
      worst = std::max(worst, std::abs(double(rendered.channels[c][i]) - expected.channels[c][i]));
      energy += double(rendered.channels[c][i]) * rendered.channels[c][i];
    }
  EXPECT_LE(worst, 1e-6);
  // Only the LV2 render's energy is summed; the bound above ties the other render to it. For
  // scale, the left input's sine alone holds about 7000 over 2 s at 44.1 kHz.
  EXPECT_GT(energy, 1.0);  // not two silences alike
}

INSTANTIATE_TEST_SUITE_P(Rates, Lv2RenderTest, ::testing::Values(44100.0, 96000.0));

TEST_F(Lv2BundleTest, NonFiniteInputsLeaveTheOutputsFinite) {
  const std::map<int, InfoPort> ports = InfoPorts();
  ASSERT_FALSE(ports.empty());
  Lv2Host host(kBinary);
  ASSERT_TRUE(host.Instantiate(48000.0, uint32_t(ports.size()), Defaults(ports), 256));
  // The last case is finite but denormal, below the smallest normal float of about 1.2e-38.
  const std::vector<float> cases[] = {std::vector<float>(256, NAN), std::vector<float>(256, INFINITY),
                                      std::vector<float>(256, -INFINITY), std::vector<float>(256, 1e-40f)};
  std::vector<float> left(256), right(256);
  const std::vector<float> quiet(256, 0.25f);
  // One instance takes all the cases in turn, so a NaN that lodged in its state would show in
  // later blocks and cases as well. The other input stays ordinary, and both outputs are checked.
  for (const std::vector<float>& bad : cases) {
    for (int block = 0; block < 8; ++block) {
      host.Run(bad.data(), quiet.data(), left.data(), right.data(), 256);
      for (size_t i = 0; i < 256; ++i) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "input " << bad[0] << " block " << block;
      }
    }
  }
}

TEST_F(Lv2BundleTest, HostileStatesAreRefusedAndChangeNothing) {
  const std::map<int, InfoPort> ports = InfoPorts();
  ASSERT_FALSE(ports.empty());
  Lv2Host host(kBinary);
  ASSERT_TRUE(host.Instantiate(48000.0, uint32_t(ports.size()), Defaults(ports), 256));
  std::map<uint32_t, Lv2Host::Property> saved;
  ASSERT_EQ(host.Save(saved), LV2_STATE_SUCCESS);
  ASSERT_EQ(saved.size(), 1u);
  const uint32_t key = saved.begin()->first;
  // The reference for every case below. Each bad state is a copy with one thing changed, so a
  // refusal can be traced to that change.
  const Lv2Host::Property good = saved.begin()->second;
  EXPECT_EQ(good.type, host.Map("http://lv2plug.in/ns/ext/atom#Chunk"));

  struct Case {
    const char* what;
    std::map<uint32_t, Lv2Host::Property> state;
  };
  Lv2Host::Property wrongType = good;
  wrongType.type = host.Map("http://lv2plug.in/ns/ext/atom#String");
  Lv2Host::Property empty = good;
  empty.bytes.clear();
  Lv2Host::Property garbage = good;
  // A fixed pattern of the same length as the good state: 11, 48, 85 and so on, wrapping at 256,
  // so the eighth byte is 270 - 256 = 14.
  for (size_t i = 0; i < garbage.bytes.size(); ++i) garbage.bytes[i] = uint8_t(i * 37 + 11);
  Lv2Host::Property cut = good;
  cut.bytes.resize(cut.bytes.size() / 2);
  const Case cases[] = {{"no property", {}},
                        {"another type", {{key, wrongType}}},
                        {"no bytes", {{key, empty}}},
                        {"noise", {{key, garbage}}},
                        {"half a document", {{key, cut}}}};
  // The cases share one instance. Comparing the saved bytes after each also catches a restore that
  // reports an error but has already applied part of the state.
  for (const Case& c : cases) {
    EXPECT_NE(host.Restore(c.state), LV2_STATE_SUCCESS) << c.what;
    std::map<uint32_t, Lv2Host::Property> after;
    ASSERT_EQ(host.Save(after), LV2_STATE_SUCCESS);
    EXPECT_EQ(after.at(key).bytes, good.bytes) << c.what;
  }
  // Shows that the refusals above came from the states and not from an instance that refuses
  // everything.
  EXPECT_EQ(host.Restore(saved), LV2_STATE_SUCCESS);
}

// After a restore the state wins: the values the host still holds, the
// same as before the restore, change nothing; a value it then moves does.
TEST_F(Lv2BundleTest, ARestoredStateStaysAgainstThePortValuesTheHostHeld) {
  const std::map<int, InfoPort> ports = InfoPorts();
  ASSERT_FALSE(ports.empty());
  // The first continuous parameter whose fresh value leaves room.
  uint32_t port = 0;
  // A switch also has a maximum of 1 but carries a property, so the empty list tells a continuous
  // port from it. A value below 0.5 leaves room for the 0.3 added later, and a NAN value fails the
  // comparison.
  for (const auto& [index, p] : ports)
    if (index >= int(MLV2PortTable::kFirstParameter) && p.maximum == 1.0 && p.properties.empty() && p.value < 0.5) {
      port = uint32_t(index);
      break;
    }
  ASSERT_NE(port, 0u);
  const float fresh = float(ports.at(int(port)).value);
  std::vector<float> silence(256, 0.0f), left(256), right(256);

  Lv2Host source(kBinary);
  ASSERT_TRUE(source.Instantiate(48000.0, uint32_t(ports.size()), Defaults(ports), 256));
  source.Control(port) = fresh + 0.3f;
  // The control value is only written to the port; a block has to run for the instance to read it
  // before the state is saved.
  source.Run(silence.data(), silence.data(), left.data(), right.data(), 256);
  std::map<uint32_t, Lv2Host::Property> moved;
  ASSERT_EQ(source.Save(moved), LV2_STATE_SUCCESS);

  Lv2Host target(kBinary);
  ASSERT_TRUE(target.Instantiate(48000.0, uint32_t(ports.size()), Defaults(ports), 256));
  // Lets the target see the fresh port values before the restore, so that the same values
  // afterwards count as unmoved.
  target.Run(silence.data(), silence.data(), left.data(), right.data(), 256);
  ASSERT_EQ(target.Restore(moved), LV2_STATE_SUCCESS);
  // The host's port still holds the fresh value it held before.
  for (int block = 0; block < 3; ++block) target.Run(silence.data(), silence.data(), left.data(), right.data(), 256);
  std::map<uint32_t, Lv2Host::Property> kept;
  ASSERT_EQ(target.Save(kept), LV2_STATE_SUCCESS);
  EXPECT_EQ(kept, moved);
  // Differs from the value the port held and from the restored fresh + 0.3, so taking it over must
  // change the saved state.
  target.Control(port) = fresh + 0.1f;
  target.Run(silence.data(), silence.data(), left.data(), right.data(), 256);
  std::map<uint32_t, Lv2Host::Property> changed;
  ASSERT_EQ(target.Save(changed), LV2_STATE_SUCCESS);
  EXPECT_NE(changed, moved);
}

// The UI without what it needs is no UI, never a crash: no instance
// access, a handle that is not an instance's, an instance without a
// parent window.
TEST_F(Lv2BundleTest, TheUIWithoutInstanceAccessOrAParentIsRefused) {
  const std::map<int, InfoPort> ports = InfoPorts();
  ASSERT_FALSE(ports.empty());
  Lv2Host host(kBinary);
  ASSERT_TRUE(host.Instantiate(48000.0, uint32_t(ports.size()), Defaults(ports), 256));
  void* library = dlopen((kBundle + "/VellisantUI.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  using Entry = const LV2UI_Descriptor* (*)(uint32_t);
  auto entry = reinterpret_cast<Entry>(dlsym(library, "lv2ui_descriptor"));
  ASSERT_NE(entry, nullptr);
  const LV2UI_Descriptor* ui = entry(0);
  ASSERT_NE(ui, nullptr);
  // A null descriptor ends the list: the library offers one UI.
  EXPECT_EQ(entry(1), nullptr);
  auto write = [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
  // 64 zeroed bytes of readable memory that belong to no instance, so the UI has to recognise a
  // foreign handle by what it finds there.
  std::array<uint64_t, 8> stranger{};
  LV2_Feature noInstance{LV2_INSTANCE_ACCESS_URI, stranger.data()};
  LV2_Feature instance{LV2_INSTANCE_ACCESS_URI, host.Handle()};
  struct Case {
    const char* what;
    std::vector<const LV2_Feature*> features;
  };
  // Each feature list ends with a null pointer, as LV2 requires, so the first case is an empty
  // list and not a missing one.
  const Case cases[] = {{"no features", {nullptr}},
                        {"a handle that is not an instance's", {&noInstance, nullptr}},
                        {"no parent window", {&instance, nullptr}}};
  for (const Case& c : cases) {
    LV2UI_Widget widget = nullptr;
    EXPECT_EQ(ui->instantiate(ui, kURI.c_str(), kBundle.c_str(), write, nullptr, &widget, c.features.data()), nullptr)
        << c.what;
  }
  // Comes after the last use of ui and entry, which both point into the library.
  dlclose(library);
}

}  // namespace
}  // namespace vellisant::test
