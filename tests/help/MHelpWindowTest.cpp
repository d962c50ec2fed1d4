/*
 * Opens help windows with ShowContextHelp or MHelpSeam and inspects or closes them from a callback
 * given to During, which has to be registered before the call that opens the window. Closing with
 * result 3 asks for the page in the browser: it is written under the module's Documentations
 * folder and its path is handed to xdg-open, or an error is shown. The style and renderer classes
 * give the windows a drawer with a font, so that their text can be measured.
 */
#include "controls/buttons/MButton.h"
#include "controls/core/MControlDialogs.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MViewerWindow.h"
#include "help/MContextHelp.h"
#include "help/MHelpSeam.h"
#include "richtext/STMLTestDrawer.h"
#include "windowing/layout/MLayoutSide.h"

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace vellisant::test {
namespace {

class MeasuringRenderer : public RecordingRenderer {
 public:
  MDrawer* CreateDrawer(MControlBase&) override {
    auto* drawer = new STMLTestDrawer;
    drawer->fonts[0] = std::make_unique<FakeFont>(10, 16, 20);
    return drawer;
  }
  // Frees what CreateDrawer allocated; the two have to stay a pair.
  void ReleaseDrawer(MControlBase&, MDrawer* drawer) override { delete drawer; }
};

class MeasuringStyle : public RecordingStyle {
 public:
  // The renderer is a member of the style, so the pointer is good for as long as the style lives.
  MRenderer* GetRenderer(const MControlBase&) override { return &measuring; }
  MeasuringRenderer measuring;
};

class HelpWindowTest : public DialogTest {
 protected:
  MStyle* MakeStyle() override { return new MeasuringStyle; }
};

TEST_F(HelpWindowTest, TheHelpWindowPutsViewInWebBrowserBeforeOk) {
  MControl control(nullptr, MString("Quorvane Flanger"));
  control.size = {10, 10};
  control.help = MString("Own text");
  // The expectations sit in the callback, which does not run if no window opens. This flag makes
  // the test fail then instead of passing unchecked.
  bool checked = false;
  During<MViewerWindow>([&](MViewerWindow& window) {
    checked = true;
    EXPECT_EQ(ToUTF8String(window.GetID()), "help");
    EXPECT_EQ(window.minimalClientSize.x, 400);
    EXPECT_FALSE(window.flags.autosavestate);
    // An ASSERT in here leaves the callback, not the test. It still guards the dereference on the
    // next line.
    ASSERT_TRUE(window.buttons.has_value());
    MLayoutBottom& row = *window.buttons->layout;
    ASSERT_EQ(row.GetControlCount(), 2);
    auto* generate = dynamic_cast<MButton*>(row.GetControlAt(0));
    ASSERT_NE(generate, nullptr);
    EXPECT_EQ(ToUTF8String(generate->GetID()), "Generate");
    // The same value that the tests below pass to CloseWithResult to choose the browser.
    EXPECT_EQ(int32_t(generate->modalValue), 3);
    EXPECT_EQ(row.GetControlAt(1), window.buttons->okButton);
  });
  ShowContextHelp(&control, 0);
  EXPECT_TRUE(checked);
}

// The user reading help in another window keeps the help window.
TEST_F(HelpWindowTest, TheHelpWindowStaysWhenAnotherWindowComesToTheFront) {
  MControl control(nullptr, MString("Quorvane Flanger"));
  control.size = {10, 10};
  control.help = MString("Own text");
  bool stayed = false;
  During<MViewerWindow>([&](MViewerWindow& window) {
    FocusGoesElsewhere(window);
    // Read while the window is still open, because after ShowContextHelp returns there is no
    // window left to ask. A modalResult of 0 means that nothing has closed it.
    stayed = window.flags.modal && window.modalResult == 0 && window.IsWindowVisible();
  });
  ShowContextHelp(&control, 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(answered, 0u);
}

TEST_F(HelpWindowTest, NoHelpShowsTheSorryWindowOnlyWhenAsked) {
  MControl control(nullptr, MString("c"));
  bool shown = false;
  During<MViewerWindow>([&](MViewerWindow& window) {
    shown = true;
    EXPECT_FALSE(window.buttons->layout->GetControlCount() == 2);
  });
  // With 0 a control without help opens nothing; with 1, below, the user has asked and the sorry
  // window appears.
  ShowContextHelp(&control, 0);
  EXPECT_FALSE(shown);
  ShowContextHelp(&control, 1);
  EXPECT_TRUE(shown);

  // Through the seam: F1 stays silent, the caption's Help button asks.
  shown = false;
  MHelpSeam seam;
  During<MViewerWindow>([&](MViewerWindow&) { shown = true; });
  seam.ShowHelpWindow(control);
  EXPECT_FALSE(shown);
  seam.ShowExplicitHelp(control);
  EXPECT_TRUE(shown);
}

// The desktop's opener replaced by a script on the PATH that writes its
// argument count and arguments into a file of the home.
TEST_F(HelpWindowTest, ViewInWebBrowserWritesThePageAndHandsItsPathToTheOpener) {
  const std::string opened = Home() + "/opened";
  // The script writes to a .part file and then renames it, so the loop that waits for the file
  // cannot see it half written.
  WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + opened + ".part\" && mv \"" + opened +
                                ".part\" \"" + opened + "\"\n");
  std::filesystem::permissions(Home() + "/bin/xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer from getenv. An unset PATH is kept as an
  // empty string.
  const std::string savedPath = path ? path : "";
  ::setenv("PATH", (Home() + "/bin:" + savedPath).c_str(), 1);

  MControl control(nullptr, MString("Quorvane Flanger"));
  control.size = {10, 10};
  control.help = MString("Own text");
  During<MViewerWindow>([&](MViewerWindow& window) { window.CloseWithResult(3); });
  ShowContextHelp(&control, 0);
  // The opener is a separate process that may finish after ShowContextHelp returns, so this waits
  // up to 500 times 10 ms, 5 seconds, before PATH is put back.
  for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::setenv("PATH", savedPath.c_str(), 1);

  const std::string page = ToUTF8String(ResolveRelativePath(module->GetOwnDataPath(), MString("Documentations"))) +
                           "/Flanger/Flanger_documentation.htm";
  // The leading 1 is the argument count: the path has to arrive as a single argument.
  EXPECT_EQ(ReadFile(opened), "1\n" + page + "\n");
  EXPECT_NE(ReadFile(page).find("<title>"), std::string::npos);
}

// An error window that records what it is asked to show.
class RecordingErrors : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl&) override {}
  bool AskYesNo(MControl*, const MString&, const MString&) override { return false; }
  void ShowError(MControl*, const MString&, const MString& message) override { errors.push_back(message); }
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }
  std::vector<MString> errors;
};

TEST_F(HelpWindowTest, APageThatCannotBeWrittenShowsItsErrorAndOpensNothing) {
  // A file where the documentation folder belongs: nothing can be created.
  const std::string documentations =
      ToUTF8String(ResolveRelativePath(module->GetOwnDataPath(), MString("Documentations")));
  // Makes the parent folder alone, so that the last part of the path can be created as a plain
  // file on the next line.
  std::filesystem::create_directories(std::filesystem::path(documentations).parent_path());
  std::ofstream(documentations) << "in the way";
  RecordingErrors errors;
  MControlDialogs* previous = GetControlDialogs();
  SetControlDialogs(&errors);
  MControl control(nullptr, MString("Quorvane Flanger"));
  control.size = {10, 10};
  control.help = MString("Own text");
  During<MViewerWindow>([&](MViewerWindow& window) { window.CloseWithResult(3); });
  ShowContextHelp(&control, 0);
  // Restored before the ASSERT, which may return early and would leave the global pointer on a
  // dead local object.
  SetControlDialogs(previous);
  ASSERT_EQ(errors.errors.size(), 1u);
  EXPECT_FALSE(errors.errors[0].IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(documentations + "/Flanger"));
}

}  // namespace
}  // namespace vellisant::test
