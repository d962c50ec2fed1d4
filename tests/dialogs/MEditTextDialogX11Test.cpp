// The value entry on a real X server under a window manager, on a screen
// 1,000 pixels high, asked for from a value control of an editor-sized
// window away from the screen's origin, and answered by keys typed through
// the XTest extension from a second connection, as a user would: without
// a click, the keys reach it as soon as it shows.
#include "controls/core/ControlFixture.h"
#include "controls/core/MControlDialogs.h"
#include "controls/values/MControlValue.h"
#include "dialogs/MEditTextDialog.h"
#include "display/window/XvfbTest.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "support/TempHome.h"
#include "values/MValueNumber.h"
#include "windowing/styles/MTexturedStyle.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace vellisant::test {
namespace {

using IntValue = MValueNumber<int, int, 1, 0>;

// A fresh home for the module's state files, the real one untouched.
struct FreshHome : TempHome {
  void Begin() { SetUp(); }
  void End() { TearDown(); }
  void TestBody() override {}
};

class EditTextDialogX11Test : public platform::XvfbTest {
 protected:
  static void SetUpTestSuite() { StartServer("1600x1000x24", platform::WindowManager::openbox); }
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    home.Begin();
    module = std::make_unique<MModule>();
    system = MNativeWindowSystem::CreateX11();
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(module.get(), style, system);
    context = MWindows::GetInstance();
    SetControlDialogs(&texts);
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(user, &event, &error, &major, &minor));

    editor = std::make_unique<MControl>(nullptr, MString("editor"));
    editor->InitAsWindow(nullptr, MString("Editor"), true, {300, 560}, {800, 400});
    control = new MControlValue(editor.get(), MString("v"), new IntValue(MValueLink<int>::Holding(5), 0, 100), true,
                                nullptr, false);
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
    SetControlDialogs(nullptr);
    if (user) XCloseDisplay(user);
    editor.reset();
    delete context;
    MWindows::SetInstance(nullptr);
    module.reset();
    home.End();
  }

  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      system->PumpMessages();
      if (done()) return true;
      system->GetBackend().wait(20);
    }
    return false;
  }

  // Asks for a new value and, once a window other than the editor has the
  // keyboard, types the keys into it. The entry's rectangle on the screen
  // when it took the keyboard.
  struct Answer {
    bool typed = false;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
  };
  Answer AskAndType(const std::vector<KeySym>& keys) {
    Answer answer;
    // Without a window that takes the keyboard within 30 s the loop is
    // ended, so that a fault fails the test instead of hanging it.
    std::thread typist([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < deadline) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(user, &focus, &revert);
        if (focus != None && focus != PointerRoot && focus != editorWindow) {
          Window root = 0, child = 0;
          unsigned border = 0, depth = 0;
          int x = 0, y = 0;
          XGetGeometry(user, focus, &root, &x, &y, &answer.width, &answer.height, &border, &depth);
          XTranslateCoordinates(user, focus, root, 0, 0, &answer.x, &answer.y, &child);
          for (const KeySym key : keys) {
            const KeyCode code = XKeysymToKeycode(user, key);
            XTestFakeKeyEvent(user, code, True, CurrentTime);
            XTestFakeKeyEvent(user, code, False, CurrentTime);
          }
          XFlush(user);
          answer.typed = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      system->QuitMessageLoop();
    });
    control->AskNewValue(false);
    typist.join();
    return answer;
  }
  int Value() const { return static_cast<IntValue*>(control->GetValue())->GetValue(); }

  FreshHome home;
  std::unique_ptr<MModule> module;
  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  MTextEntrySeam texts;
  Display* user = nullptr;
  std::unique_ptr<MControl> editor;
  MControlValue* control = nullptr;
  Window editorWindow = 0;
};

TEST_F(EditTextDialogX11Test, TypedDigitsReachTheValueFromTheFirstKey) {
  const Answer typed = AskAndType({XK_4, XK_2, XK_Return});
  ASSERT_TRUE(typed.typed);
  EXPECT_EQ(Value(), 42);
  // All of it on the screen.
  EXPECT_GE(typed.x, 0);
  EXPECT_GE(typed.y, 0);
  EXPECT_LE(typed.x + int(typed.width), 1600);
  EXPECT_LE(typed.y + int(typed.height), 1000);
}

TEST_F(EditTextDialogX11Test, EscapeClosesTheEntryAtOnceAndTheValueStays) {
  const Answer escaped = AskAndType({XK_7, XK_Escape});
  ASSERT_TRUE(escaped.typed);
  EXPECT_EQ(Value(), 5);
  // The editor gets the keyboard back.
  EXPECT_TRUE(PumpUntil([&] { return system->GetBackend().foreground_window() == editorWindow; }));
}

}  // namespace
}  // namespace vellisant::test
