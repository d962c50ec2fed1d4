/*
 * Resolves well-known folders from environment variables, then from the home folder or fixed
 * paths, and builds the font folder list on top of that. Helpers return an error code and write
 * the path only on success; SpecialFolderPath also copies a failure into errno.
 */
#include "platform/system/SpecialFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vellisant::platform {

namespace {

// "/data//" becomes "/data", while the root "/" keeps its only slash.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The value of an environment variable when it is an absolute path.
bool AbsoluteFromEnvironment(const char* name, std::string& path) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value leaves the path untouched, so the caller can go on to its
  // fallback.
  if (value == nullptr || value[0] != '/') return false;
  path = WithoutTrailingSlash(value);
  return true;
}

int HomeFolder(std::string& path) {
  if (AbsoluteFromEnvironment("HOME", path)) return 0;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no fixed limit; 16384 bytes are used then.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry still yields a result of 0, with found left null, so both are checked.
  // The strings of the entry lie in buffer, so the path has to be copied out before this returns.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    path = WithoutTrailingSlash(found->pw_dir);
    return 0;
  }
  return ENOENT;
}

// Root is treated as empty: "/" and ".fonts" give "/.fonts", not "//.fonts".
std::string Below(const std::string& folder, const char* relative) {
  return (folder == "/" ? std::string() : folder) + "/" + relative;
}

// $variable, else the home folder joined with `fallback`.
int XdgFolder(const char* variable, const char* fallback, std::string& path) {
  if (AbsoluteFromEnvironment(variable, path)) return 0;
  std::string home;
  if (const int error = HomeFolder(home)) return error;
  path = Below(home, fallback);
  return 0;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a folder counts as one.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int SpecialFolderPath(SpecialFolder folder, std::string& path) {
  int error = 0;
  switch (folder) {
    case SpecialFolder::Home:
      error = HomeFolder(path);
      break;
    case SpecialFolder::ConfigHome:
      error = XdgFolder("XDG_CONFIG_HOME", ".config", path);
      break;
    case SpecialFolder::DataHome:
      error = XdgFolder("XDG_DATA_HOME", ".local/share", path);
      break;
    case SpecialFolder::Documents:
      error = XdgFolder("XDG_DOCUMENTS_DIR", "Documents", path);
      break;
    case SpecialFolder::Desktop:
      error = XdgFolder("XDG_DESKTOP_DIR", "Desktop", path);
      break;
    case SpecialFolder::Temp:
      // Needs no home folder, so this case cannot fail.
      if (!AbsoluteFromEnvironment("TMPDIR", path)) path = "/tmp";
      break;
    case SpecialFolder::UserFonts:
      error = XdgFolder("XDG_DATA_HOME", ".local/share", path);
      if (error == 0) path += "/fonts";
      break;
    case SpecialFolder::SystemFonts:
      path = "/usr/share/fonts";
      break;
    // Reached by an integer cast to the enumeration that matches no case.
    default:
      error = EINVAL;
      break;
  }
  if (error != 0) errno = error;
  return error;
}

std::vector<std::string> FontFolders() {
  std::vector<std::string> candidates;
  std::string path;
  // Without a usable home folder the lookups that depend on it are skipped, and the system folders
  // are still tried.
  if (SpecialFolderPath(SpecialFolder::UserFonts, path) == 0) candidates.push_back(path);
  if (SpecialFolderPath(SpecialFolder::Home, path) == 0) candidates.push_back(Below(path, ".fonts"));
  candidates.emplace_back("/usr/local/share/fonts");
  candidates.emplace_back("/usr/share/fonts");

  std::vector<std::string> folders;
  for (const std::string& candidate : candidates) {
    if (IsFolder(candidate)) folders.push_back(candidate);
  }
  return folders;
}

}  // namespace vellisant::platform
