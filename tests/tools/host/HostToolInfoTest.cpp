// The host tool's listing of the product in both formats, as a user reads
// it: each parameter under its whole name, with its value.
#include "support/TempHome.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class HostToolInfoTest : public vellisant::test::TempHome {
 protected:
  // What `vellisant-host info PLUGIN` prints.
  std::string Info(const std::string& plugin) {
    // The child's output goes to a file in the temporary home rather than a pipe, so it can be
    // read in one go after the child has ended.
    const std::string log = Home() + "/info.log";
    std::vector<std::string> arguments = {VELLISANT_HOST_FILE, "info", plugin};
    std::vector<char*> argv;
    // argv holds pointers into the strings of arguments, so that vector must stay unchanged and
    // alive until the spawn has returned.
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC matters because a test calls this twice in the same home: the second listing
    // replaces the first instead of following it.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn gives an empty text, which parses to no parameters and so fails the test's
    // first assertion.
    if (spawned != 0) return {};
    int status = 0;
    ::waitpid(child, &status, 0);
    // This doesn't stop the function: a failing exit is reported, and what the tool printed is
    // still returned.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The parameter lines "  N: NAME = VALUE ..." by number: name and value.
  static std::map<int, std::pair<std::string, std::string>> Parameters(const std::string& text) {
    std::map<int, std::pair<std::string, std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("  ", 0) != 0) continue;
      const auto colon = line.find(": "), equals = line.find(" = ");
      // Both marks must be there in this order, so a line whose " = " comes before its first ": "
      // is passed over.
      if (colon == std::string::npos || equals == std::string::npos || equals < colon) continue;
      const std::string number = line.substr(2, colon - 2);
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string rest = line.substr(equals + 3);
      // In "  15: Depth = 0.5 (x)" the colon is at 4, so the number is "15", the name "Depth" and
      // the value "0.5". Without a " (" the whole rest is the value, and a repeated number keeps
      // its last line.
      lines[std::stoi(number)] = {line.substr(colon + 2, equals - colon - 2), rest.substr(0, rest.find(" ("))};
    }
    return lines;
  }
};

TEST_F(HostToolInfoTest, BothFormatsListEveryParameterUnderItsWholeNameWithItsValue) {
  const auto vst2 = Parameters(Info(VELLISANT_PLUGIN_FILE));
  const auto vst3 = Parameters(Info(VELLISANT_VST3_BUNDLE));
  ASSERT_FALSE(vst2.empty());
  std::set<std::string> names;
  // insert reports false for a name already seen, so two parameters cut down to the same name fail
  // here.
  for (const auto& [index, line] : vst2) EXPECT_TRUE(names.insert(line.first).second) << index << ": " << line.first;
  ASSERT_TRUE(vst2.count(15));
  EXPECT_EQ(vst2.at(15).first, "Band 1 - Main parameters - Depth");
  // The same parameters in VST 3, with the same values.
  for (const auto& [index, line] : vst2) {
    // The comparison runs from VST 2 to VST 3 only; parameters listed just by VST 3 go unnoticed.
    ASSERT_TRUE(vst3.count(index)) << index;
    EXPECT_EQ(vst3.at(index).first, line.first) << index;
    EXPECT_EQ(vst3.at(index).second, line.second) << index;
  }
}

}  // namespace
