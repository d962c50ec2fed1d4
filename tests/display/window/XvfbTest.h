#pragma once
// A virtual X server (Xvfb) for a test suite, started on a display number
// it picks itself. Without Xvfb the suite is skipped, unless CI=true, where
// a missing Xvfb is a failure.

#include "display/window/window_backend.h"
#include "display/x11/x11_backend.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellisant::platform {

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

inline bool XvfbInstalled() {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string candidate = list.substr(start, end - start) + "/Xvfb";
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class XvfbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartServer("1024x768x24"); }
  // A suite may hide SetUpTestSuite to start the server with a screen of
  // another size ("WxHxD").
  static void StartServer(const char* screen) {
    if (!XvfbInstalled()) {
      problem_ = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
      problem_ = "no pipe for Xvfb";
      return;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      server_ = 0;
      problem_ = "Xvfb could not be started";
      return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    char c = 0;
    while (::poll(&p, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      problem_ = "Xvfb gave no display number";
      return;
    }
    display_ = ":" + number;
  }

  static void TearDownTestSuite() {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
      server_ = 0;
    }
  }

  void SetUp() override {
    if (!problem_.empty()) {
      if (InCi()) FAIL() << problem_;
      GTEST_SKIP() << "X11 smoke test skipped: " << problem_;
    }
    ::setenv("DISPLAY", display_.c_str(), 1);
  }

  static std::unique_ptr<window_backend> Open() {
    std::string why;
    std::unique_ptr<window_backend> backend = open_x11_backend(why);
    EXPECT_TRUE(backend) << why;
    return backend;
  }

  // Takes events until one matches, waiting up to 10 s of real time.
  template <class Match>
  static bool WaitFor(window_backend& backend, Match match) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    window_event event;
    while (std::chrono::steady_clock::now() < deadline) {
      while (backend.next_event(event))
        if (match(event)) return true;
      backend.wait(100);
    }
    return false;
  }

  static inline pid_t server_ = 0;
  static inline std::string display_;
  static inline std::string problem_;
};

}  // namespace vellisant::platform
