/*
 * Wraps the POSIX file and folder calls so that failures come back as errno values. The functions
 * hold no state between calls; only a folder listing does, owning its open directory handle until
 * the end, an error, Close or destruction.
 */
#include "platform/system/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace vellisant::platform {

namespace {

// Must receive the system call's result directly, since any other call in between could change
// errno.
int Result(int returned) {
  if (returned == 0) return 0;
  return errno;
}

FileStatus FromStat(const struct stat& info) {
  FileStatus status;
  status.isFolder = S_ISDIR(info.st_mode);
  status.isRegularFile = S_ISREG(info.st_mode);
  status.size = static_cast<std::uint64_t>(info.st_size);
  // The nanoseconds count forward even before 1970: -1 s and 999000000 ns give -1 ms.
  status.modifiedUnixMs =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  return status;
}

// For file systems without RENAME_NOREPLACE.
int RenameWithoutReplacing(const char* from, const char* to) {
  // lstat looks at a symbolic link itself, so the link is moved and not its target.
  struct stat info;
  if (::lstat(from, &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) {
    // A hard link fails atomically when the target exists.
    if (::link(from, to) == 0) {
      if (::unlink(from) == 0) return 0;
      // Saved because removing the new name again may overwrite errno.
      const int error = errno;
      ::unlink(to);
      errno = error;
      return error;
    }
    if (errno == EEXIST) return EEXIST;
  }
  // No atomic way is left: this check and the rename can race with another
  // process creating the target.
  if (::lstat(to, &info) == 0) {
    errno = EEXIST;
    return EEXIST;
  }
  return Result(::rename(from, to));
}

}  // namespace

int StatPath(const std::string& path, FileStatus& status) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return errno;
  status = FromStat(info);
  return 0;
}

FolderListing::~FolderListing() { Close(); }

int FolderListing::Open(const std::string& folder) {
  Close();
  error_ = 0;
  folder_ = ::opendir(folder.c_str());
  if (folder_ == nullptr) error_ = errno;
  return error_;
}

bool FolderListing::Next(FolderEntry& entry) {
  if (folder_ == nullptr) return false;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* item = ::readdir(folder_);
    if (item == nullptr) {
      // Taken before Close, which may change errno. Close leaves error_ alone, so Error() still
      // answers afterwards.
      error_ = errno;
      Close();
      return false;
    }
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    bool isFolder = item->d_type == DT_DIR;
    // Links must be followed, and some file systems report no type. A dangling link fails the
    // lookup and is listed as no folder.
    if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
      struct stat info;
      isFolder = ::fstatat(::dirfd(folder_), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    entry.name = name;
    entry.isFolder = isFolder;
    return true;
  }
}

void FolderListing::Close() noexcept {
  if (folder_ != nullptr) {
    ::closedir(folder_);
    folder_ = nullptr;
  }
}

int MakeFolder(const std::string& path) { return Result(::mkdir(path.c_str(), 0777)); }

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS) {
    // EINVAL is also the answer for moving a folder into itself; the
    // fallback's rename gives it again then.
    return RenameWithoutReplacing(from.c_str(), to.c_str());
  }
  return errno;
}

int RemoveFile(const std::string& path) { return Result(::unlink(path.c_str())); }

int RemoveFolder(const std::string& path) { return Result(::rmdir(path.c_str())); }

int CurrentFolder(std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      path.assign(buffer.data());
      return 0;
    }
    // ERANGE means the buffer is too small, so it doubles from 256 to 512 and on; path is assigned
    // only on success.
    if (errno != ERANGE) return errno;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vellisant::platform
