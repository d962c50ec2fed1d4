#include "platform/system/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <mutex>

extern char** environ;

namespace vellisant::platform {

namespace {

// Children started without waiting, until they are collected. Trivially
// destructible, so it is usable from the unload hook whenever that runs; a
// child beyond the capacity is left to the host.
constexpr std::size_t kPendingCapacity = 64;
std::mutex pendingLock;
pid_t pending[kPendingCapacity] = {};
std::size_t pendingCount = 0;

class SpawnSettings {
 public:
  SpawnSettings() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSettings() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  int Prepare(const std::string& workingFolder) {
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
    if (!workingFolder.empty()) {
      if (int error = ::posix_spawn_file_actions_addchdir_np(&actions_, workingFolder.c_str())) return error;
    }
    return 0;
  }

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

int WaitForChild(pid_t child, int* exitCode) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  if (exitCode != nullptr) {
    if (WIFEXITED(status)) {
      *exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      *exitCode = 128 + WTERMSIG(status);
    } else {
      *exitCode = -1;
    }
  }
  return 0;
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& workingFolder, bool wait, int* exitCode) {
  CollectEndedPrograms();
  if (program.empty()) {
    errno = ENOENT;
    return ENOENT;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSettings settings;
  int error = settings.Prepare(workingFolder);
  pid_t child = 0;
  if (error == 0) {
    error = ::posix_spawnp(&child, program.c_str(), settings.Actions(), settings.Attributes(), argv.data(),
                           environ);
  }
  if (error == 0 && wait) error = WaitForChild(child, exitCode);
  if (error == 0 && !wait) {
    std::lock_guard lock(pendingLock);
    if (pendingCount < kPendingCapacity) pending[pendingCount++] = child;
  }
  if (error != 0) errno = error;
  return error;
}

int OpenUrl(const std::string& url) {
  if (url.empty()) {
    errno = EINVAL;
    return EINVAL;
  }
  return RunProgram("xdg-open", {url}, std::string(), false);
}

void CollectEndedPrograms() noexcept {
  std::lock_guard lock(pendingLock);
  for (std::size_t i = 0; i < pendingCount;) {
    const pid_t ended = ::waitpid(pending[i], nullptr, WNOHANG);
    // ECHILD: the host collects children itself (or ignores SIGCHLD).
    if (ended == pending[i] || (ended < 0 && errno == ECHILD)) {
      pending[i] = pending[--pendingCount];
    } else {
      ++i;
    }
  }
}

}  // namespace vellisant::platform
