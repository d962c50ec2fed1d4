#include "platform/system/file_system.h"
#include "platform/system/process.h"
#include "platform/system/system_thread.h"
#include "support/TempHome.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vellisant::platform {
namespace {

class ProcessTest : public test::TempHome {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // FakeProgram appends this text to its own folder, so a search path is needed even when PATH
    // was unset.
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
  // A shell would split this at the blanks, run what follows the semicolon and expand the rest.
  // Passed on as it is, touch makes one file with the whole text as its name.
  const std::string literal = "a b; rm -rf x $(echo y) *";
  ASSERT_EQ(run_program("touch", {literal}, Home(), true), 0);
  EXPECT_TRUE(std::filesystem::exists(Home() + "/" + literal));
}

TEST_F(ProcessTest, WorkingFolderIsTheChildsAlone) {
  std::string before;
  ASSERT_EQ(current_folder(before), 0);
  ASSERT_EQ(make_folder(Home() + "/work"), 0);
  int exit_code = -1;
  // The redirect names a relative path, so where.txt shows where the child was running.
  ASSERT_EQ(run_program("sh", {"-c", "pwd > where.txt"}, Home() + "/work", true, &exit_code), 0);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(ReadFile(Home() + "/work/where.txt"), std::filesystem::canonical(Home() + "/work").string() + "\n");
  std::string after;
  ASSERT_EQ(current_folder(after), 0);
  EXPECT_EQ(after, before);
}

TEST_F(ProcessTest, WaitingGivesTheExitStatus) {
  const struct {
    const char* script;
    // An ended program gives its own status; one killed by a signal gives 128 plus the signal's
    // number, so SIGTERM gives 143.
    int expected;
  } cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"kill -TERM $$", 128 + 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    int exit_code = -1;
    ASSERT_EQ(run_program("/bin/sh", {"-c", c.script}, "", true, &exit_code), 0);
    EXPECT_EQ(exit_code, c.expected);
  }
}

TEST_F(ProcessTest, FailuresComeBackAsErrors) {
  EXPECT_EQ(run_program("vellisant-no-such-program", {}, "", true), ENOENT);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(run_program("", {}, "", true), ENOENT);
  // `true` exists, so ENOENT here comes from the folder: the program is not run somewhere else
  // instead.
  EXPECT_EQ(run_program("true", {}, Home() + "/missing-folder", true), ENOENT);
  EXPECT_EQ(open_url(""), EINVAL);
}

TEST_F(ProcessTest, TheHostsDescriptorsStayWithTheHost) {
  const int descriptor = ::open(WriteFile("open.txt", "x").c_str(), O_RDONLY);  // no O_CLOEXEC
  // 0 to 2 are the standard streams, which a child may well have open itself.
  ASSERT_GE(descriptor, 3);
  int exit_code = -1;
  const std::string test = "test -e /proc/self/fd/" + std::to_string(descriptor);
  ASSERT_EQ(run_program("sh", {"-c", test}, "", true, &exit_code), 0);
  ::close(descriptor);
  // `test -e` ends with 1 when the path is missing, so the descriptor was not open in the child.
  EXPECT_EQ(exit_code, 1);
}

TEST_F(ProcessTest, OpenUrlHandsTheAddressToXdgOpen) {
  const std::string out = Home() + "/opened.txt";
  // The script writes to a .part file and renames it when done, so the loop below cannot find half
  // the output. The bar after each argument shows how many there were.
  FakeProgram("xdg-open", "printf '%s|' \"$@\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n");
  ASSERT_EQ(open_url("https://example.com/a b?c=1&d"), 0);

  // Not waited for: look for its output within a generous bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) sleep_ms(5);
  ASSERT_TRUE(std::filesystem::exists(out));
  // A single bar at the end means one argument, with its blank and ampersand intact.
  EXPECT_EQ(ReadFile(out), "https://example.com/a b?c=1&d|");
  collect_ended_programs();
}

}  // namespace
}  // namespace vellisant::platform
