#include "streams/module/MFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "streams/MEncoding.h"
#include "streams/module/MPath.h"

namespace {

const char kMakerFolder[] = "Quorvane";

// Message with its paths, then a blank and the system's text of the error.
[[noreturn]] void ThrowFileError(const char* pattern, int error, const MString& first,
                                 const MString& second = MString()) {
  MString message = MStringFormatter::Create(pattern).AddArgument(first).AddArgument(second).GetResult();
  if (error != 0) {
    MString reason = FormatSystemErrorText(error);
    if (!reason.IsEmpty()) {
      message.Append(" ");
      message.Append(reason);
    }
  }
  throw MException(message, MException::CodeGeneral);
}

bool StatPath(const MString& path, struct stat& info) {
  return ::stat(ToUTF8String(path).c_str(), &info) == 0;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

MString MFile::GetCurrentDirectory() {
  std::string folder(4096, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) {
      return MString("/");
    }
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  if (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return FromUTF8String(folder);
}

bool MFile::Exists(const MString& path) {
  if (path.IsEmpty()) {
    return true;
  }
  struct stat info;
  return StatPath(path, info);
}

bool MFile::IsFolder(const MString& path) {
  if (path.IsEmpty()) {
    return true;
  }
  struct stat info;
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool MFile::DirectoryExists(const MString& path) { return IsFolder(path); }

void MFile::CreateFolder(const MString& path) {
  if (IsFolder(path)) {
    return;
  }
  if (::mkdir(ToUTF8String(path).c_str(), 0777) != 0) {
    ThrowFileError("Could not create path \"{0}\".", errno, path);
  }
}

void MFile::CreatePath(const MString& path) {
  if (IsFolder(path)) {
    return;
  }
  for (int32_t at = path.Find(u'/', 0); at >= 0; at = path.Find(u'/', at + 1)) {
    CreateFolder(path.Mid(0, at));
  }
  CreateFolder(path);
  if (!IsFolder(path)) {
    ThrowFileError("Could not create path \"{0}\".", 0, path);
  }
}

void MFile::RenameFile(const MString& oldPath, const MString& newPath) {
  if (oldPath == newPath) {
    return;
  }
  if (::renameat2(AT_FDCWD, ToUTF8String(oldPath).c_str(), AT_FDCWD, ToUTF8String(newPath).c_str(),
                  RENAME_NOREPLACE) != 0) {
    ThrowFileError("Could not rename file \"{0}\" to \"{1}\".", errno, oldPath, newPath);
  }
}

void MFile::DeleteFile(const MString& path) {
  if (::unlink(ToUTF8String(path).c_str()) != 0) {
    ThrowFileError("Could not delete file \"{0}\".", errno, path);
  }
}

void MFile::RemoveFolder(const MString& path) {
  if (::rmdir(ToUTF8String(path).c_str()) != 0) {
    ThrowFileError("Could not remove directory \"{0}\".", errno, path);
  }
}

MString MFile::GetSystemPath(int32_t kind) {
  (void)kMakerFolder;
  (void)Environment;
  ThrowFileError("Could not retrieve system path.", 0, MString::FromInteger(kind));
}
