// A menu chain on a real X server: the focus moves between the menus of the
// chain and then to a window of a second client.
#include "MenuFixture.h"
#include "display/window/XvfbTest.h"

#include <X11/Xlib.h>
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

}  // namespace
}  // namespace vellisant::test
