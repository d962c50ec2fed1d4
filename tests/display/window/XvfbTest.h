#pragma once
// A virtual X server (Xvfb) for a test suite, started on a display number
// it picks itself, bare or with a window manager (openbox) on it, as users'
// desktops have. Without Xvfb (or the manager asked for) the suite is
// skipped, unless CI=true, where a missing program is a failure.
//
// VELLISANT_XVFB_WINDOW_MANAGER=openbox runs every suite of the fixture
// under the manager; a suite may also ask for it itself (StartServer).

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
#include <vector>

extern char** environ;

namespace vellisant::platform {

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

inline bool Installed(const char* program) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string candidate = list.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

inline bool XvfbInstalled() { return Installed("Xvfb"); }

enum class WindowManager { none, openbox };

// The manager the environment asks for (VELLISANT_XVFB_WINDOW_MANAGER).
inline WindowManager WindowManagerFromEnvironment() {
  const char* name = std::getenv("VELLISANT_XVFB_WINDOW_MANAGER");
  return name != nullptr && std::string(name) == "openbox" ? WindowManager::openbox : WindowManager::none;
}

class XvfbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartServer("1024x768x24"); }
  // A suite may hide SetUpTestSuite to start the server with a screen of
  // another size ("WxHxD"), or always under a window manager.
  static void StartServer(const char* screen, WindowManager manager = WindowManagerFromEnvironment()) {
    problem_.clear();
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
    // Without -noreset the server resets as the last client leaves, and a
    // test connecting meanwhile (one after another, bare) is refused.
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen",  "0",
                          screen, "-nolisten",  "tcp",      "-noreset", nullptr};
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
    if (manager == WindowManager::openbox) StartOpenbox();
  }

  // Openbox with Debian's default configuration, managing once it has run
  // its start-up command, which makes a file (the command does not inherit
  // our descriptors).
  static void StartOpenbox() {
    if (!Installed("openbox")) {
      problem_ = "openbox is not installed (Debian package openbox)";
      return;
    }
    std::string ready = "/tmp/vellisant-openbox-XXXXXX";
    if (::mkdtemp(ready.data()) == nullptr) {
      problem_ = "no folder for openbox";
      return;
    }
    const std::string folder = ready;
    ready += "/ready";
    const std::string startup = "touch " + ready;
    const std::string display = "DISPLAY=" + display_;
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).compare(0, 8, "DISPLAY=") != 0) environment.push_back(*e);
    environment.push_back(const_cast<char*>(display.c_str()));
    environment.push_back(nullptr);
    const char* argv[] = {"openbox", "--sm-disable", "--startup", startup.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawnp(&manager_, "openbox", &actions, nullptr, const_cast<char* const*>(argv), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    bool started = false;
    for (int waited = 0; spawned == 0 && waited < 30000 && !started; waited += 20) {
      started = ::access(ready.c_str(), F_OK) == 0;
      if (!started) ::usleep(20000);
    }
    ::unlink(ready.c_str());
    ::rmdir(folder.c_str());
    if (spawned != 0) manager_ = 0;
    if (!started) problem_ = spawned != 0 ? "openbox could not be started" : "openbox did not start";
  }

  static bool UnderWindowManager() { return manager_ > 0; }

  static void TearDownTestSuite() {
    if (manager_ > 0) {
      ::kill(manager_, SIGTERM);
      ::waitpid(manager_, nullptr, 0);
      manager_ = 0;
    }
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
  static inline pid_t manager_ = 0;
  static inline std::string display_;
  static inline std::string problem_;
};

}  // namespace vellisant::platform
