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

namespace {

// An XDG variable's value; relative values are ignored as the XDG rules say.
std::string XdgFolder(const char* variable, const std::string& fallback) {
  std::string value = Environment(variable);
  return !value.empty() && value[0] == '/' ? value : fallback;
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  return home.empty() ? std::string("/") : home;
}

// A folder of the user-dirs.dirs file (XDG_DOCUMENTS_DIR="$HOME/Documents"),
// with the environment taking precedence; fallback when neither names one.
std::string UserDirectory(const char* variable, const char* fallbackName) {
  std::string fromEnvironment = Environment(variable);
  if (!fromEnvironment.empty() && fromEnvironment[0] == '/') {
    return fromEnvironment;
  }
  std::string home = HomeFolder();
  std::string config = XdgFolder("XDG_CONFIG_HOME", home + "/.config");
  if (FILE* file = std::fopen((config + "/user-dirs.dirs").c_str(), "re")) {
    char line[1024];
    std::string prefix = std::string(variable) + "=\"";
    std::string found;
    while (std::fgets(line, sizeof(line), file) != nullptr) {
      std::string text(line);
      if (text.compare(0, prefix.size(), prefix) != 0) {
        continue;
      }
      size_t end = text.find('"', prefix.size());
      if (end == std::string::npos) {
        continue;
      }
      std::string value = text.substr(prefix.size(), end - prefix.size());
      if (value.compare(0, 5, "$HOME") == 0) {
        value = home + value.substr(5);
      }
      if (!value.empty() && value[0] == '/') {
        found = value;
      }
    }
    std::fclose(file);
    if (!found.empty()) {
      return found;
    }
  }
  return home + "/" + fallbackName;
}

std::string FirstDataFolder() {
  std::string dirs = Environment("XDG_DATA_DIRS");
  std::string first = dirs.substr(0, dirs.find(':'));
  return !first.empty() && first[0] == '/' ? first : std::string("/usr/local/share");
}

MString Normalized(const std::string& folder) {
  std::string text = folder;
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return FromUTF8String(text);
}

}  // namespace

// The well-known folders of this platform: XDG folders where the desktop
// defines them, the usual system folders otherwise. Kinds the platform has
// no shared form of (documents, desktop) give the user's.
MString MFile::GetSystemPath(int32_t kind) {
  std::string home = HomeFolder();
  std::string dataHome = XdgFolder("XDG_DATA_HOME", home + "/.local/share");
  switch (kind) {
    case kData:
      return JoinPath(Normalized(FirstDataFolder()), MString(kMakerFolder));
    case kUserData:
      return JoinPath(Normalized(dataHome), MString(kMakerFolder));
    case kUser:
      return GetFolderOfPath(GetSystemPath(kUserDocuments));
    case kDocuments:
    case kUserDocuments:
      return Normalized(UserDirectory("XDG_DOCUMENTS_DIR", "Documents"));
    case kProgramFiles:
      return MString("/opt");
    case kComponents:
      return MString("/usr/lib");
    case kStartMenu:
    case kStartMenuPrograms:
      return MString("/usr/share/applications");
    case kUserStartMenu:
    case kUserStartMenuPrograms:
      return JoinPath(Normalized(dataHome), MString("applications"));
    case kDesktop:
    case kUserDesktop:
      return Normalized(UserDirectory("XDG_DESKTOP_DIR", "Desktop"));
    case kSystem:
      return MString("/usr");
    case kFonts:
      return MString("/usr/share/fonts");
    case kTemp:
      return Normalized(XdgFolder("TMPDIR", "/tmp"));
    default:
      break;
  }
  ThrowFileError("Could not retrieve system path.", 0, MString());
}
