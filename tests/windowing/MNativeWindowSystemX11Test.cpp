// The window system on a real X server: a window made, shown and painted
// through the slots and PaintWindow reaches the screen pixel for pixel, and
// an embedded window becomes a child of the host's window. Under a window
// manager a window takes the sizes it is given after it was made.

#include "display/window/XvfbTest.h"
#include "graphics/base/MInputEvent.h"
#include "support/MStringPrinting.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindowDescriptor.h"
#include "windowing/MWindows.h"
#include "windowing/WindowTestControls.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {
namespace {

// Paints a known pattern: red left half, blue right half with a green dot.
class PatternControl : public PaintingControl {
 public:
  // The drawer has to draw into a bitmap, since the reference cast throws for any other kind. Clip
  // bounds are inclusive, hence <= in both loops. MColor lists blue, green, red, alpha, so {0, 0,
  // 255, 255} is red. The dot at (30, 10) is tested first because it lies inside the red half,
  // where x is below 32.
  void DrawBackground(MDrawer& drawer) override {
    MBitmap* bitmap = dynamic_cast<MDrawerToMBitmap&>(drawer).GetTarget();
    const MRect clip = bitmap->GetClipRect();
    for (int32_t y = clip.top; y <= clip.bottom; ++y)
      for (int32_t x = clip.left; x <= clip.right; ++x)
        bitmap->GetPixels()[y * bitmap->GetWidth() + x] = x == 30 && y == 10 ? MColor{0, 255, 0, 255}
                                                          : x < 32           ? MColor{0, 0, 255, 255}
                                                                             : MColor{255, 0, 0, 255};
  }
};

class X11WindowSystemTest : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    // A skip or failure in the base leaves both pointers null. TearDown still runs then, and
    // deleting a null context does nothing.
    if (IsSkipped() || HasFailure()) return;
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new TestStyle, system);
    context = MWindows::GetInstance();
  }
  void TearDown() override {
    delete context;
    // Clears the global pointer, which would otherwise still name the deleted object.
    MWindows::SetInstance(nullptr);
  }

  // Pumps until the predicate holds, up to 10 s of real time.
  template <class Done>
  bool PumpUntil(Done done) {
    // The predicate runs after each pump, so it must bear being called many times. The steady
    // clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      system->PumpMessages();
      if (done()) return true;
      system->GetBackend().wait(50);
    }
    return false;
  }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
};

TEST_F(X11WindowSystemTest, APaintedWindowShowsItsPatternOnTheScreen) {
  RenderStyle style;
  PatternControl root;
  root.style = &style;
  root.controlType = MControlType::Window;
  root.size = {64, 24};
  // Rectangles include their last pixel, so 64 x 24 ends at (63, 23).
  root.visibleRect = {0, 0, 63, 23};
  system->CreateWindow(root, MString("Smoke"), false, {40, 30}, {64, 24});
  system->ShowWindow(root);
  // Proves only that the program has its own buffer. The pixels may not be on the server yet,
  // which is why the loop below polls for them.
  ASSERT_TRUE(PumpUntil([&] { return MWindowDescriptor::Of(root)->backBuffer.GetWidth() == 64; }));

  // A second connection acts as another client: it reads what the server holds, not what the
  // window system believes.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window window = Window(system->GetWindowHandle(root));
  // The server has the image once a round trip after the upload.
  XImage* image = nullptr;
  // Each round frees the image of the round before, and the last one outlives the loop for the
  // checks below. The probe (40, 5) lies in the blue half, and the mask keeps the 24 colour bits.
  for (int attempt = 0; attempt < 50; ++attempt) {
    system->PumpMessages();
    XSync(display, False);
    if (image) XDestroyImage(image);
    image = XGetImage(display, window, 0, 0, 64, 24, AllPlanes, ZPixmap);
    if (image && (XGetPixel(image, 40, 5) & 0xFFFFFF) == 0x0000FF) break;
    system->GetBackend().wait(20);
  }
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0xFF0000u);
  // Column 31 is the last one below 32, so the bottom row must still be red here.
  EXPECT_EQ(XGetPixel(image, 31, 23) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(XGetPixel(image, 40, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(XGetPixel(image, 30, 10) & 0xFFFFFF, 0x00FF00u);
  XDestroyImage(image);
  XCloseDisplay(display);
  system->DestroyWindow(root);
}

TEST_F(X11WindowSystemTest, AnAttachedWindowIsAChildOfTheHostsWindow) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(display, host);
  // The host must exist on the server before the window system names it over its own connection,
  // as requests of two connections have no fixed order.
  XSync(display, False);

  PaintingControl root;
  root.size = {50, 40};
  system->CreateWindow(root, MString(), false, {0, 0}, {50, 40});
  system->AttachToParentWindow(root, host);
  system->ShowWindow(root);
  const Window ours = Window(system->GetWindowHandle(root));
  // Asks the server for the host's children. The list is allocated by Xlib and has to be freed; it
  // is null when there are none.
  auto isChild = [&] {
    XSync(display, False);
    Window rootWindow = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, host, &rootWindow, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count; ++i) found = found || children[i] == ours;
    if (children) XFree(children);
    return found;
  };
  EXPECT_TRUE(PumpUntil(isChild));
  // A parent of 0 takes the window out of the host again. This too is polled, because it travels
  // over the other connection.
  system->AttachToParentWindow(root, 0);
  EXPECT_TRUE(PumpUntil([&] { return !isChild(); }));
  system->DestroyWindow(root);
  XDestroyWindow(display, host);
  XCloseDisplay(display);
}

TEST_F(X11WindowSystemTest, FilesDroppedByAnotherProgramArriveAsDecodedPaths) {
  InputControl root;
  root.size = {64, 24};
  root.flags.acceptsFiles = true;
  system->CreateWindow(root, MString(), false, {40, 30}, {64, 24});
  system->ShowWindow(root);
  const Window ours = Window(system->GetWindowHandle(root));

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
  const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list"), finished = atom("XdndFinished");
  // The test plays the source of the drag. It must own the selection before the drop, since the
  // target fetches the file list by asking the selection's owner.
  XSetSelectionOwner(display, selection, source, CurrentTime);
  // Format 32 makes Xlib read the data as longs. The first one names the source window, to which
  // the target sends its answers.
  auto send = [&](const char* type, long l1, long l2) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = ours;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(source);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[4] = long(atom("XdndActionCopy"));
    XSendEvent(display, ours, False, NoEventMask, &e);
    XFlush(display);
  };
  // The top byte of the first value is the protocol version, 5. Its lowest bit is 0, so the
  // offered types are in the message itself.
  send("XdndEnter", 5L << 24, long(uriList));
  // Root coordinates, x in the upper 16 bits: (50, 40) is (10, 10) inside the window placed at
  // (40, 30).
  send("XdndPosition", 0, (50L << 16) | 40);
  send("XdndDrop", 0, CurrentTime);

  bool acknowledged = false;
  // Of four lines two are files. The comment and the http address are left out, %20 becomes a
  // space, and the host name and the trailing slash go.
  const std::string list = "# from a file manager\r\nfile:///tmp/a%20b.wav\r\nfile://host/tmp/c/\r\nhttp://x/y\r\n";
  EXPECT_TRUE(PumpUntil([&] {
    // Source and target share this thread, so the source answers between pumps. XPending keeps
    // XNextEvent from blocking when no event is there.
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        // The data has to be in the property before the notice goes out, because the requestor
        // reads it on that notice.
        XChangeProperty(display, r.requestor, r.property, uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.property = r.property;
        reply.xselection.time = r.time;
        XSendEvent(display, r.requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
        acknowledged = e.xclient.data.l[1] == 1;
      }
    }
    // Waits for both ends: the control has its files and the source has been told that the drop
    // was accepted.
    return root.dropped >= 0 && acknowledged;
  }));
  ASSERT_EQ(root.droppedFiles.size(), 2u);
  EXPECT_EQ(root.droppedFiles[0], MString("/tmp/a b.wav"));
  EXPECT_EQ(root.droppedFiles[1], MString("/tmp/c"));
  system->DestroyWindow(root);
  XDestroyWindow(display, source);
  XCloseDisplay(display);
}

class X11WindowSystemUnderOpenboxTest : public X11WindowSystemTest {
 protected:
  // Hides the base's function of the same name, so this suite gets a server with a window manager,
  // started once for its tests.
  static void SetUpTestSuite() { StartServer("1024x768x24", platform::WindowManager::openbox); }
};

TEST_F(X11WindowSystemUnderOpenboxTest, AWindowMadeSmallTakesTheSizeItIsMeasuredAt) {
  ASSERT_TRUE(UnderWindowManager());
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Made 1 x 1 with no minimal size, as windows are before they are
  // measured; given their size before and after they are shown.
  for (const bool shownFirst : {false, true}) {
    SCOPED_TRACE(shownFirst ? "resized when shown" : "resized before shown");
    PaintingControl root;
    root.size = {1, 1};
    system->CreateWindow(root, MString("Measured"), false, {40, 30}, {1, 1});
    const Window window = Window(system->GetWindowHandle(root));
    auto visible = [&] { return system->IsWindowVisible(root); };
    if (shownFirst) {
      system->ShowWindow(root);
      ASSERT_TRUE(PumpUntil(visible));
    }
    system->SetWindowSize(root, {120, 80});
    if (!shownFirst) {
      system->ShowWindow(root);
      ASSERT_TRUE(PumpUntil(visible));
    }
    // Declared outside the predicate so that a failure can print the last size the server
    // reported.
    XWindowAttributes attributes{};
    EXPECT_TRUE(PumpUntil([&] {
      XSync(display, False);
      return XGetWindowAttributes(display, window, &attributes) && attributes.width == 120 && attributes.height == 80;
    })) << attributes.width
        << " x " << attributes.height;
    // Checked after the pumps, so a stale size written back from the server would show up here.
    EXPECT_EQ(root.size.x, 120);
    EXPECT_EQ(root.size.y, 80);
    system->DestroyWindow(root);
  }
  XCloseDisplay(display);
}

}  // namespace
}  // namespace vellisant::test
