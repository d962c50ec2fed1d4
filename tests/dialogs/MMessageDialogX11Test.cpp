// A question on a real X server: asked over an editor-sized window and
// answered by a key typed through the XTest extension from a second
// connection, as a user would.
#include "controls/core/ControlFixture.h"
#include "dialogs/MMessageDialogWindow.h"
#include "display/window/XvfbTest.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace vellisant::test {
namespace {

class MessageDialogX11Test : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new RecordingStyle, system);
    context = MWindows::GetInstance();
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(user, &event, &error, &major, &minor));

    editor = std::make_unique<MControl>(nullptr, MString("editor"));
    knob = new MControl(editor.get(), MString("knob"));
    editor->InitAsWindow(nullptr, MString("Editor"), true, {40, 40}, {800, 560});
    editor->flags.autosavestate = false;
    editor->flags.movetoscreencenter = false;
    editor->ShowModeless(nullptr);
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*editor); }));
    editorWindow = Window(system->GetWindowHandle(*editor));
    ASSERT_TRUE(PumpUntil([&] {
      editor->ActivateWindow();
      return system->GetBackend().foreground_window() == editorWindow;
    }));
  }
  void TearDown() override {
    if (user) XCloseDisplay(user);
    editor.reset();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      system->PumpMessages();
      if (done()) return true;
      system->GetBackend().wait(20);
    }
    return false;
  }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Display* user = nullptr;
  std::unique_ptr<MControl> editor;
  MControl* knob = nullptr;
  Window editorWindow = 0;
};

TEST_F(MessageDialogX11Test, EnterTypedIntoTheQuestionGivesTheDefaultAnswer) {
  std::string focusedTitle;
  std::atomic<bool> typed{false};
  // The user's side: waits until a window other than the editor has the
  // keyboard, then types Enter into it. Without one within 10 s the loop is
  // ended, so that a fault fails the test instead of hanging it.
  std::thread typist([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(user, &focus, &revert);
      if (focus != None && focus != PointerRoot && focus != editorWindow) {
        char* name = nullptr;
        if (XFetchName(user, focus, &name) && name) {
          focusedTitle = name;
          XFree(name);
        }
        const KeyCode enter = XKeysymToKeycode(user, XK_Return);
        XTestFakeKeyEvent(user, enter, True, CurrentTime);
        XTestFakeKeyEvent(user, enter, False, CurrentTime);
        XFlush(user);
        typed = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    system->QuitMessageLoop();
  });
  const bool answer =
      MMessageDialogWindow::ShowQuestion(MContentRef::FromText(MString("Apply the change?"), 24), knob, true);
  typist.join();
  EXPECT_TRUE(typed);
  EXPECT_EQ(focusedTitle, "Question");
  EXPECT_TRUE(answer);
  // The editor gets the keyboard back.
  EXPECT_TRUE(PumpUntil([&] { return system->GetBackend().foreground_window() == editorWindow; }));
}

}  // namespace
}  // namespace vellisant::test
