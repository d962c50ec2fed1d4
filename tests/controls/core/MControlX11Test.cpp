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

}  // namespace
}  // namespace vellisant::test
