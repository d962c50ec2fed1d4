#pragma once
// Files and folders, in place of the kernel's file-system calls. Paths are
// UTF-8 as the kernel takes them, with '/' separators. Every operation
// returns 0 or the errno value of the failure (and leaves errno set to it),
// so the caller can name the path and add error_description(error)
// (platform/system_error.h) to its message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

namespace vellisant::platform {

struct file_status {
  bool is_folder = false;
  bool is_regular_file = false;
  bool is_symbolic_link = false;  // only ever set by link_stat_path
  std::uint64_t size = 0;
  std::int64_t modified_unix_ms = 0;
  // Together the identity of the file: two paths with the same pair name
  // the same file (a link that leads back into a tree shows this way).
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // No write permission bit at all (chmod a-w), whoever asks: the
  // whole-file replace would pass over it.
  bool write_protected = false;
};

// stat(2), following symbolic links. ENOENT when nothing is there.
int stat_path(const std::string& path, file_status& status);
// lstat(2): the status of the entry itself, a symbolic link not followed.
int link_stat_path(const std::string& path, file_status& status);
// 0 when path is a folder this process may list and enter.
int can_list_folder(const std::string& path);
// Reads a regular file (links followed) of at most `limit` bytes whole.
// FIFOs, devices and sockets are refused (EINVAL) before they are opened,
// the open does not wait, and a file that grew past the limit meanwhile is
// refused (EFBIG).
int read_small_regular_file(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& data);

struct folder_entry {
  std::string name;  // without the folder
  bool is_folder = false;
};

// The entries of one folder in the order the system lists them, without
// "." and ".."; a symbolic link counts as what it points to.
class folder_listing {
 public:
  folder_listing() noexcept = default;
  ~folder_listing();
  folder_listing(const folder_listing&) = delete;
  folder_listing& operator=(const folder_listing&) = delete;

  // Opens `folder`, closing any listing still open. ENOTDIR for a file.
  int open(const std::string& folder);
  // The next entry; false at the end, or when reading failed (error()).
  bool next(folder_entry& entry);
  int error() const noexcept { return error_; }
  void close() noexcept;

 private:
  DIR* folder_ = nullptr;
  int error_ = 0;
};

// mkdir(2) with mode 0777 less the umask. EEXIST when anything is there.
int make_folder(const std::string& path);
// The folder at path, made (mode 0700) when missing, as a folder no other
// user can reach into: itself, not a symbolic link, owned by this process's
// user, and left with mode 0700. ENOTDIR for a link or anything else there,
// EPERM for another user's folder; the folders above it must exist.
int make_private_folder(const std::string& path);

// Renames or moves a file or folder within one file system. Never replaces
// an existing target: EEXIST then, also for an empty folder, where plain
// rename(2) would replace it.
int rename_no_replace(const std::string& from, const std::string& to);

// Writes `size` bytes as the whole new content of the file at `path`: into
// a new temporary file beside it (a name no other writer picks), flushed to
// the disk, then renamed over `path` with plain rename(2), the one
// deliberate replace. Readers see the old file or the new one, never a part;
// on failure the temporary is removed and `path` is as it was. The new file
// has the mode of the one it replaces and, where the process may give it,
// its owner and group. EPERM, and nothing written, when the folder is a
// symbolic link of another user (not root).
int replace_file_contents(const std::string& path, const void* data, std::size_t size);

// unlink(2); EISDIR for a folder.
int remove_file(const std::string& path);
// rmdir(2); ENOTEMPTY when the folder holds anything.
int remove_folder(const std::string& path);

// The process's current folder. Nothing here ever changes it.
int current_folder(std::string& path);

// Open C streams with 64-bit offsets. `whence` is SEEK_SET, SEEK_CUR or
// SEEK_END; seek_stream returns 0 or the errno value, stream_position the
// offset or -1.
int seek_stream(std::FILE* stream, std::int64_t offset, int whence);
std::int64_t stream_position(std::FILE* stream);
// Cuts (or extends with zeros) the file under an open stream to `size`
// bytes; the caller flushes the stream first. 0 or the errno value.
int truncate_stream(std::FILE* stream, std::uint64_t size);

}  // namespace vellisant::platform
