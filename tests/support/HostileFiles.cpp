/*
 * Creates files that make a careless reader block, run on without end or read far too much, and
 * runs a reader against them under a time limit. A test makes the file first, then hands the same
 * path to ExpectEndsWithin, which needs it to recognise a FIFO and release the reader.
 */
#include "support/HostileFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellisant::test {

const char* NameOf(HostileFile kind) {
  switch (kind) {
    case HostileFile::kFifo:
      return "a FIFO";
    case HostileFile::kZeroDevice:
      return "a link to /dev/zero";
    case HostileFile::kOversize:
      return "a 400 MB file";
  }
  return "?";
}

void MakeHostileFile(const std::string& path, HostileFile kind) {
  std::error_code ignored;
  // mkfifo and create_symlink fail on an existing path, so the old entry goes first; a link is
  // removed itself, not its target.
  std::filesystem::remove(path, ignored);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  switch (kind) {
    case HostileFile::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
      break;
    case HostileFile::kZeroDevice:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
    case HostileFile::kOversize: {
      const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_GE(descriptor, 0) << path;
      // Begins like a document, so only its size refuses it.
      const char head[] = "<?xml version=\"1.0\"?>\n<a>";
      ASSERT_EQ(::write(descriptor, head, sizeof head - 1), ssize_t(sizeof head - 1));
      // Growing the file this way leaves a hole that reads as zeros, up to 400 << 20 = 419430400
      // bytes.
      ASSERT_EQ(::ftruncate(descriptor, off_t(kOversizeBytes)), 0);
      ::close(descriptor);
      break;
    }
  }
}

void ExpectEndsWithin(const std::string& path, const std::function<void()>& action, std::chrono::milliseconds limit) {
  std::future<void> done = std::async(std::launch::async, action);
  if (done.wait_for(limit) == std::future_status::ready) {
    // get rethrows what action threw, so the exception reaches the test.
    done.get();
    return;
  }
  ADD_FAILURE() << "still running after " << limit.count() << " ms: " << path;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
    // Non-blocking, the open fails at once when no reader is waiting.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  // The action may hold references into the caller's frame, so it must end before this returns.
  done.wait();
}

}  // namespace vellisant::test
