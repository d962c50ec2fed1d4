#include "display/x11/x11_backend.h"

#include "display/x11/x11_backend_internal.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace vellisant::platform {

namespace x11_detail {

std::atomic<unsigned> g_error_count{0};

namespace {

// X errors on our connections never end the host: a host may destroy its
// window, and ours inside it, at any moment, and Xlib's default handler
// would exit the process on the next call that names our window. One
// handler serves every connection of ours, counts their errors and hands
// those of other connections (the host's) to the handler it replaced.
std::mutex g_handler_mutex;
std::vector<Display*> g_displays;
XErrorHandler g_previous_handler = nullptr;

int error_handler(Display* display, XErrorEvent* error) {
  bool ours = false;
  XErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_handler_mutex);
    ours = std::find(g_displays.begin(), g_displays.end(), display) != g_displays.end();
    previous = g_previous_handler;
  }
  if (ours) {
    g_error_count.fetch_add(1);
    return 0;
  }
  return previous ? previous(display, error) : 0;
}

}  // namespace

void register_display(Display* display) {
  std::lock_guard<std::mutex> lock(g_handler_mutex);
  if (g_displays.empty()) g_previous_handler = XSetErrorHandler(error_handler);
  g_displays.push_back(display);
}

void unregister_display(Display* display) {
  std::lock_guard<std::mutex> lock(g_handler_mutex);
  g_displays.erase(std::remove(g_displays.begin(), g_displays.end(), display), g_displays.end());
  if (!g_displays.empty()) return;
  // Someone who replaced our handler meanwhile keeps theirs.
  XErrorHandler current = XSetErrorHandler(g_previous_handler);
  if (current != error_handler) XSetErrorHandler(current);
  g_previous_handler = nullptr;
}

x11_backend::x11_backend(Display* display)
    : display_(display),
      screen_(DefaultScreen(display)),
      root_(RootWindow(display, screen_)),
      gui_thread_(std::this_thread::get_id()) {
  register_display(display_);
  auto atom = [this](const char* name) { return XInternAtom(display_, name, False); };
  wm_protocols_ = atom("WM_PROTOCOLS");
  wm_delete_ = atom("WM_DELETE_WINDOW");
  wm_state_ = atom("WM_STATE");
  clipboard_ = atom("CLIPBOARD");
  targets_ = atom("TARGETS");
  utf8_string_ = atom("UTF8_STRING");
  incr_ = atom("INCR");
  workarea_ = atom("_NET_WORKAREA");
  transfer_property_ = atom("VELLISANT_CLIPBOARD");
  net_wm_name_ = atom("_NET_WM_NAME");
  net_wm_type_ = atom("_NET_WM_WINDOW_TYPE");
  net_wm_type_utility_ = atom("_NET_WM_WINDOW_TYPE_UTILITY");
  net_wm_type_normal_ = atom("_NET_WM_WINDOW_TYPE_NORMAL");
  net_wm_type_popup_menu_ = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  net_wm_state_ = atom("_NET_WM_STATE");
  net_wm_state_above_ = atom("_NET_WM_STATE_ABOVE");
  net_wm_state_skip_taskbar_ = atom("_NET_WM_STATE_SKIP_TASKBAR");
  xdnd_aware_ = atom("XdndAware");
  xdnd_enter_ = atom("XdndEnter");
  xdnd_position_ = atom("XdndPosition");
  xdnd_status_ = atom("XdndStatus");
  xdnd_leave_ = atom("XdndLeave");
  xdnd_drop_ = atom("XdndDrop");
  xdnd_finished_ = atom("XdndFinished");
  xdnd_selection_ = atom("XdndSelection");
  xdnd_action_copy_ = atom("XdndActionCopy");
  uri_list_ = atom("text/uri-list");
  xdnd_property_ = atom("VELLISANT_XDND");
  motif_hints_ = atom("_MOTIF_WM_HINTS");

  int major = 0, minor = 0;
  Bool pixmaps = False;
  shm_ = XShmQueryVersion(display_, &major, &minor, &pixmaps) == True;

  // Large clipboard blocks go in pieces of a quarter of the largest request.
  long max_request = XExtendedMaxRequestSize(display_);
  if (max_request == 0) max_request = XMaxRequestSize(display_);
  // The size is in 4-byte units, so its value in bytes is the quarter.
  chunk_size_ = std::size_t(std::max<long>(max_request, 4096));

  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  attributes.override_redirect = True;
  clipboard_owner_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                   CWEventMask | CWOverrideRedirect, &attributes);

  XSetLocaleModifiers("");
  input_method_ = XOpenIM(display_, nullptr, nullptr, nullptr);
  XFlush(display_);
}

x11_backend::~x11_backend() {
  for (auto& [window, state] : windows_) {
    release_image(state);
    if (state.input_context) XDestroyIC(state.input_context);
    error_trap trap(display_);
    XDestroyWindow(display_, window);
    trap.ok();
  }
  for (auto& [id, cursor] : cursors_) XFreeCursor(display_, cursor);
  if (input_method_) XCloseIM(input_method_);
  if (clipboard_owner_) XDestroyWindow(display_, clipboard_owner_);
  if (parking_) XDestroyWindow(display_, parking_);
  XSync(display_, False);
  unregister_display(display_);
  XCloseDisplay(display_);
}

}  // namespace x11_detail

std::unique_ptr<window_backend> open_x11_backend(std::string& why) {
  const char* name = std::getenv("DISPLAY");
  using x11_detail::x11;
  if (!x11().loaded) {
    why = "The X libraries (libX11, libXext, libXcursor, libXrandr) could not be loaded.";
    return nullptr;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    why = name && *name ? std::string("The X display \"") + name + "\" could not be opened."
                        : std::string("No X display is set (DISPLAY is empty).");
    return nullptr;
  }
  return std::make_unique<x11_detail::x11_backend>(display);
}

}  // namespace vellisant::platform
