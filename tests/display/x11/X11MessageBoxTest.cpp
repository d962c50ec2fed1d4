// The X server's own warning box on a virtual server: a dialog window with
// the caption, which closes on Return.
#include "display/window/XvfbTest.h"
#include "display/x11/x11_message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace vellisant::platform {
namespace {

using X11MessageBoxTest = XvfbTest;

// The window of that name below `under`, or 0; a window manager puts
// top-level windows into frames of its own, so the search goes down.
Window FindNamed(Display* display, const char* name, Window under = 0, int depth = 0) {
  // Zero stands for the root window, so a first call need not look it up. Recursive calls pass a
  // child, which is never zero.
  if (under == 0) under = DefaultRootWindow(display);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* title = nullptr;
    // XFetchName allocates the title, so it is freed whether or not it matches.
    if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
      if (std::strcmp(title, name) == 0) found = children[i];
      XFree(title);
    }
    // Depth 0 looks at the root's children and depth 3 is the last, so a window is found up to
    // four levels below the root.
    if (found == 0 && depth < 3) found = FindNamed(display, name, children[i], depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

TEST_F(X11MessageBoxTest, ShowsADialogWithTheCaptionUntilReturn) {
  std::atomic<bool> closed{false};
  bool shown = false;
  // The call returns only once the box is closed, so it needs a thread of its own. The flag is
  // atomic because the test polls it meanwhile, whereas shown is a plain bool that is read only
  // after the join.
  std::thread box([&] {
    shown = show_x11_warning_box("Vellisant", "Could not load required resources. Please reinstall the software.");
    closed = true;
  });
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window window = 0;
  for (int waited = 0; waited < 10000 && window == 0; waited += 50) {
    window = FindNamed(display, "Vellisant");
    if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(window, 0u);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // Xlib hands out items of format 32 as longs, whatever their size on the wire, which is why the
  // data can be read as an Atom below.
  ASSERT_EQ(XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 1, False,
                               XA_ATOM, &type, &format, &items, &after, &data),
            Success);
  ASSERT_EQ(items, 1u);
  EXPECT_EQ(*reinterpret_cast<Atom*>(data), XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False));
  XFree(data);
  // The box must still be open here, or its closing below would say nothing about the Return key.
  EXPECT_FALSE(closed);

  XEvent key{};
  key.xkey.type = KeyPress;
  key.xkey.display = display;
  key.xkey.window = window;
  key.xkey.root = DefaultRootWindow(display);
  // Key events carry keycodes, not keysyms, so Return is mapped through the server's keyboard
  // table.
  key.xkey.keycode = XKeysymToKeycode(display, XK_Return);
  key.xkey.same_screen = True;
  XSendEvent(display, window, False, KeyPressMask, &key);
  // The loop below makes no Xlib call, so without the flush the event could stay in this client's
  // output buffer.
  XFlush(display);
  for (int waited = 0; waited < 10000 && !closed; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(closed);
  if (!closed) {
    // Close it the window manager's way, so the thread can end.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server sends the message to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
  }
  box.join();
  EXPECT_TRUE(shown);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace vellisant::platform
