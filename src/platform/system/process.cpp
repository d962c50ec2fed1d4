#include "platform/system/process.h"

#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vellisant::platform {

namespace {

// Children started without waiting, until they are collected. Trivially
// destructible, so it is usable from the unload hook whenever that runs; a
// child beyond the capacity is left to the host.
constexpr std::size_t pending_capacity = 64;
std::mutex pending_lock;
pid_t pending[pending_capacity] = {};
std::size_t pending_count = 0;

class spawn_settings {
 public:
  spawn_settings() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~spawn_settings() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  spawn_settings(const spawn_settings&) = delete;
  spawn_settings& operator=(const spawn_settings&) = delete;

  int prepare(const std::string& working_folder) {
    // The host's audio and GUI threads often block signals or ignore
    // SIGPIPE; a started program should not inherit that.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    if (int error = ::posix_spawnattr_setsigmask(&attributes_, &none)) return error;
    if (int error = ::posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
    if (int error = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF))
      return error;
    // Device, socket and file descriptors of the host stay with the host.
    if (int error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return error;
    if (!working_folder.empty()) {
      if (int error = ::posix_spawn_file_actions_addchdir_np(&actions_, working_folder.c_str())) return error;
    }
    return 0;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

int wait_for_child(pid_t child, int* exit_code) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  if (exit_code != nullptr) {
    if (WIFEXITED(status)) {
      *exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      *exit_code = 128 + WTERMSIG(status);
    } else {
      *exit_code = -1;
    }
  }
  return 0;
}

}  // namespace

int run_program(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& working_folder, bool wait, int* exit_code) {
  collect_ended_programs();
  if (program.empty()) {
    errno = ENOENT;
    return ENOENT;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  spawn_settings settings;
  int error = settings.prepare(working_folder);
  pid_t child = 0;
  if (error == 0) {
    error = ::posix_spawnp(&child, program.c_str(), settings.actions(), settings.attributes(), argv.data(), environ);
  }
  if (error == 0 && wait) error = wait_for_child(child, exit_code);
  if (error == 0 && !wait) {
    std::lock_guard lock(pending_lock);
    if (pending_count < pending_capacity) pending[pending_count++] = child;
  }
  if (error != 0) errno = error;
  return error;
}

int open_url(const std::string& url) {
  if (url.empty()) {
    errno = EINVAL;
    return EINVAL;
  }
  return run_program("xdg-open", {url}, std::string(), false);
}

void collect_ended_programs() noexcept {
  std::lock_guard lock(pending_lock);
  for (std::size_t i = 0; i < pending_count;) {
    const pid_t ended = ::waitpid(pending[i], nullptr, WNOHANG);
    // ECHILD: the host collects children itself (or ignores SIGCHLD).
    if (ended == pending[i] || (ended < 0 && errno == ECHILD)) {
      pending[i] = pending[--pending_count];
    } else {
      ++i;
    }
  }
}

}  // namespace vellisant::platform
