// The dialogs that ask the user something or show running work stay open
// when they lose the activation, to another program or to a click on their
// owner: only the user's own answer ends them.

#include "DialogFixture.h"
#include "controls/content/MControlContent.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MFileDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dialogs/MNoteWindow.h"
#include "dialogs/MProgressWindow.h"
#include "dialogs/MViewerWindow.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {
namespace {

class DialogDeactivationTest : public DialogTest {
 protected:
  static MContentRef Message(const char* text) { return MContentRef::FromText(MString(text), 24); }
};

// The step is queued before the dialog is shown, because show() returns only once its modal loop
// has ended. Inside that loop the step takes the focus away, notes whether the window still waits,
// and then During closes it with kStillOpen so that the next entry of the table can start.
TEST_F(DialogDeactivationTest, AModalDialogLosingTheFocusKeepsWaitingForTheUser) {
  const struct {
    const char* name;
    std::function<void()> show;
  } dialogs[] = {
      {"question", [] { MMessageDialogWindow::ShowQuestion(Message("Sure?"), nullptr, true); }},
      {"information", [] { MMessageDialogWindow::ShowInformation(Message("Done."), nullptr); }},
      {"error", [] { MMessageDialogWindow::ShowError(Message("Failed."), nullptr); }},
      {"text entry",
       [] {
         MString text("name");
         MEditTextDialog::AskText(Message("Name:"), text, true, nullptr, MString("Rename"), nullptr, false);
       }},
      {"file dialog",
       [this] {
         MFileDialog dialog(MString("DeactivationTest"), false, MString("Open"), FromUTF8String(Home()), nullptr, 0);
         dialog.ShowModal(nullptr);
       }},
      {"note",
       [] {
         MNoteWindow note(nullptr, MString("Note"), MString(), Message("Your note:"));
         note.ShowModal(nullptr);
       }},
      {"viewer",
       [] {
         MViewerWindow viewer(nullptr, MString("Viewer"), Message("Some text."), MString(), true);
         viewer.ShowModal(nullptr);
       }},
  };
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    bool stayed = false;
    // MControl as the type lets one step serve each dialog of the table, whatever its class. The
    // step sets stayed by reference while show() is still running; if no window came up, it stays
    // false and the case fails.
    During<MControl>([&](MControl& window) {
      FocusGoesElsewhere(window);
      stayed = window.flags.modal && window.modalResult == 0 && window.IsWindowVisible();
    });
    dialog.show();
    EXPECT_TRUE(stayed);
    // During stores modalResult before it closes the window with 99, so 0 means that the focus
    // loss itself gave no answer.
    EXPECT_EQ(answered, 0u);
  }
}

// Both windows are modeless, so no modal loop blocks the test and the focus loss is injected
// directly, without a script step.
TEST_F(DialogDeactivationTest, TheProgressWindowStaysWhileItsOwnerIsClicked) {
  MWindow owner(nullptr, MString("owner"));
  owner.InitAsWindow(nullptr, MString("Owner"), true, {0, 0}, {400, 300});
  owner.flags.autosavestate = false;
  owner.ShowModeless(nullptr);
  MProgressWindow progress(Message("Working"), &owner, 0.0, 10.0, 0.0, true, 1, MString());
  progress.ShowModeless(&owner);
  // The click on the owner brings it to the front.
  backend->set_foreground(system->GetWindowHandle(owner));
  platform::window_event event;
  event.kind = platform::event_kind::focus_out;
  event.window = system->GetWindowHandle(progress);
  backend->inject(event);
  // Handles the injected focus loss now, so that the checks below look at a window that has
  // already been told of it.
  system->PumpMessages();
  EXPECT_TRUE(progress.flags.open);
  EXPECT_TRUE(progress.IsWindowVisible());
  EXPECT_EQ(progress.modalResult, 0u);
  progress.Close();
  owner.Close();
}

}  // namespace
}  // namespace vellisant::test
