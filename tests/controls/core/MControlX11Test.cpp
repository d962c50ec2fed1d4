// Input on a real X server: the pointer is moved and its button pressed
// through the XTest extension from a second connection, as a user would;
// also under a window manager, whose frames take the focus as windows map.
#include "ControlFixture.h"
#include "controls/core/MControl.h"
#include "display/window/XvfbTest.h"
#include "foundation/MStringList.h"
#include "foundation/threads/MERWLock.h"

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
    root->UpdateStyleRecursive();
    system->ShowWindow(*root);
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*root); }));
    // Mouse input reaches an active window: the focus makes it one.
    ASSERT_TRUE(PumpUntil([&] {
      system->ActivateWindow(*root);
      return root->flags.windowActive;
    }));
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
    // The window manager answers in its own time, slow on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

// Closing a tool window activates its owner; the next tool window, shown
// before those focus changes were read, takes the focus after it. Read late,
// the owner's gain must not take the focus back and close the new window.
TEST_F(X11FocusTest, AToolWindowShownAsAnotherClosesKeepsTheFocus) {
  auto editor = Make("editor", nullptr, 40);
  editor->coreFlags.closeWhenDeactivated = false;
  ShowFocused(*editor, nullptr);
  popup = Make("first", editor.get(), 300);
  ShowFocused(*popup, editor.get());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    sub = Make("next", editor.get(), 300);
    popup->Close();
    sub->ShowModeless(editor.get());
    const uint64_t id = system->GetWindowHandle(*sub);
    ASSERT_TRUE(PumpUntil([&] { return sub->flags.systemFocus; }));
    PumpFor(200);
    EXPECT_TRUE(sub->flags.open);
    EXPECT_EQ(system->GetBackend().foreground_window(), id);
    EXPECT_FALSE(editor->flags.systemFocus);
    popup = std::move(sub);
  }
}

// Under a window manager: the focus moves as the manager frames and maps
// windows, and a click elsewhere moves it for good.
class X11FocusUnderOpenboxTest : public X11FocusTest {
 protected:
  static void SetUpTestSuite() { StartServer("1024x768x24", platform::WindowManager::openbox); }
  // The editor: a window of ours 200 x 120 at (40, 40) that asks nothing
  // and stays when deactivated.
  std::unique_ptr<MControl> MakeEditor() {
    auto editor = std::make_unique<MControl>(nullptr, MString("editor"));
    editor->flags.autodetectminimalsize = false;
    editor->minimalSize = {200, 120};
    editor->InitAsWindow(nullptr, MString("editor"), false, {40, 40}, {200, 120});
    editor->flags.autosavestate = false;
    editor->flags.movetoscreencenter = false;
    editor->coreFlags.closeWhenDeactivated = false;
    return editor;
  }
  void Click(int32_t x, int32_t y) {
    XTestFakeMotionEvent(user, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    XTestFakeButtonEvent(user, 1, False, CurrentTime);
    XFlush(user);
  }
};

TEST_F(X11FocusUnderOpenboxTest, AToolWindowStaysOpenUntilTheUserClicksElsewhere) {
  ASSERT_TRUE(UnderWindowManager());
  // The editor asks nothing and stays; the tool window closes when it is
  // deactivated.
  auto editor = MakeEditor();
  ShowFocused(*editor, nullptr);
  MRect area;
  ASSERT_TRUE(PumpUntil([&] {
    system->GetWindowRect(area, *editor);
    return area.right - area.left == 199 && area.bottom - area.top == 119;
  }));
  // Shown three times: whether the manager focuses a new window varies.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    popup = Make("tool", editor.get(), 400);
    // Shown as the editor's buttons show it: no waiting for the focus.
    popup->ShowModeless(editor.get());
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*popup); }));
    PumpFor(600);
    EXPECT_TRUE(popup->flags.open);
    EXPECT_TRUE(system->IsWindowVisible(*popup));
    Click(area.left + 20, area.top + 40);
    EXPECT_TRUE(PumpUntil([&] { return !popup->flags.open; }));
    EXPECT_EQ(popup->modalResult, 2u);
    popup.reset();
    PumpFor(200);
  }
  // A window that asks something stays when the editor is clicked.
  popup = Make("dialog", editor.get(), 400);
  popup->coreFlags.closeWhenDeactivated = false;
  popup->ShowModeless(editor.get());
  ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*popup) && popup->flags.systemFocus; }));
  Click(area.left + 20, area.top + 40);
  EXPECT_TRUE(PumpUntil([&] { return editor->flags.systemFocus; }));
  PumpFor(300);
  EXPECT_TRUE(popup->flags.open);
  EXPECT_TRUE(system->IsWindowVisible(*popup));
}

TEST_F(X11FocusUnderOpenboxTest, AToolWindowShownAsAnotherClosesStaysOpen) {
  ASSERT_TRUE(UnderWindowManager());
  auto editor = MakeEditor();
  ShowFocused(*editor, nullptr);
  popup = Make("first", editor.get(), 400);
  ShowFocused(*popup, editor.get());
  // The manager hands the focus on from the closing window while the next
  // one takes it.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    sub = Make("next", editor.get(), 400);
    popup->Close();
    sub->ShowModeless(editor.get());
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*sub); }));
    PumpFor(600);
    EXPECT_TRUE(sub->flags.open);
    popup = std::move(sub);
  }
}

TEST_F(X11FocusUnderOpenboxTest, AWindowResizedRightAfterItIsMappedKeepsTheSizeItAsked) {
  ASSERT_TRUE(UnderWindowManager());
  auto window = std::make_unique<MControl>(nullptr, MString("window"));
  window->flags.autodetectminimalsize = false;
  window->InitAsWindow(nullptr, MString("window"), false, {40, 40}, {1, 1});
  window->flags.autosavestate = false;
  window->flags.movetoscreencenter = false;
  const MControlBase::Point asked{300, 200};
  for (int round = 0; round < 3; ++round) {
    window->OpenWindow();
    // The manager answers a mapped window's resize later: opened again
    // before (as an owner reopens its windows), the window keeps its size.
    window->SetSize(asked);
    window->OpenWindow();
    EXPECT_EQ(window->size, asked) << round;
    PumpFor(100);
    EXPECT_EQ(window->size, asked) << round;
    window->CloseWindow();
  }
  MRect rect;
  system->GetWindowRect(rect, *window);
  EXPECT_EQ(rect.right - rect.left + 1, asked.x);
  EXPECT_EQ(rect.bottom - rect.top + 1, asked.y);
}

TEST_F(X11FocusUnderOpenboxTest, QuickClicksLandWhateverCameBefore) {
  ASSERT_TRUE(UnderWindowManager());
  // The editor with a button; a tool window of it open, which the first
  // press deactivates and closes.
  auto editor = MakeEditor();
  auto* button = new Pressable(editor.get(), {10, 40}, {60, 30});
  ShowFocused(*editor, nullptr);
  MRect area;
  ASSERT_TRUE(PumpUntil([&] {
    system->GetWindowRect(area, *editor);
    return area.right - area.left == 199 && area.bottom - area.top == 119;
  }));
  popup = Make("tool", editor.get(), 400);
  popup->ShowModeless(editor.get());
  ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*popup) && popup->flags.systemFocus; }));
  // Straight onto the button, no hovering first: enter, focus, the tool
  // window hidden, and each press and release of two quick clicks.
  XTestFakeMotionEvent(user, -1, area.left + 30, area.top + 50, CurrentTime);
  for (int click = 0; click < 2; ++click) {
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    XTestFakeButtonEvent(user, 1, False, 30);
  }
  XFlush(user);
  EXPECT_TRUE(PumpUntil([&] { return button->releases == 2; })) << button->releases << " releases";
  EXPECT_FALSE(popup->flags.open);
  popup.reset();
}

// The manager's close of a modeless window (Settings, Presets and the
// like), as its close button asks (_NET_CLOSE_WINDOW to the root, which
// openbox hands on as WM_DELETE_WINDOW) and as a client sends it itself.
TEST_F(X11FocusUnderOpenboxTest, TheDesktopsCloseClosesAModelessWindowAsItsCloseButtonDoes) {
  ASSERT_TRUE(UnderWindowManager());
  auto editor = MakeEditor();
  ShowFocused(*editor, nullptr);
  for (const bool throughManager : {true, false}) {
    SCOPED_TRACE(throughManager ? "_NET_CLOSE_WINDOW" : "WM_DELETE_WINDOW");
    popup = Make("settings", editor.get(), 400);
    popup->coreFlags.closeWhenDeactivated = false;
    ShowFocused(*popup, editor.get());
    const Window window = Window(system->GetWindowHandle(*popup));
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.format = 32;
    if (throughManager) {
      close.xclient.message_type = XInternAtom(user, "_NET_CLOSE_WINDOW", False);
      close.xclient.data.l[0] = CurrentTime;
      close.xclient.data.l[1] = 2;  // from a pager or a user's tool
      XSendEvent(user, DefaultRootWindow(user), False, SubstructureRedirectMask | SubstructureNotifyMask, &close);
    } else {
      close.xclient.message_type = XInternAtom(user, "WM_PROTOCOLS", False);
      close.xclient.data.l[0] = long(XInternAtom(user, "WM_DELETE_WINDOW", False));
      close.xclient.data.l[1] = CurrentTime;
      XSendEvent(user, window, False, NoEventMask, &close);
    }
    XFlush(user);
    EXPECT_TRUE(PumpUntil([&] { return !popup->flags.open; }));
    EXPECT_EQ(popup->modalResult, 2u);
    EXPECT_FALSE(system->IsWindowVisible(*popup));
    XWindowAttributes attributes{};
    ASSERT_TRUE(PumpUntil([&] {
      XGetWindowAttributes(user, window, &attributes);
      return attributes.map_state != IsViewable;
    }));
    EXPECT_TRUE(editor->flags.open);
    popup.reset();
    PumpFor(100);
  }
}

// Takes dropped files when it is told to, else hands them on as the base
// does.
class DropTarget : public MControl {
 public:
  DropTarget(MControl* parent, const char* name) : MControl(parent, MString(name)) {}
  bool OnFilesDropped(const MStringList& files) override {
    seen = files.GetCount();
    if (handles) return true;
    return MControl::OnFilesDropped(files);
  }
  bool handles = false;
  int32_t seen = -1;
};

TEST_F(X11FocusTest, FilesDroppedFromAnotherClientClimbToTheParentThatTakesThem) {
  auto window = std::make_unique<DropTarget>(nullptr, "drop");
  window->handles = true;
  auto* child = new DropTarget(window.get(), "child");
  child->position = {10, 10};
  child->size = {60, 40};
  child->flags.acceptsFiles = true;
  window->InitAsWindow(nullptr, MString("Drop"), false, {60, 60}, {200, 120});
  window->flags.autosavestate = false;
  window->flags.movetoscreencenter = false;
  window->flags.acceptsFiles = true;
  window->OpenWindow();
  ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*window); }));
  const uint64_t target = system->GetWindowHandle(*window);
  system->GetBackend().accept_files(target, true);
  MRect rect;
  system->GetWindowRect(rect, *window);
  // The pointer over the child, as at the end of a drag.
  XTestFakeMotionEvent(user, -1, rect.left + 30, rect.top + 25, CurrentTime);
  XSync(user, False);
  PumpFor(50);

  auto atom = [&](const char* name) { return XInternAtom(user, name, False); };
  const Window source = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 10, 10, 0, 0, 0);
  XSetSelectionOwner(user, atom("XdndSelection"), source, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = Window(target);
    message.xclient.message_type = atom(type);
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(source);
    message.xclient.data.l[1] = l1;
    message.xclient.data.l[2] = l2;
    message.xclient.data.l[3] = l3;
    message.xclient.data.l[4] = l4;
    XSendEvent(user, Window(target), False, NoEventMask, &message);
    XSync(user, False);
  };
  send("XdndEnter", 5L << 24, long(atom("text/uri-list")), 0, 0);
  send("XdndPosition", 0, long((rect.left + 30) << 16 | (rect.top + 25)), CurrentTime, long(atom("XdndActionCopy")));
  send("XdndDrop", 0, CurrentTime, 0, 0);

  // Serve the target's request for the names, then wait for the finish.
  const std::string names = "file:///tmp/one.wav\r\nfile:///tmp/two%20b.wav\r\n";
  bool finished = false, accepted = false;
  ASSERT_TRUE(PumpUntil([&] {
    while (XPending(user) > 0) {
      XEvent event;
      XNextEvent(user, &event);
      if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XChangeProperty(user, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(names.data()), int(names.size()));
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        reply.xselection.time = request.time;
        XSendEvent(user, request.requestor, False, NoEventMask, &reply);
        XSync(user, False);
      } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
        finished = true;
        accepted = event.xclient.data.l[1] != 0;
      }
    }
    return finished && window->seen >= 0;
  }));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(child->seen, 2);
  EXPECT_EQ(window->seen, 2);
  XDestroyWindow(user, source);
}

}  // namespace
}  // namespace vellisant::test
