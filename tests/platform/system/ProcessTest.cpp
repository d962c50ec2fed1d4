#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/system/FileSystem.h"
#include "platform/system/Process.h"
#include "platform/system/Thread.h"
#include "support/TempHome.h"

namespace vellisant::platform {
namespace {

class ProcessTest : public test::TempHome {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "/usr/bin:/bin";
    TempHome::SetUp();
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    TempHome::TearDown();
  }

  // Puts an executable script named `name` first on PATH.
  void FakeProgram(const std::string& name, const std::string& script) {
    const std::string file = WriteFile("bin/" + name, "#!/bin/sh\n" + script);
    ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
    ::setenv("PATH", (Home() + "/bin:" + savedPath_).c_str(), 1);
  }

  std::string savedPath_;
};

TEST_F(ProcessTest, ArgumentsReachTheProgramUnreadByAnyShell) {
  const std::string literal = "a b; rm -rf x $(echo y) *";
  ASSERT_EQ(RunProgram("touch", {literal}, Home(), true), 0);
  EXPECT_TRUE(std::filesystem::exists(Home() + "/" + literal));
}

TEST_F(ProcessTest, WorkingFolderIsTheChildsAlone) {
  std::string before;
  ASSERT_EQ(CurrentFolder(before), 0);
  ASSERT_EQ(MakeFolder(Home() + "/work"), 0);
  int exitCode = -1;
  ASSERT_EQ(RunProgram("sh", {"-c", "pwd > where.txt"}, Home() + "/work", true, &exitCode), 0);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(ReadFile(Home() + "/work/where.txt"), std::filesystem::canonical(Home() + "/work").string() + "\n");
  std::string after;
  ASSERT_EQ(CurrentFolder(after), 0);
  EXPECT_EQ(after, before);
}

TEST_F(ProcessTest, WaitingGivesTheExitStatus) {
  const struct {
    const char* script;
    int expected;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    int exitCode = -1;
    ASSERT_EQ(RunProgram("/bin/sh", {"-c", c.script}, "", true, &exitCode), 0);
    EXPECT_EQ(exitCode, c.expected);
  }
}

TEST_F(ProcessTest, FailuresComeBackAsErrors) {
  EXPECT_EQ(RunProgram("vellisant-no-such-program", {}, "", true), ENOENT);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(RunProgram("", {}, "", true), ENOENT);
  EXPECT_EQ(RunProgram("true", {}, Home() + "/missing-folder", true), ENOENT);
  EXPECT_EQ(OpenUrl(""), EINVAL);
}

TEST_F(ProcessTest, TheHostsDescriptorsStayWithTheHost) {
  const int descriptor = ::open(WriteFile("open.txt", "x").c_str(), O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(descriptor, 3);
  int exitCode = -1;
  const std::string test = "test -e /proc/self/fd/" + std::to_string(descriptor);
  ASSERT_EQ(RunProgram("sh", {"-c", test}, "", true, &exitCode), 0);
  ::close(descriptor);
  EXPECT_EQ(exitCode, 1);
}

TEST_F(ProcessTest, OpenUrlHandsTheAddressToXdgOpen) {
  const std::string out = Home() + "/opened.txt";
  FakeProgram("xdg-open", "printf '%s|' \"$@\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n");
  ASSERT_EQ(OpenUrl("https://example.com/a b?c=1&d"), 0);

  // Not waited for: look for its output within a generous bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) SleepMs(5);
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(ReadFile(out), "https://example.com/a b?c=1&d|");
  CollectEndedPrograms();
}

}  // namespace
}  // namespace vellisant::platform
