/*
 * Gives each test a new folder and redirects the environment variables that lead to user files,
 * keeping the old values for TearDown. SetUp has to read them before it overwrites them, and both
 * loops use one index for kVariables, saved_ and had_.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vellisant::test {

namespace {
// The 6 is also the size of saved_ and had_ and the bound of both loops; a new variable changes
// them all.
const char* const kVariables[6] = {"HOME",   "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR",
                                   "TMPDIR", "XDG_CACHE_HOME"};
}

void TempHome::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vellisant-test-XXXXXX").string();
  // mkdtemp writes the real name over the X's, so it needs a writable buffer.
  char* made = ::mkdtemp(pattern.data());
  ASSERT_NE(made, nullptr);
  home_ = made;
  for (int i = 0; i < 6; ++i) {
    const char* old = std::getenv(kVariables[i]);
    // Tells an unset variable from an empty one, which saved_ alone cannot.
    had_[i] = old != nullptr;
    saved_[i] = old ? old : "";
  }
  // temp_directory_path fails when TMPDIR names no folder, so this one must exist.
  std::filesystem::create_directories(home_ + "/tmp");
  ::setenv("HOME", home_.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("TMPDIR", (home_ + "/tmp").c_str(), 1);
}

void TempHome::TearDown() {
  for (int i = 0; i < 6; ++i) {
    if (had_[i]) {
      ::setenv(kVariables[i], saved_[i].c_str(), 1);
    } else {
      ::unsetenv(kVariables[i]);
    }
  }
  if (!home_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
}

std::string TempHome::WriteFile(const std::string& relative, const std::string& contents) const {
  // An absolute path would replace home_ here, so relative must not begin with a slash.
  std::filesystem::path path = std::filesystem::path(home_) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << contents;
  return path.string();
}

std::string TempHome::ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vellisant::test
