#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/SpecialFolders.h"
#include "support/TempHome.h"

namespace vellisant::platform {
namespace {

// Also saves and restores the variables the fixture leaves alone.
class SpecialFoldersTest : public test::TempHome {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DESKTOP_DIR"}) {
      const char* value = std::getenv(name);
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

  static std::string PathOf(SpecialFolder folder) {
    std::string path;
    EXPECT_EQ(SpecialFolderPath(folder, path), 0);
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
  ::setenv("XDG_DOCUMENTS_DIR", "/docs", 1);
  ::setenv("XDG_DESKTOP_DIR", "/desk", 1);
  ::setenv("TMPDIR", "/scratch//", 1);
  const struct {
    SpecialFolder folder;
    std::string expected;
  } cases[] = {
      {SpecialFolder::Home, Home()},
      {SpecialFolder::ConfigHome, "/cfg/place"},
      {SpecialFolder::DataHome, "/data/place"},
      {SpecialFolder::Documents, "/docs"},
      {SpecialFolder::Desktop, "/desk"},
      {SpecialFolder::Temp, "/scratch"},
      {SpecialFolder::UserFonts, "/data/place/fonts"},
      {SpecialFolder::SystemFonts, "/usr/share/fonts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.folder));
    EXPECT_EQ(PathOf(c.folder), c.expected);
  }
}

TEST_F(SpecialFoldersTest, FallBackBelowTheHomeWhenUnsetOrNotAbsolute) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("XDG_DATA_HOME", "relative/share", 1);
  ::setenv("XDG_DOCUMENTS_DIR", "", 1);
  ::unsetenv("TMPDIR");
  const struct {
    SpecialFolder folder;
    std::string expected;
  } cases[] = {
      {SpecialFolder::ConfigHome, Home() + "/.config"},
      {SpecialFolder::DataHome, Home() + "/.local/share"},
      {SpecialFolder::Documents, Home() + "/Documents"},
      {SpecialFolder::Desktop, Home() + "/Desktop"},
      {SpecialFolder::Temp, "/tmp"},
      {SpecialFolder::UserFonts, Home() + "/.local/share/fonts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.folder));
    EXPECT_EQ(PathOf(c.folder), c.expected);
  }
  EXPECT_FALSE(std::filesystem::exists(Home() + "/.config")) << "nothing is created";
}

TEST_F(SpecialFoldersTest, RefusesAValueOutsideTheEnumeration) {
  std::string path = "unchanged";
  EXPECT_EQ(SpecialFolderPath(static_cast<SpecialFolder>(99), path), EINVAL);
  EXPECT_EQ(path, "unchanged");
}

TEST_F(SpecialFoldersTest, FontFoldersListTheExistingOnesUserFirst) {
  std::vector<std::string> folders = FontFolders();
  for (const std::string& folder : folders) EXPECT_EQ(folder.rfind(Home(), 0), std::string::npos) << folder;

  WriteFile(".local/share/fonts/a.ttf", "x");
  WriteFile(".fonts/b.ttf", "x");
  folders = FontFolders();
  ASSERT_GE(folders.size(), 2u);
  EXPECT_EQ(folders[0], Home() + "/.local/share/fonts");
  EXPECT_EQ(folders[1], Home() + "/.fonts");
  for (const std::string& folder : folders) EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

}  // namespace
}  // namespace vellisant::platform
