#pragma once
// Files and folders, in place of the kernel's file-system calls. Paths are
// UTF-8 as the kernel takes them, with '/' separators. Every operation
// returns 0 or the errno value of the failure (and leaves errno set to it),
// so the caller can name the path and add ErrorText(error) to its message.

#include <dirent.h>

#include <cstdint>
#include <string>

namespace vellisant::platform {

struct FileStatus {
  bool isFolder = false;
  bool isRegularFile = false;
  std::uint64_t size = 0;
  std::int64_t modifiedUnixMs = 0;
};

// stat(2), following symbolic links. ENOENT when nothing is there.
int StatPath(const std::string& path, FileStatus& status);

struct FolderEntry {
  std::string name;  // without the folder
  bool isFolder = false;
};

// The entries of one folder in the order the system lists them, without
// "." and ".."; a symbolic link counts as what it points to.
class FolderListing {
 public:
  FolderListing() noexcept = default;
  ~FolderListing();
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;

  // Opens `folder`, closing any listing still open. ENOTDIR for a file.
  int Open(const std::string& folder);
  // The next entry; false at the end, or when reading failed (Error()).
  bool Next(FolderEntry& entry);
  int Error() const noexcept { return error_; }
  void Close() noexcept;

 private:
  DIR* folder_ = nullptr;
  int error_ = 0;
};

// mkdir(2) with mode 0777 less the umask. EEXIST when anything is there.
int MakeFolder(const std::string& path);

// Renames or moves a file or folder within one file system. Never replaces
// an existing target: EEXIST then, also for an empty folder, where plain
// rename(2) would replace it.
int RenameNoReplace(const std::string& from, const std::string& to);

// unlink(2); EISDIR for a folder.
int RemoveFile(const std::string& path);
// rmdir(2); ENOTEMPTY when the folder holds anything.
int RemoveFolder(const std::string& path);

// The process's current folder. Nothing here ever changes it.
int CurrentFolder(std::string& path);

}  // namespace vellisant::platform
