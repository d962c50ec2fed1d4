// Input on a real X server: the pointer is moved and its button pressed
// through the XTest extension from a second connection, as a user would.
#include "ControlFixture.h"
#include "controls/core/MControl.h"
#include "foundation/threads/MERWLock.h"
#include "platform/window/XvfbTest.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

class Pressable : public MControl {
 public:
  Pressable(MControl* parent, MControlBase::Point at, MControlBase::Point extent) : MControl(parent, MString()) {
    position = at;
    size = extent;
  }
  bool HandleEvent(const MInputEvent& event) override {
    if (event.type == kInputLeftUp) ++releases;
    return false;
  }
  int32_t releases = 0;
};

class X11InputTest : public platform::XvfbTest {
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

    root = std::make_unique<Pressable>(nullptr, MControlBase::Point{0, 0}, MControlBase::Point{200, 100});
    button = new Pressable(root.get(), {10, 10}, {40, 20});
    root->windowLock = new MERWLock;
    system->CreateWindow(*root, MString("Input"), false, {100, 100}, {200, 100});
    root->flags.windowCreated = true;
    root->flags.laidOut = true;
    // Activation is the window code's; input reaches an active window.
    root->flags.windowActive = true;
    root->UpdateStyleRecursive();
    system->ShowWindow(*root);
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*root); }));
    MRect rect;
    system->GetWindowRect(rect, *root);
    origin = {rect.left, rect.top};
  }
  void TearDown() override {
    if (user) XCloseDisplay(user);
    if (root) {
      root->flags.windowCreated = false;
      system->DestroyWindow(*root);
      root.reset();
    }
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
  void MoveTo(int32_t x, int32_t y) {
    XTestFakeMotionEvent(user, -1, x, y, CurrentTime);
    XFlush(user);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(user, 1, down ? True : False, CurrentTime);
    XFlush(user);
  }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Display* user = nullptr;
  std::unique_ptr<Pressable> root;
  Pressable* button = nullptr;
  MControlBase::Point origin;
};

TEST_F(X11InputTest, APressGrabsThePointerSoAReleaseOutsideReachesThePressedButton) {
  MoveTo(origin.x + 20, origin.y + 15);
  ASSERT_TRUE(PumpUntil([&] { return button->flags.hovered; }));
  Button(true);
  ASSERT_TRUE(PumpUntil([&] { return button->flags.leftPressed; }));
  EXPECT_TRUE(button->HasMouseCapture());
  MoveTo(origin.x + 500, origin.y + 400);
  Button(false);
  ASSERT_TRUE(PumpUntil([&] { return button->releases == 1; }));
  EXPECT_FALSE(button->flags.leftPressed);
  EXPECT_FALSE(button->HasMouseCapture());
}

TEST_F(X11InputTest, LeavingTheWindowClearsTheHoverChain) {
  MoveTo(origin.x + 20, origin.y + 15);
  ASSERT_TRUE(PumpUntil([&] { return button->flags.hovered && root->hoverChild == button; }));
  MoveTo(origin.x + 500, origin.y + 400);
  ASSERT_TRUE(PumpUntil([&] { return !root->flags.hovered; }));
  EXPECT_EQ(root->hoverChild, nullptr);
  EXPECT_FALSE(button->flags.hovered);
}

// Windows of ours and a window of a second client that takes the focus.
class X11FocusTest : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new RecordingStyle, system);
    context = MWindows::GetInstance();
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
  }
  void TearDown() override {
    popup.reset();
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
  // Shows the window modeless and waits until it has the keyboard focus.
  void ShowFocused(MControl& window, MControl* ownerWindow) {
    window.ShowModeless(ownerWindow);
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(window); }));
    const uint64_t id = system->GetWindowHandle(window);
    ASSERT_TRUE(PumpUntil([&] {
      window.ActivateWindow();
      return system->GetBackend().foreground_window() == id;
    }));
    ASSERT_TRUE(PumpUntil([&] { return window.flags.systemFocus; }));
  }
  std::unique_ptr<MControl> Make(const char* name, MControl* ownerWindow, int32_t x) {
    auto window = std::make_unique<MControl>(nullptr, MString(name));
    window->InitAsWindow(ownerWindow, MString(name), false, {x, 40}, {120, 80});
    window->flags.autosavestate = false;
    window->flags.movetoscreencenter = false;
    return window;
  }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Display* user = nullptr;
  std::unique_ptr<MControl> popup;
  std::unique_ptr<MControl> sub;
};

TEST_F(X11FocusTest, FocusTakenByAnotherClientClosesADeactivatingPopUpWithCancel) {
  popup = Make("popup", nullptr, 40);
  ShowFocused(*popup, nullptr);
  const Window other = XCreateSimpleWindow(user, DefaultRootWindow(user), 400, 400, 60, 60, 0, 0, 0);
  XMapWindow(user, other);
  XSync(user, False);
  XWindowAttributes attributes{};
  for (int i = 0; i < 200 && (XGetWindowAttributes(user, other, &attributes), attributes.map_state != IsViewable); ++i)
    PumpFor(10);
  XSetInputFocus(user, other, RevertToParent, CurrentTime);
  XSync(user, False);
  ASSERT_TRUE(PumpUntil([&] { return !popup->flags.open; }));
  EXPECT_EQ(popup->modalResult, 2u);
  EXPECT_FALSE(system->IsWindowVisible(*popup));
}

TEST_F(X11FocusTest, APopUpWhoseOwnedWindowTookTheFocusStaysOpen) {
  popup = Make("popup", nullptr, 40);
  ShowFocused(*popup, nullptr);
  sub = Make("sub", popup.get(), 300);
  ShowFocused(*sub, popup.get());
  EXPECT_FALSE(popup->flags.systemFocus);
  PumpFor(200);
  EXPECT_TRUE(popup->flags.open);
  EXPECT_TRUE(system->IsWindowVisible(*popup));
}

}  // namespace
}  // namespace vellisant::test
