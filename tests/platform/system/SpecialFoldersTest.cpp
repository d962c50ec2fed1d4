/*
 * Checks where each special folder is found, by setting environment variables and comparing the
 * resulting paths. One test gives the variables usable values, another leaves them unset, empty or
 * relative, and the last creates real folders to see which ones the font list picks up. The
 * environment belongs to the whole process, so the fixture restores what these tests change beyond
 * the base fixture's own variables.
 */
#include "platform/system/special_folders.h"
#include "support/TempHome.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::platform {
namespace {

// Also saves and restores the variables the fixture leaves alone.
class SpecialFoldersTest : public test::TempHome {
 protected:
  void SetUp() override {
    // Cleared before each test because the fallback test counts on this variable being unset and
    // does not unset it itself.
    for (const char* name : {"XDG_DESKTOP_DIR"}) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, and the flag tells an unset variable from an empty
      // one.
      saved_.push_back({name, value ? value : "", value != nullptr});
      ::unsetenv(name);
    }
    TempHome::SetUp();
  }
  void TearDown() override {
    TempHome::TearDown();
    for (const Saved& s : saved_) {
      if (s.had) {
        ::setenv(s.name, s.value.c_str(), 1);
      } else {
        ::unsetenv(s.name);
      }
    }
  }

  static std::string PathOf(special_folder folder) {
    std::string path;
    // An EXPECT, as ASSERT cannot be used in a function that returns a value. After a failure the
    // path is compared all the same.
    EXPECT_EQ(special_folder_path(folder, path), 0);
    return path;
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
};

TEST_F(SpecialFoldersTest, FollowTheXdgVariables) {
  ::setenv("XDG_CONFIG_HOME", "/cfg/place/", 1);
  ::setenv("XDG_DATA_HOME", "/data/place", 1);
  ::setenv("XDG_CACHE_HOME", "/cache/place", 1);
  ::setenv("XDG_DOCUMENTS_DIR", "/docs", 1);
  ::setenv("XDG_DESKTOP_DIR", "/desk", 1);
  ::setenv("TMPDIR", "/scratch//", 1);
  // Trailing slashes are dropped: "/cfg/place/" gives "/cfg/place" and "/scratch//" loses both.
  // user_fonts has no variable here and follows the data folder.
  const struct {
    special_folder folder;
    std::string expected;
  } cases[] = {
      {special_folder::home, Home()},
      {special_folder::config_home, "/cfg/place"},
      {special_folder::data_home, "/data/place"},
      {special_folder::cache_home, "/cache/place"},
      {special_folder::documents, "/docs"},
      {special_folder::desktop, "/desk"},
      {special_folder::temp, "/scratch"},
      {special_folder::user_fonts, "/data/place/fonts"},
      {special_folder::system_fonts, "/usr/share/fonts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.folder));
    EXPECT_EQ(PathOf(c.folder), c.expected);
  }
}

TEST_F(SpecialFoldersTest, FallBackBelowTheHomeWhenUnsetOrNotAbsolute) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("XDG_DATA_HOME", "relative/share", 1);
  ::unsetenv("XDG_CACHE_HOME");
  ::setenv("XDG_DOCUMENTS_DIR", "", 1);
  ::unsetenv("TMPDIR");
  // The relative XDG_DATA_HOME and the empty XDG_DOCUMENTS_DIR count as unset. The fonts path is
  // built on the fallback, not on the refused value.
  const struct {
    special_folder folder;
    std::string expected;
  } cases[] = {
      {special_folder::config_home, Home() + "/.config"},
      {special_folder::data_home, Home() + "/.local/share"},
      {special_folder::cache_home, Home() + "/.cache"},
      {special_folder::documents, Home() + "/Documents"},
      {special_folder::desktop, Home() + "/Desktop"},
      {special_folder::temp, "/tmp"},
      {special_folder::user_fonts, Home() + "/.local/share/fonts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.folder));
    EXPECT_EQ(PathOf(c.folder), c.expected);
  }
  // Asking for a path must not make the folder.
  EXPECT_FALSE(std::filesystem::exists(Home() + "/.config")) << "nothing is created";
}

TEST_F(SpecialFoldersTest, RefusesAValueOutsideTheEnumeration) {
  std::string path = "unchanged";
  // 99 names no folder, but the cast is allowed because an enum class can hold any int.
  EXPECT_EQ(special_folder_path(static_cast<special_folder>(99), path), EINVAL);
  // On failure the output keeps what the caller had in it.
  EXPECT_EQ(path, "unchanged");
}

TEST_F(SpecialFoldersTest, FontFoldersListTheExistingOnesUserFirst) {
  std::vector<std::string> folders = font_folders();
  // rfind with position 0 tests the start of the text alone, so npos means the folder is not below
  // the home. No font folder exists there yet, so none may be listed.
  for (const std::string& folder : folders) EXPECT_EQ(folder.rfind(Home(), 0), std::string::npos) << folder;

  // Writing a file makes its parent folders too, which is what brings the two font folders into
  // being.
  WriteFile(".local/share/fonts/a.ttf", "x");
  WriteFile(".fonts/b.ttf", "x");
  folders = font_folders();
  ASSERT_GE(folders.size(), 2u);
  // The order is fixed: the data folder's fonts come before .fonts, and both before any system
  // folder.
  EXPECT_EQ(folders[0], Home() + "/.local/share/fonts");
  EXPECT_EQ(folders[1], Home() + "/.fonts");
  for (const std::string& folder : folders) EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

}  // namespace
}  // namespace vellisant::platform
