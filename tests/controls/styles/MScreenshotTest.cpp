/*
 * Checks that saving a window's picture takes the first free numbered name in the pictures folder,
 * replaces nothing that is there and reports failure through the control dialogs. The fixture
 * points XDG_PICTURES_DIR at a temporary folder, installs a recording dialogs object and creates a
 * window; a test then fills the folder, triggers the save and looks at the files and the recorded
 * errors. The environment variable, the module instance and the dialogs pointer outlive a test, so
 * the destructor undoes what the constructor set.
 */
#include "controls/core/ControlFixture.h"
#include "controls/core/MControlDialogs.h"
#include "controls/styles/MScreenshot.h"
#include "streams/MEncoding.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

namespace fs = std::filesystem;

class RecordingDialogs : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl&) override {}
  bool AskYesNo(MControl*, const MString&, const MString&) override { return true; }
  void ShowError(MControl* owner, const MString&, const MString& message) override {
    owners.push_back(owner);
    errors.push_back(message);
    // Sampled inside the call, because the cursor is expected back at -1 once the save has
    // returned and could no longer show its state at the error.
    forcedCursorAtError = MWindows::GetInstance()->GetForcedCursor();
  }
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }
  std::vector<MControl*> owners;
  std::vector<MString> errors;
  int32_t forcedCursorAtError = -1;
};

// A laid-out window, a module named "Quorvane Vellisant" and a fresh
// temporary folder as the pictures folder.
class ScreenshotTest : public ControlTest {
 protected:
  ScreenshotTest() {
    // The process id keeps test processes that run side by side out of each other's folder; the
    // removal clears what an earlier process with the same id may have left.
    folder = fs::temp_directory_path() / ("ws3-pictures-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The value is copied before setenv, which may invalidate the pointer. The flag tells an unset
    // variable from one set to an empty string, so the destructor can restore either.
    const char* old = std::getenv("XDG_PICTURES_DIR");
    if (old) oldPictures = old;
    hadPictures = old != nullptr;
    ::setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    MCreateModuleInstance();
    GetModuleInstance()->SetName("Quorvane Vellisant");
    SetControlDialogs(&dialogs);
    system->CreateWindow(window, MString("window"), false, {0, 0}, {40, 30});
  }
  ~ScreenshotTest() override {
    system->DestroyWindow(window);
    // The dialogs object is a member and dies right after this body, so the global pointer to it
    // must be cleared here.
    SetControlDialogs(nullptr);
    DeleteModuleInstance();
    if (hadPictures)
      ::setenv("XDG_PICTURES_DIR", oldPictures.c_str(), 1);
    else
      ::unsetenv("XDG_PICTURES_DIR");
    fs::remove_all(folder);
  }
  // The temporary stream closes at the end of the statement, so the content is on disk before the
  // next call.
  void Touch(const std::string& name, const std::string& content = "old") { std::ofstream(folder / name) << content; }
  // A file that cannot be opened reads as an empty string.
  std::string Read(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Name(int n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Vellisant%02d.png", n);
    return buffer;
  }
  size_t FileCount() { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); }

  fs::path folder;
  std::string oldPictures;
  bool hadPictures = false;
  RecordingDialogs dialogs;
  Probe window{nullptr, MString("window"), 40, 30};
};

// The match is case-sensitive and needs the space: "Quorvane" alone stays, while "My Quorvane
// Quorvane Tool" loses the word twice and becomes "My Tool".
TEST(ScreenshotName, MakerWordWithItsSpaceIsRemovedEverywhereElseNameIsKept) {
  const struct {
    const char* module;
    const char* base;
  } cases[] = {
      {"Quorvane Vellisant", "Vellisant"},
      {"Vellisant", "Vellisant"},
      {"Quorvane", "Quorvane"},
      {"QuorvaneVellisant", "QuorvaneVellisant"},
      {"quorvane Vellisant", "quorvane Vellisant"},
      {"My Quorvane Quorvane Tool", "My Tool"},
  };
  for (const auto& c : cases) EXPECT_EQ(screenshot::BaseName(MString(c.module)), MString(c.base)) << c.module;
}

TEST_F(ScreenshotTest, FirstPictureIs00AndAPngOfTheWindow) {
  window.SaveScreenshot();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(dialogs.errors.empty()) << ToUTF8String(dialogs.errors.front());
  const std::string data = Read(Name(0));
  // Stops the test before substr could throw on an empty file; a PNG signature has 8 bytes, with
  // the letters at 1 to 3.
  ASSERT_GE(data.size(), 8u);
  EXPECT_EQ(data.substr(1, 3), "PNG");
  EXPECT_EQ(MWindows::GetInstance()->GetForcedCursor(), -1);
}

TEST_F(ScreenshotTest, WithZeroToFourPresentTheNextIsFiveAndNoneIsReplaced) {
  for (int n = 0; n < 5; ++n) Touch(Name(n));
  window.SaveScreenshot();
  EXPECT_TRUE(fs::exists(folder / Name(5)));
  for (int n = 0; n < 5; ++n) EXPECT_EQ(Read(Name(n)), "old");
  EXPECT_EQ(FileCount(), 6u);
}

TEST_F(ScreenshotTest, WithAllHundredPresentNothingIsOverwrittenAndTheErrorShows) {
  for (int n = 0; n < 100; ++n) Touch(Name(n));
  window.SaveScreenshot();
  for (int n = 0; n < 100; ++n) EXPECT_EQ(Read(Name(n)), "old") << n;
  EXPECT_EQ(FileCount(), 100u);
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.owners[0], &window);
  EXPECT_EQ(MWindows::GetInstance()->GetForcedCursor(), -1);
}

TEST_F(ScreenshotTest, ALinkInPlaceOfAFreeNameIsNotFollowed) {
  Touch("target", "keep");
  fs::create_symlink(folder / "target", folder / Name(0));
  window.SaveScreenshot();
  // A write through the link would land in this file, so its content shows whether the link was
  // followed.
  EXPECT_EQ(Read("target"), "keep");
  EXPECT_TRUE(fs::exists(folder / Name(1)));
}

TEST_F(ScreenshotTest, AFolderThatCannotTakeTheFileShowsTheErrorAndResetsTheCursor) {
  ::setenv("XDG_PICTURES_DIR", (folder / "missing").c_str(), 1);
  // The folder "missing" is never created, so no file can be opened in it.
  window.SaveScreenshot();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.forcedCursorAtError, 1);
  EXPECT_EQ(MWindows::GetInstance()->GetForcedCursor(), -1);
}

TEST_F(ScreenshotTest, HelpRightClickSavesOnlyWithCtrlAltAndShiftAllHeld) {
  // The saving row must come last: the folder is not emptied between rows, so a picture from an
  // earlier row would make later false rows fail.
  const struct {
    uint32_t modifiers;
    bool saves;
  } cases[] = {
      {16 | 64, false}, {16 | 32, false}, {32 | 64, false}, {0, false}, {16 | 32 | 64, true},
  };
  for (const auto& c : cases) {
    backend->set_modifiers(c.modifiers);
    OnHelpButtonRightClick(window);
    EXPECT_EQ(fs::exists(folder / Name(0)), c.saves) << c.modifiers;
  }
}

}  // namespace
