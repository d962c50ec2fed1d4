// The host tool's render command with a state file, as a user runs it: a
// state the plug-in takes renders, one it refuses stops the command with
// an error and no output.
#include "support/TempHome.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

class HostToolRenderStateTest : public vellisant::test::TempHome {
 protected:
  // `vellisant-host render PLUGIN ARGUMENTS...`: its exit status, and what
  // it wrote to its error output.
  int Render(const std::vector<std::string>& more, std::string& errors) {
    const std::string log = Home() + "/render.log";
    std::vector<std::string> arguments = {VELLISANT_HOST_FILE, "render", VELLISANT_PLUGIN_FILE};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    std::ifstream in(log);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(HostToolRenderStateTest, AStateThePlugInTakesRendersAndARefusedOneStopsWithAnError) {
  std::string errors;
  const std::string state = Home() + "/state.bin";
  ASSERT_EQ(Render({Home() + "/first.wav", "--seconds", "0.1", "--state-out", state}, errors), 0) << errors;
  EXPECT_EQ(Render({Home() + "/again.wav", "--seconds", "0.1", "--state-in", state}, errors), 0) << errors;
  EXPECT_TRUE(std::filesystem::exists(Home() + "/again.wav"));

  const std::string refused = WriteFile("refused.bin", "this is not a state");
  EXPECT_EQ(Render({Home() + "/refused.wav", "--seconds", "0.1", "--state-in", refused}, errors), 1);
  EXPECT_EQ(errors, "vellisant-host: the plug-in refused the state in " + refused + "\n");
  EXPECT_FALSE(std::filesystem::exists(Home() + "/refused.wav"));
}

}  // namespace
