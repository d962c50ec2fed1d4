/*
 * Runs a top-level X11 window that carries a plug-in's editor. Open measures the editor, creates
 * and maps the window on a connection of its own and then embeds the editor; Pump waits for work,
 * lets the plug-in and its window system run, and turns the window's X events into flags for the
 * caller; Close takes everything down again. A window_ of 0 means closed, which SetTitle, Resize
 * and Pump test first. width_ and height_ hold the last size known, by which Pump tells a real
 * change from an echo.
 */
#include "host/jack/editor/MHostJackEditorWindow.h"

#include "foundation/MException.h"
#include "host/MHostEditorEmbedding.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginWindowSystem.h"

#include <poll.h>
// After the framework's headers, whose names Xlib's macros would clash with.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

Display* Of(void* display) { return static_cast<Display*>(display); }

// The lock modifiers a grab must not depend on: Caps Lock and Num Lock.
constexpr unsigned kLockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

MHostJackEditorWindow::~MHostJackEditorWindow() { Close(); }

// The members are filled as soon as the display is open, so a later failure is undone by Close. A
// failure before that leaves them at their closed values.
bool MHostJackEditorWindow::Open(MAudioPlugin& plugin, const std::string& title, std::string& why) {
  Close();
  MVector2DT<int32_t> size;
  if (!CallGuarded("MHostJackEditorWindow::Measure", false,
                   [&] { return MHostEditorEmbedding::Measure(plugin, size); })) {
    why = "the plug-in has no editor here (is DISPLAY set?)";
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    why = "cannot open the X display (DISPLAY is not set or not reachable)";
    return false;
  }
  display_ = display;
  plugin_ = &plugin;
  // The X server refuses a window without extent, so an editor that reports no size gets 640 by
  // 480.
  width_ = size.x > 0 ? size.x : 640;
  height_ = size.y > 0 ? size.y : 480;
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width_), unsigned(height_), 0,
                          BlackPixel(display, screen), BlackPixel(display, screen));
  window_ = window;
  // With this protocol registered, the window manager sends a message instead of cutting the
  // connection. Pump knows the message by the atom kept here.
  Atom remove = XInternAtom(display, "WM_DELETE_WINDOW", False);
  deleteAtom_ = remove;
  XSetWMProtocols(display, window, &remove, 1);
  MVector2DT<int32_t> minimal;
  if (CallGuarded("MHostJackEditorWindow::MinimalSize", false,
                  [&] { return MHostEditorEmbedding::MinimalSize(plugin, minimal); }) &&
      minimal.x > 0 && minimal.y > 0) {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize;
    hints->min_width = minimal.x;
    hints->min_height = minimal.y;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }
  // Selected before the window is mapped, so that size changes made by the window manager during
  // mapping are reported as well.
  XSelectInput(display, window, StructureNotifyMask | KeyPressMask);
  // Ctrl+S reaches this connection wherever in the window the focus is,
  // the editor's own window included.
  const KeyCode s = XKeysymToKeycode(display, XK_s);
  // X matches a grab's modifiers exactly, so each lock state needs a grab of its own; with only
  // the first, Ctrl+S would go unnoticed while Num Lock is on.
  for (unsigned locks : kLockCombinations)
    XGrabKey(display, s, ControlMask | locks, window, True, GrabModeAsync, GrabModeAsync);
  SetTitle(title);
  XMapWindow(display, window);
  // Waits until the server has made the window. The editor's window system may use another
  // connection, on which the id must already be valid.
  XSync(display, False);
  if (!CallGuarded("MHostJackEditorWindow::Open", false,
                   [&] { return MHostEditorEmbedding::Open(plugin, std::uintptr_t(window)); })) {
    why = "the plug-in's editor could not be opened";
    Close();
    return false;
  }
  return true;
}

void MHostJackEditorWindow::SetTitle(const std::string& title) {
  if (window_ == 0) return;
  Display* display = Of(display_);
  // Sets the classic name property, which the UTF-8 property below supplements for window managers
  // that follow the newer convention.
  XStoreName(display, Window(window_), title.c_str());
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, Window(window_), name, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  XFlush(display);
}

bool MHostJackEditorWindow::Resize(int32_t width, int32_t height) {
  if (window_ == 0 || width <= 0 || height <= 0) return false;
  // Stored before the request goes out, so the ConfigureNotify it causes matches and Pump does not
  // send the size back to the editor. If the window manager grants another size, the event differs
  // and the editor follows it.
  width_ = width;
  height_ = height;
  XResizeWindow(Of(display_), Window(window_), unsigned(width), unsigned(height));
  XFlush(Of(display_));
  return true;
}

MHostJackEditorWindow::Events MHostJackEditorWindow::Pump(int32_t timeoutMs) {
  Events events;
  if (window_ == 0) {
    events.closed = true;
    return events;
  }
  Display* display = Of(display_);
  MPluginWindowSystem* windows = GetPluginWindowSystem();
  // poll skips entries with a negative descriptor, so without a window system only this connection
  // is waited for.
  pollfd watched[3] = {{ConnectionNumber(display), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
  if (windows != nullptr) {
    watched[1].fd = windows->GetConnectionDescriptor();
    watched[2].fd = windows->GetWakeDescriptor();
  }
  // XPending also flushes what is unsent and counts events Xlib has already read. Those no longer
  // show on the socket, so polling without this test could sleep with work waiting.
  if (XPending(display) == 0) ::poll(watched, 3, timeoutMs);
  CallGuarded("MHostJackEditorWindow::Pump", [&] {
    plugin_->ProcessUpdate();
    // Asked for anew, not taken from the pointer above, since the plug-in's update has run in
    // between.
    if (MPluginWindowSystem* current = GetPluginWindowSystem()) current->PumpMessages();
  });
  // Empties the queue even after a close was seen. The window is not destroyed here; that is left
  // to the caller, who reads the flags.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == Atom(deleteAtom_)) {
      events.closed = true;
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == Window(window_)) {
      events.closed = true;
    } else if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_s &&
               (event.xkey.state & ControlMask) != 0) {
      // The lookup used index 0, the key's unshifted symbol, so Caps Lock does not hide the s.
      events.saveRequested = true;
    } else if (event.type == ConfigureNotify && event.xconfigure.window == Window(window_) &&
               (event.xconfigure.width != width_ || event.xconfigure.height != height_)) {
      // The user or the window manager sized the window: the editor follows.
      width_ = event.xconfigure.width;
      height_ = event.xconfigure.height;
      const MVector2DT<int32_t> size(width_, height_);
      CallGuarded("MHostJackEditorWindow::ApplyHostSize", [&] { MHostEditorEmbedding::ApplyHostSize(*plugin_, size); });
    }
  }
  return events;
}

void MHostJackEditorWindow::Close() {
  // The editor leaves first, while its parent window and the connection still exist; window and
  // connection follow. The members are then emptied, so a second call finds nothing to do.
  if (plugin_ != nullptr) CallGuarded("MHostJackEditorWindow::Close", [&] { MHostEditorEmbedding::Close(*plugin_); });
  if (display_ != nullptr) {
    Display* display = Of(display_);
    if (window_ != 0) XDestroyWindow(display, Window(window_));
    XSync(display, False);
    XCloseDisplay(display);
  }
  display_ = nullptr;
  window_ = 0;
  plugin_ = nullptr;
}
