// A menu chain on a real X server: the focus moves between the menus of the
// chain and then to a window of a second client. Under a window manager: a
// menu opens at its measured size, as a pop-up.
#include "MenuFixture.h"
#include "display/window/XvfbTest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

class MenuX11Test : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new MenuStyle, system);
    context = MWindows::GetInstance();
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
  }
  void TearDown() override {
    root.reset();
    sub.reset();
    if (user) XCloseDisplay(user);
    delete context;
    MWindows::SetInstance(nullptr);
  }
  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      system->PumpMessages();
      GetGlobalEventProcessor().ProcessPendingEvents();
      if (done()) return true;
      system->GetBackend().wait(20);
    }
    return false;
  }
  void PumpFor(int32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      system->PumpMessages();
      system->GetBackend().wait(10);
    }
  }
  bool Focused(MControl& menu) { return system->GetBackend().foreground_window() == system->GetWindowHandle(menu); }
  bool Shown(MControl& menu) { return system->IsWindowVisible(menu); }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Display* user = nullptr;
  std::unique_ptr<MMenu> root;
  std::unique_ptr<MMenu> sub;
};

TEST_F(MenuX11Test, TheChainLivesWhileTheFocusStaysInsideIt) {
  // The other client's window has the focus first: without a window manager
  // the focus would follow the pointer, over which the menu opens.
  const Window other = XCreateSimpleWindow(user, DefaultRootWindow(user), 900, 700, 60, 60, 0, 0, 0);
  XMapWindow(user, other);
  XSync(user, False);
  XWindowAttributes attributes{};
  for (int i = 0; i < 200 && (XGetWindowAttributes(user, other, &attributes), attributes.map_state != IsViewable); ++i)
    PumpFor(10);
  XSetInputFocus(user, other, RevertToParent, CurrentTime);
  XSync(user, False);
  sub = std::make_unique<MMenu>(nullptr, MString());
  sub->AddItem(new MMenuItem(Caption(60, 12), 10));
  root = std::make_unique<MMenu>(nullptr, MString());
  auto* opener = new MMenuItem(Caption(60, 12), 1);
  opener->submenu = sub.get();
  root->AddItem(opener);
  root->AddItem(new MMenuItem(Caption(60, 12), 2));
  root->ShowModeless(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Shown(*root); }));
  ASSERT_TRUE(PumpUntil([&] {
    if (!Focused(*root)) root->ActivateWindow();
    return Focused(*root);
  }));

  // Into the submenu and back.
  MInputEvent right;
  right.type = kInputKeyDown;
  right.key = 39;
  root->SendEvent(right);
  ASSERT_EQ(root->childMenu, sub.get());
  ASSERT_TRUE(PumpUntil([&] { return Shown(*sub) && Focused(*sub); }));
  PumpFor(100);
  root->ActivateWindow();
  ASSERT_TRUE(PumpUntil([&] { return Focused(*root); }));
  PumpFor(100);
  EXPECT_EQ(root->modalResult, 0u);
  EXPECT_TRUE(Shown(*root));
  EXPECT_TRUE(Shown(*sub));

  // The window of another client takes the focus: the chain ends.
  XSetInputFocus(user, other, RevertToParent, CurrentTime);
  XSync(user, False);
  ASSERT_TRUE(PumpUntil([&] { return !Shown(*root); }));
  EXPECT_EQ(root->modalResult, 2u);
  EXPECT_EQ(root->chosenValue, ~uint64_t(0));
  EXPECT_FALSE(Shown(*sub));
}

TEST_F(MenuX11Test, PointerFocusDoesNotEndAMenuOpenedUnderThePointer) {
  // No window manager and the focus following the pointer: the menu opens
  // under it, and taking the focus explicitly must not count as losing it.
  XWarpPointer(user, None, DefaultRootWindow(user), 0, 0, 0, 0, 300, 300);
  XSetInputFocus(user, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(user, False);
  sub = std::make_unique<MMenu>(nullptr, MString());
  sub->AddItem(new MMenuItem(Caption(60, 12), 10));
  root = std::make_unique<MMenu>(nullptr, MString());
  auto* opener = new MMenuItem(Caption(60, 12), 1);
  opener->submenu = sub.get();
  root->AddItem(opener);
  root->ShowModeless(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Shown(*root); }));
  ASSERT_TRUE(PumpUntil([&] {
    if (!Focused(*root)) root->ActivateWindow();
    return Focused(*root);
  }));
  MInputEvent right;
  right.type = kInputKeyDown;
  right.key = 39;
  root->SendEvent(right);
  ASSERT_TRUE(PumpUntil([&] { return Shown(*sub) && Focused(*sub); }));
  PumpFor(200);
  EXPECT_EQ(root->modalResult, 0u);
  EXPECT_TRUE(Shown(*root));
  EXPECT_TRUE(Shown(*sub));
}

class MenuUnderOpenboxTest : public MenuX11Test {
 protected:
  static void SetUpTestSuite() { StartServer("1024x768x24", platform::WindowManager::openbox); }
};

// Whether the window is a pop-up to a window manager: override-redirect, or
// of a menu's window type.
bool IsPopup(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) && attributes.override_redirect) return true;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool menu = false;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 16, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const Atom popup = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    const Atom dropdown = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False);
    for (unsigned long i = 0; i < count; ++i) {
      const Atom each = reinterpret_cast<const long*>(data)[i];
      menu = menu || each == popup || each == dropdown;
    }
  }
  if (data) XFree(data);
  return menu;
}

TEST_F(MenuUnderOpenboxTest, AMenuOpensAsAPopUpAtItsMeasuredSize) {
  ASSERT_TRUE(UnderWindowManager());
  // Three items 60 pixels wide, 20 high each: the window is made 1 x 1 and
  // grows to what the menu measures when it opens.
  root = std::make_unique<MMenu>(nullptr, MString());
  for (uint64_t value : {1, 2, 3}) root->AddItem(new MMenuItem(Caption(60, 12), value));
  root->ShowModeless(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Shown(*root); }));
  PumpFor(300);
  const Window window = Window(system->GetWindowHandle(*root));
  EXPECT_TRUE(IsPopup(user, window));
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(user, window, &attributes));
  EXPECT_GE(attributes.width, 60);
  EXPECT_GE(attributes.height, 3 * 20);
  EXPECT_EQ(attributes.width, root->size.x);
  EXPECT_EQ(attributes.height, root->size.y);
}

// A menu whose measure is just the size it was made with (a two-entry value
// menu of the product's style, such as MIDI / Audio): its window, created
// 1 x 1, still takes that size as it opens.
TEST_F(MenuUnderOpenboxTest, AMenuMeasuredAtTheSizeItWasMadeWithOpensAtIt) {
  ASSERT_TRUE(UnderWindowManager());
  MMenu twin(nullptr, MString());
  for (uint64_t value : {1, 2}) twin.AddItem(new MMenuItem(Caption(60, 12), value));
  twin.GetSizeLimits();
  const MControlBase::Point made = twin.size;
  ASSERT_GE(made.x, 60);
  root = std::make_unique<MMenu>(nullptr, MString());
  for (uint64_t value : {1, 2}) root->AddItem(new MMenuItem(Caption(60, 12), value));
  root->size = made;
  root->ShowModeless(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Shown(*root); }));
  PumpFor(300);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(user, Window(system->GetWindowHandle(*root)), &attributes));
  EXPECT_EQ(attributes.width, made.x);
  EXPECT_EQ(attributes.height, made.y);
  EXPECT_EQ(root->size, made);
}

TEST_F(MenuUnderOpenboxTest, AMenuStaysOpenUntilTheUserClicksElsewhere) {
  ASSERT_TRUE(UnderWindowManager());
  // The editor: a window of ours that stays, with room to click into.
  MControl editor(nullptr, MString("editor"));
  editor.flags.autodetectminimalsize = false;
  editor.minimalSize = {200, 120};
  editor.InitAsWindow(nullptr, MString("editor"), false, {40, 40}, {200, 120});
  editor.flags.autosavestate = false;
  editor.flags.movetoscreencenter = false;
  editor.coreFlags.closeWhenDeactivated = false;
  editor.ShowModeless(nullptr);
  MRect area;
  ASSERT_TRUE(PumpUntil([&] {
    system->GetWindowRect(area, editor);
    return Shown(editor) && area.right - area.left == 199 && area.bottom - area.top == 119;
  }));
  // The editor takes the focus it asked for once its mapping is read: a menu
  // opened before that would lose it at once, which no user could do.
  ASSERT_TRUE(PumpUntil([&] { return editor.flags.systemFocus; }));
  root = std::make_unique<MMenu>(nullptr, MString());
  root->AddItem(new MMenuItem(Caption(60, 12), 1));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Opened away from the editor, as from a button at its edge.
    XWarpPointer(user, None, DefaultRootWindow(user), 0, 0, 0, 0, 500, 300);
    XSync(user, False);
    root->ShowModeless(&editor);
    ASSERT_TRUE(PumpUntil([&] { return Shown(*root); }));
    PumpFor(600);
    EXPECT_TRUE(Shown(*root));
    EXPECT_EQ(root->modalResult, 0u);
    XTestFakeMotionEvent(user, -1, area.left + 20, area.top + 40, CurrentTime);
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    XTestFakeButtonEvent(user, 1, False, CurrentTime);
    XFlush(user);
    EXPECT_TRUE(PumpUntil([&] { return !Shown(*root); }));
    EXPECT_EQ(root->modalResult, 2u);
    PumpFor(200);
  }
  root.reset();
}

}  // namespace
}  // namespace vellisant::test
