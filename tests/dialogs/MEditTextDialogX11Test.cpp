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
#include <algorithm>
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
  // when it took the keyboard. With `clickInto`, as the second click of the
  // double-click that opened the entry lands beside it: a click on the
  // editor in that window (outside the entry) first, then the keys once the
  // window manager has given that window the keyboard and the entry has
  // taken it back (or after 10 s without).
  struct Answer {
    bool typed = false;
    bool clickedBeside = false;
    bool refocused = false;
    bool lostFocus = false;
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
  };
  Answer AskAndType(const std::vector<KeySym>& keys, MControlValue* asking = nullptr, Window clickInto = 0) {
    Answer answer;
    std::atomic<bool> closed{false};
    MControlValue& value = asking != nullptr ? *asking : *control;
    // The windows that are not the entry: the asking control's and the one
    // clicked into.
    const Window owner = Window(system->GetWindowHandle(*value.root));
    // Without a window that takes the keyboard within 30 s, or an entry
    // that the keys do not close within 10 s, the loop is ended, so that a
    // fault fails the test instead of hanging it.
    std::thread typist([&] {
      const auto focused = [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(user, &focus, &revert);
        return focus;
      };
      const auto isEntry = [&](Window focus) {
        return focus != None && focus != PointerRoot && focus != owner && focus != clickInto;
      };
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      Window entry = 0;
      while (std::chrono::steady_clock::now() < deadline && !isEntry(entry = focused()))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!isEntry(entry)) {
        system->QuitMessageLoop();
        return;
      }
      // Where a window is on the screen, once the window manager has placed
      // it (two reads alike).
      struct Rect {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        bool operator==(const Rect&) const = default;
      };
      const auto rectOf = [&](Window window) {
        Rect rect, last{-1, -1, 0, 0};
        for (int i = 0; i < 50 && !(rect == last); ++i) {
          last = rect;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          Window root = 0, child = 0;
          unsigned border = 0, depth = 0;
          int x = 0, y = 0;
          XGetGeometry(user, window, &root, &x, &y, &rect.width, &rect.height, &border, &depth);
          XTranslateCoordinates(user, window, root, 0, 0, &rect.x, &rect.y, &child);
        }
        return rect;
      };
      const Rect shown = rectOf(entry);
      answer.x = shown.x;
      answer.y = shown.y;
      answer.width = shown.width;
      answer.height = shown.height;
      if (clickInto != 0) {
        // A point of the editor in that window that the entry does not
        // cover: near the editor's edge farther from the entry. (The editor
        // takes the size its contents need, which need not fill the host's
        // window; a click on the host's window beside it is not on the
        // editor.)
        const Rect editor = rectOf(owner);
        const int inset = std::min<int>(20, int(std::min(editor.width, editor.height)) / 4);
        const int px = editor.x + inset;
        const bool entryAbove = 2 * shown.y + int(shown.height) < 2 * editor.y + int(editor.height);
        const int py = entryAbove ? editor.y + int(editor.height) - inset : editor.y + inset;
        answer.clickedBeside = py < shown.y || py >= shown.y + int(shown.height);
        // The focus changes of before the click are not its answer.
        XEvent change{};
        while (XCheckTypedWindowEvent(user, clickInto, FocusIn, &change)) {
        }
        XTestFakeMotionEvent(user, -1, px, py, CurrentTime);
        XTestFakeButtonEvent(user, 1, True, CurrentTime);
        XTestFakeButtonEvent(user, 1, False, CurrentTime);
        XFlush(user);
        // The window manager's answer first (the window clicked into takes
        // the keyboard), then the entry's.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until &&
               !(answer.lostFocus = XCheckTypedWindowEvent(user, clickInto, FocusIn, &change)))
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (std::chrono::steady_clock::now() < until && !(answer.refocused = focused() == entry))
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      for (const KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(user, key);
        XTestFakeKeyEvent(user, code, True, CurrentTime);
        XTestFakeKeyEvent(user, code, False, CurrentTime);
      }
      XFlush(user);
      answer.typed = true;
      deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < deadline && !closed)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!closed) system->QuitMessageLoop();
    });
    value.AskNewValue(false);
    closed = true;
    typist.join();
    return answer;
  }
  static int ValueOf(MControlValue& value) { return static_cast<IntValue*>(value.GetValue())->GetValue(); }
  int Value() const { return ValueOf(*control); }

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

// The editor inside a host's window, as in a host, and the entry opened by
// a double-click whose second click lands on the editor beside the entry:
// a window manager that focuses the window clicked into gives the host's
// window the keyboard; the entry takes it back, each time it opens.
TEST_F(EditTextDialogX11Test, EachOpeningFromADoubleClickInAHostsWindowTakesTheKeys) {
  editor->Close();
  const Window host = XCreateSimpleWindow(user, DefaultRootWindow(user), 300, 560, 800, 400, 0, 0, 0);
  XStoreName(user, host, "host");
  XSelectInput(user, host, StructureNotifyMask | FocusChangeMask);
  XMapWindow(user, host);
  XSync(user, False);
  ASSERT_TRUE(PumpUntil([&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(user, host, &attributes) && attributes.map_state == IsViewable;
  }));
  auto hosted = std::make_unique<MControl>(nullptr, MString("hosted"));
  hosted->InitAsWindow(nullptr, MString(), false, {0, 0}, {800, 400});
  auto* value = new MControlValue(hosted.get(), MString("v"), new IntValue(MValueLink<int>::Holding(5), 0, 100), true,
                                  nullptr, false);
  hosted->flags.autosavestate = false;
  hosted->flags.movetoscreencenter = false;
  hosted->AttachToParentWindow(host);
  hosted->OpenWindow();
  ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*hosted); }));
  // The host's window has the keyboard, as a host's window that the user
  // clicked into has.
  XSetInputFocus(user, host, RevertToParent, CurrentTime);
  XSync(user, False);
  const struct {
    std::vector<KeySym> keys;
    int value;
  } rounds[] = {{{XK_1, XK_7, XK_Return}, 17}, {{XK_2, XK_Escape}, 17}, {{XK_2, XK_3, XK_Return}, 23}};
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.value);
    const Answer answer = AskAndType(round.keys, value, host);
    ASSERT_TRUE(answer.typed);
    EXPECT_TRUE(answer.clickedBeside);
    EXPECT_TRUE(answer.lostFocus) << "the click gave the host's window no keyboard";
    EXPECT_TRUE(answer.refocused);
    EXPECT_EQ(ValueOf(*value), round.value);
    // The keyboard goes back to the host's window or the editor in it.
    EXPECT_TRUE(PumpUntil([&] {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(user, &focus, &revert);
      return focus == host || focus == Window(system->GetWindowHandle(*hosted));
    }));
    // The user's next double-click comes later than the window manager's
    // double-click time after this one.
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    PumpUntil([&] { return std::chrono::steady_clock::now() > later; });
  }
  hosted->CloseWindow();
  hosted->AttachToParentWindow(0);
  hosted.reset();
  XDestroyWindow(user, host);
  XSync(user, False);
}

TEST_F(EditTextDialogX11Test, EscapeClosesTheEntryAtOnceAndTheValueStays) {
  const Answer escaped = AskAndType({XK_7, XK_Escape});
  ASSERT_TRUE(escaped.typed);
  EXPECT_EQ(Value(), 5);
  // The editor gets the keyboard back.
  EXPECT_TRUE(PumpUntil([&] { return system->GetBackend().foreground_window() == editorWindow; }));
}

// A value on the screen's rows 600 to 622 (where an entry centred on a
// 1,000-pixel screen had its ✓ and ✗ row, under the pointer of the
// double-click that opened it): the entry opens next to the value, below
// it, and covers neither the value nor the pointer over it.
TEST_F(EditTextDialogX11Test, TheEntryOpensBelowTheValueItEdits) {
  Window child = 0;
  int editorX = 0, editorY = 0;
  XTranslateCoordinates(user, editorWindow, DefaultRootWindow(user), 0, 0, &editorX, &editorY, &child);
  auto* value = new MControlValue(editor.get(), MString("row"), new IntValue(MValueLink<int>::Holding(5), 0, 100), true,
                                  nullptr, false);
  value->position = {760 - editorX, 600 - editorY};
  value->size = {80, 23};
  value->ArrangeClientArea();
  // The pointer over the value, as the double-click left it.
  XTestFakeMotionEvent(user, -1, 800, 611, CurrentTime);
  XSync(user, False);
  const Answer typed = AskAndType({XK_4, XK_2, XK_Return}, value);
  ASSERT_TRUE(typed.typed);
  EXPECT_EQ(ValueOf(*value), 42);
  const int top = typed.y, bottom = typed.y + int(typed.height);
  // Below the value's last row (the window manager's frame may add a few
  // rows above the entry's own top), within reach of it, on the screen.
  EXPECT_GE(top, 623) << top;
  EXPECT_LE(top, 623 + 40) << top;
  EXPECT_LE(bottom, 1000);
  // Starting where the value starts, or moved left as far as the work
  // area needs.
  const int valueX = value->GetScreenPosition().x;
  EXPECT_TRUE(typed.x == valueX || (typed.x < valueX && typed.x + int(typed.width) == 1600))
      << typed.x << " " << typed.width << " " << valueX;
}

}  // namespace
}  // namespace vellisant::test
