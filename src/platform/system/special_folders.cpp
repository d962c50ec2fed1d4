/*
 * Turns a folder kind into a path by trying an absolute environment value first and then a
 * default, which for the per-user folders lies below the home folder. The home folder in turn
 * comes from HOME or the password database, and its failure passes up through the helpers as
 * ENOENT. The font list is built on the same lookup, and is the one place where folders are tested
 * for existence.
 */
#include "platform/system/special_folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellisant::platform {

namespace {

// Stops at one character so that the root stays "/", while "/home/a//" becomes "/home/a".
std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The value of an environment variable when it is an absolute path.
bool absolute_from_environment(const char* name, std::string& path) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return false;
  path = without_trailing_slash(value);
  return true;
}

int home_folder(std::string& path) {
  if (absolute_from_environment("HOME", path)) return 0;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, hence the fixed size instead.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry also yields 0, with found left null, so both are tested. The strings
  // of the entry lie in buffer, so pw_dir must be copied into path before this function returns.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    path = without_trailing_slash(found->pw_dir);
    return 0;
  }
  return ENOENT;
}

// Root is replaced by nothing before joining: "/" and ".config" give "/.config", not "//.config".
std::string below(const std::string& folder, const char* relative) {
  return (folder == "/" ? std::string() : folder) + "/" + relative;
}

// $variable, else the home folder joined with `fallback`.
int xdg_folder(const char* variable, const char* fallback, std::string& path) {
  if (absolute_from_environment(variable, path)) return 0;
  std::string home;
  if (const int error = home_folder(home)) return error;
  path = below(home, fallback);
  return 0;
}

bool is_existing_folder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int special_folder_path(special_folder folder, std::string& path) {
  int error = 0;
  switch (folder) {
    case special_folder::home:
      error = home_folder(path);
      break;
    case special_folder::config_home:
      error = xdg_folder("XDG_CONFIG_HOME", ".config", path);
      break;
    case special_folder::data_home:
      error = xdg_folder("XDG_DATA_HOME", ".local/share", path);
      break;
    case special_folder::cache_home:
      error = xdg_folder("XDG_CACHE_HOME", ".cache", path);
      break;
    case special_folder::documents:
      error = xdg_folder("XDG_DOCUMENTS_DIR", "Documents", path);
      break;
    case special_folder::desktop:
      error = xdg_folder("XDG_DESKTOP_DIR", "Desktop", path);
      break;
    case special_folder::temp:
      if (!absolute_from_environment("TMPDIR", path)) path = "/tmp";
      break;
    case special_folder::user_fonts:
      error = xdg_folder("XDG_DATA_HOME", ".local/share", path);
      if (error == 0) path += "/fonts";
      break;
    case special_folder::system_fonts:
      path = "/usr/share/fonts";
      break;
    default:
      error = EINVAL;
      break;
  }
  if (error != 0) errno = error;
  return error;
}

// A user folder that cannot be determined is left out, and the two system folders are still tried.
std::vector<std::string> font_folders() {
  std::vector<std::string> candidates;
  std::string path;
  if (special_folder_path(special_folder::user_fonts, path) == 0) candidates.push_back(path);
  if (special_folder_path(special_folder::home, path) == 0) candidates.push_back(below(path, ".fonts"));
  candidates.emplace_back("/usr/local/share/fonts");
  candidates.emplace_back("/usr/share/fonts");

  std::vector<std::string> folders;
  for (const std::string& candidate : candidates) {
    if (is_existing_folder(candidate)) folders.push_back(candidate);
  }
  return folders;
}

}  // namespace vellisant::platform
