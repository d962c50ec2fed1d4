#include "platform/system/file_system.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vellisant::platform {

namespace {

int error_of(int returned) {
  if (returned == 0) return 0;
  return errno;
}

file_status from_stat(const struct stat& info) {
  file_status status;
  status.is_folder = S_ISDIR(info.st_mode);
  status.is_regular_file = S_ISREG(info.st_mode);
  status.size = static_cast<std::uint64_t>(info.st_size);
  status.is_symbolic_link = S_ISLNK(info.st_mode);
  status.modified_unix_ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  status.write_protected = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return status;
}

// For file systems without RENAME_NOREPLACE.
int rename_without_replacing(const char* from, const char* to) {
  struct stat info;
  if (::lstat(from, &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) {
    // A hard link fails atomically when the target exists.
    if (::link(from, to) == 0) {
      if (::unlink(from) == 0) return 0;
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
  return error_of(::rename(from, to));
}

}  // namespace

int stat_path(const std::string& path, file_status& status) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return errno;
  status = from_stat(info);
  return 0;
}

int link_stat_path(const std::string& path, file_status& status) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return errno;
  status = from_stat(info);
  return 0;
}

folder_listing::~folder_listing() { close(); }

int folder_listing::open(const std::string& folder) {
  close();
  error_ = 0;
  folder_ = ::opendir(folder.c_str());
  if (folder_ == nullptr) error_ = errno;
  return error_;
}

bool folder_listing::next(folder_entry& entry) {
  if (folder_ == nullptr) return false;
  for (;;) {
    errno = 0;
    const dirent* item = ::readdir(folder_);
    if (item == nullptr) {
      error_ = errno;
      close();
      return false;
    }
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    bool is_folder = item->d_type == DT_DIR;
    if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
      struct stat info;
      is_folder = ::fstatat(::dirfd(folder_), name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    entry.name = name;
    entry.is_folder = is_folder;
    return true;
  }
}

void folder_listing::close() noexcept {
  if (folder_ != nullptr) {
    ::closedir(folder_);
    folder_ = nullptr;
  }
}

int make_folder(const std::string& path) { return error_of(::mkdir(path.c_str(), 0777)); }

int make_private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  // Opened as itself: a link put in its place is never followed.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return errno == ELOOP ? (errno = ENOTDIR) : errno;
  struct stat status {};
  int error = 0;
  if (::fstat(descriptor, &status) != 0) {
    error = errno;
  } else if (!S_ISDIR(status.st_mode)) {
    error = ENOTDIR;
  } else if (status.st_uid != ::geteuid()) {
    error = EPERM;
  } else if ((status.st_mode & 07777) != 0700 && ::fchmod(descriptor, 0700) != 0) {
    error = errno;
  }
  ::close(descriptor);
  return errno = error;
}

int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS) {
    // EINVAL is also the answer for moving a folder into itself; the
    // fallback's rename gives it again then.
    return rename_without_replacing(from.c_str(), to.c_str());
  }
  return errno;
}

int replace_file_contents(const std::string& path, const void* data, std::size_t size) {
  static std::atomic<unsigned> counter{0};
  // The new file keeps the mode (a file the user made private stays so)
  // and, where the process may give it, the owner of the one it replaces;
  // until then it is the process's alone.
  // A folder that is another user's link (root's aside) is theirs to
  // point anywhere: nothing is written through it.
  const std::size_t slash = path.rfind('/');
  struct stat folder {};
  if (slash != std::string::npos && slash > 0 && ::lstat(path.substr(0, slash).c_str(), &folder) == 0 &&
      S_ISLNK(folder.st_mode) && folder.st_uid != ::geteuid() && folder.st_uid != 0)
    return errno = EPERM;
  struct stat existing {};
  const bool replaces = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; descriptor < 0; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
    if (descriptor < 0 && (errno != EEXIST || attempt >= 100)) return errno;
  }
  if (replaces) {
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      (void)!::fchown(descriptor, existing.st_uid, existing.st_gid);  // only root or a member gives it away
    }
    (void)::fchmod(descriptor, existing.st_mode & 07777);
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  int error = 0;
  while (size > 0) {
    const ssize_t written = ::write(descriptor, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    errno = error;
  }
  return error;
}

int remove_file(const std::string& path) { return error_of(::unlink(path.c_str())); }

int remove_folder(const std::string& path) { return error_of(::rmdir(path.c_str())); }

int current_folder(std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      path.assign(buffer.data());
      return 0;
    }
    if (errno != ERANGE) return errno;
    buffer.resize(buffer.size() * 2);
  }
}

int seek_stream(std::FILE* stream, std::int64_t offset, int whence) {
  return error_of(::fseeko(stream, static_cast<off_t>(offset), whence));
}

std::int64_t stream_position(std::FILE* stream) { return static_cast<std::int64_t>(::ftello(stream)); }

int truncate_stream(std::FILE* stream, std::uint64_t size) {
  const int descriptor = ::fileno(stream);
  if (descriptor < 0) return errno;
  return error_of(::ftruncate(descriptor, static_cast<off_t>(size)));
}

int can_list_folder(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return errno = ENOTDIR;
  return ::access(path.c_str(), R_OK | X_OK) == 0 ? 0 : errno;
}

int read_small_regular_file(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& data) {
  data.clear();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return errno = EINVAL;
  if (static_cast<std::uint64_t>(status.st_size) > limit) return errno = EFBIG;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  int error = 0;
  // Checked again on the open file: it may have been swapped meanwhile.
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;
  } else if (static_cast<std::uint64_t>(status.st_size) > limit) {
    error = EFBIG;
  }
  if (error == 0) {
    // Room for the size it has now (one byte more shows growth), grown
    // only while the file gives more, never past the limit.
    const std::size_t most = static_cast<std::size_t>(limit) + 1;
    data.resize(std::min<std::size_t>(static_cast<std::size_t>(status.st_size) + 1, most));
    std::size_t filled = 0;
    for (;;) {
      if (filled == data.size()) {
        if (data.size() >= most) break;
        data.resize(std::min(most, data.size() * 2));
      }
      const ssize_t got = ::read(fd, data.data() + filled, data.size() - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (error == 0 && filled > limit) error = EFBIG;
    data.resize(error == 0 ? filled : 0);
  }
  ::close(fd);
  return errno = error;
}

}  // namespace vellisant::platform
