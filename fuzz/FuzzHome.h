#pragma once
// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder, once,
// so that what a target makes reads and writes no configuration of the user
// who runs it.

#include <cstdlib>
#include <string>

inline void UseTemporaryHome() {
  static bool done = false;
  if (done) return;
  done = true;
  // In memory where the system has a place for it: files written with a
  // sync at every input would make the disk the pace of the run.
  char inMemory[] = "/dev/shm/vellisant-fuzz-XXXXXX";
  char onDisk[] = "/tmp/vellisant-fuzz-XXXXXX";
  const char* home = ::mkdtemp(inMemory);
  if (home == nullptr) home = ::mkdtemp(onDisk);
  if (home == nullptr) std::abort();
  const std::string root = home;
  ::setenv("HOME", root.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
  ::setenv("TMPDIR", root.c_str(), 1);
}
