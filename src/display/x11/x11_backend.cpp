#include "display/x11/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>

namespace vellisant::platform {

namespace {

// Xlib and its extensions are loaded by the first editor that opens a
// display, not with the library: a plug-in that only processes never needs
// them, and loading them is a good part of what a host waits for when it
// loads the plug-in. Every call below goes through this table (the macros
// after it).
#define VELLISANT_X11_FUNCTIONS(X) \
  X(XChangeProperty)               \
  X(XChangeWindowAttributes)       \
  X(XCloseDisplay)                 \
  X(XCloseIM)                      \
  X(XConvertSelection)             \
  X(XCreateBitmapFromData)         \
  X(XCreateGC)                     \
  X(XCreateIC)                     \
  X(XCreateImage)                  \
  X(XCreateWindow)                 \
  X(XDefineCursor)                 \
  X(XDeleteProperty)               \
  X(XDestroyIC)                    \
  X(XDestroyWindow)                \
  X(XExtendedMaxRequestSize)       \
  X(XFetchName)                    \
  X(XFillRectangles)               \
  X(XFilterEvent)                  \
  X(XFlush)                        \
  X(XFree)                         \
  X(XFreeCursor)                   \
  X(XFreeGC)                       \
  X(XFreePixmap)                   \
  X(XGetGeometry)                  \
  X(XGetInputFocus)                \
  X(XGetSelectionOwner)            \
  X(XGetWMNormalHints)             \
  X(XGetWindowAttributes)          \
  X(XGetWindowProperty)            \
  X(XGrabPointer)                  \
  X(XIconifyWindow)                \
  X(XInternAtom)                   \
  X(XLookupString)                 \
  X(XMapRaised)                    \
  X(XMaxRequestSize)               \
  X(XMoveResizeWindow)             \
  X(XNextEvent)                    \
  X(XOpenDisplay)                  \
  X(XOpenIM)                       \
  X(XPending)                      \
  X(XPutImage)                     \
  X(XQueryPointer)                 \
  X(XRaiseWindow)                  \
  X(XReparentWindow)               \
  X(XResizeWindow)                 \
  X(XSelectInput)                  \
  X(XSendEvent)                    \
  X(XSetErrorHandler)              \
  X(XSetICFocus)                   \
  X(XSetInputFocus)                \
  X(XSetLocaleModifiers)           \
  X(XSetSelectionOwner)            \
  X(XSetTransientForHint)          \
  X(XSetWMNormalHints)             \
  X(XSetWMProtocols)               \
  X(XStoreName)                    \
  X(XSync)                         \
  X(XTranslateCoordinates)         \
  X(XUndefineCursor)               \
  X(XUngrabPointer)                \
  X(XUnmapWindow)                  \
  X(XUnsetICFocus)                 \
  X(XWarpPointer)                  \
  X(Xutf8LookupString)
#define VELLISANT_XEXT_FUNCTIONS(X) \
  X(XShapeCombineMask)              \
  X(XShmAttach)                     \
  X(XShmCreateImage)                \
  X(XShmDetach)                     \
  X(XShmPutImage)                   \
  X(XShmQueryVersion)
#define VELLISANT_XCURSOR_FUNCTIONS(X) \
  X(XcursorImageCreate)                \
  X(XcursorImageDestroy)               \
  X(XcursorImageLoadCursor)
#define VELLISANT_XRANDR_FUNCTIONS(X) \
  X(XRRFreeMonitors)                  \
  X(XRRGetMonitors)                   \
  X(XRRQueryExtension)

struct x11_api {
#define VELLISANT_MEMBER(name) decltype(&::name) name = nullptr;
  VELLISANT_X11_FUNCTIONS(VELLISANT_MEMBER)
  VELLISANT_XEXT_FUNCTIONS(VELLISANT_MEMBER)
  VELLISANT_XCURSOR_FUNCTIONS(VELLISANT_MEMBER)
  VELLISANT_XRANDR_FUNCTIONS(VELLISANT_MEMBER)
#undef VELLISANT_MEMBER
  bool loaded = false;
};

// The libraries stay loaded for the life of the process, as linked ones
// would: Xlib keeps callbacks and per-display state that must not vanish.
bool resolve(const char* soname, x11_api& api, bool (*each)(void* library, x11_api& api)) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  return library != nullptr && each(library, api);
}

#define VELLISANT_RESOLVE(name)                                            \
  api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  complete = complete && api.name != nullptr;

x11_api load_x11() {
  x11_api api;
  const bool loaded = resolve("libX11.so.6", api,
                              [](void* library, x11_api& api) {
                                bool complete = true;
                                VELLISANT_X11_FUNCTIONS(VELLISANT_RESOLVE)
                                return complete;
                              }) &&
                      resolve("libXext.so.6", api,
                              [](void* library, x11_api& api) {
                                bool complete = true;
                                VELLISANT_XEXT_FUNCTIONS(VELLISANT_RESOLVE)
                                return complete;
                              }) &&
                      resolve("libXcursor.so.1", api,
                              [](void* library, x11_api& api) {
                                bool complete = true;
                                VELLISANT_XCURSOR_FUNCTIONS(VELLISANT_RESOLVE)
                                return complete;
                              }) &&
                      resolve("libXrandr.so.2", api, [](void* library, x11_api& api) {
                        bool complete = true;
                        VELLISANT_XRANDR_FUNCTIONS(VELLISANT_RESOLVE)
                        return complete;
                      });
  if (!loaded) return x11_api{};
  api.loaded = true;
  return api;
}

#undef VELLISANT_RESOLVE

const x11_api& x11() {
  static const x11_api api = load_x11();
  return api;
}

}  // namespace

#define XChangeProperty (x11().XChangeProperty)
#define XChangeWindowAttributes (x11().XChangeWindowAttributes)
#define XCloseDisplay (x11().XCloseDisplay)
#define XCloseIM (x11().XCloseIM)
#define XConvertSelection (x11().XConvertSelection)
#define XCreateBitmapFromData (x11().XCreateBitmapFromData)
#define XCreateGC (x11().XCreateGC)
#define XCreateIC (x11().XCreateIC)
#define XCreateImage (x11().XCreateImage)
#define XCreateWindow (x11().XCreateWindow)
#define XDefineCursor (x11().XDefineCursor)
#define XDeleteProperty (x11().XDeleteProperty)
#define XDestroyIC (x11().XDestroyIC)
#define XDestroyWindow (x11().XDestroyWindow)
#define XExtendedMaxRequestSize (x11().XExtendedMaxRequestSize)
#define XFetchName (x11().XFetchName)
#define XFillRectangles (x11().XFillRectangles)
#define XFilterEvent (x11().XFilterEvent)
#define XFlush (x11().XFlush)
#define XFree (x11().XFree)
#define XFreeCursor (x11().XFreeCursor)
#define XFreeGC (x11().XFreeGC)
#define XFreePixmap (x11().XFreePixmap)
#define XGetGeometry (x11().XGetGeometry)
#define XGetInputFocus (x11().XGetInputFocus)
#define XGetSelectionOwner (x11().XGetSelectionOwner)
#define XGetWMNormalHints (x11().XGetWMNormalHints)
#define XGetWindowAttributes (x11().XGetWindowAttributes)
#define XGetWindowProperty (x11().XGetWindowProperty)
#define XGrabPointer (x11().XGrabPointer)
#define XIconifyWindow (x11().XIconifyWindow)
#define XInternAtom (x11().XInternAtom)
#define XLookupString (x11().XLookupString)
#define XMapRaised (x11().XMapRaised)
#define XMaxRequestSize (x11().XMaxRequestSize)
#define XMoveResizeWindow (x11().XMoveResizeWindow)
#define XNextEvent (x11().XNextEvent)
#define XOpenDisplay (x11().XOpenDisplay)
#define XOpenIM (x11().XOpenIM)
#define XPending (x11().XPending)
#define XPutImage (x11().XPutImage)
#define XQueryPointer (x11().XQueryPointer)
#define XRRFreeMonitors (x11().XRRFreeMonitors)
#define XRRGetMonitors (x11().XRRGetMonitors)
#define XRRQueryExtension (x11().XRRQueryExtension)
#define XRaiseWindow (x11().XRaiseWindow)
#define XReparentWindow (x11().XReparentWindow)
#define XResizeWindow (x11().XResizeWindow)
#define XSelectInput (x11().XSelectInput)
#define XSendEvent (x11().XSendEvent)
#define XSetErrorHandler (x11().XSetErrorHandler)
#define XSetICFocus (x11().XSetICFocus)
#define XSetInputFocus (x11().XSetInputFocus)
#define XSetLocaleModifiers (x11().XSetLocaleModifiers)
#define XSetSelectionOwner (x11().XSetSelectionOwner)
#define XSetTransientForHint (x11().XSetTransientForHint)
#define XSetWMNormalHints (x11().XSetWMNormalHints)
#define XSetWMProtocols (x11().XSetWMProtocols)
#define XShapeCombineMask (x11().XShapeCombineMask)
#define XShmAttach (x11().XShmAttach)
#define XShmCreateImage (x11().XShmCreateImage)
#define XShmDetach (x11().XShmDetach)
#define XShmPutImage (x11().XShmPutImage)
#define XShmQueryVersion (x11().XShmQueryVersion)
#define XStoreName (x11().XStoreName)
#define XSync (x11().XSync)
#define XTranslateCoordinates (x11().XTranslateCoordinates)
#define XUndefineCursor (x11().XUndefineCursor)
#define XUngrabPointer (x11().XUngrabPointer)
#define XUnmapWindow (x11().XUnmapWindow)
#define XUnsetICFocus (x11().XUnsetICFocus)
#define XWarpPointer (x11().XWarpPointer)
#define XcursorImageCreate (x11().XcursorImageCreate)
#define XcursorImageDestroy (x11().XcursorImageDestroy)
#define XcursorImageLoadCursor (x11().XcursorImageLoadCursor)
#define Xutf8LookupString (x11().Xutf8LookupString)

namespace {

constexpr std::size_t kClipboardLimit = std::size_t(64) << 20;
constexpr std::uint64_t kClipboardTimeoutMs = 2000;
constexpr std::uint32_t kFormatText = 1;
constexpr std::uint32_t kFormatUnicodeText = 13;

// X errors on our connections never end the host: a host may destroy its
// window, and ours inside it, at any moment, and Xlib's default handler
// would exit the process on the next call that names our window. One
// handler serves every connection of ours, counts their errors and hands
// those of other connections (the host's) to the handler it replaced.
std::mutex g_handler_mutex;
std::vector<Display*> g_displays;
XErrorHandler g_previous_handler = nullptr;
std::atomic<unsigned> g_error_count{0};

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

// Tells whether the calls made during its scope failed.
class error_trap {
 public:
  explicit error_trap(Display* display) : display_(display) {
    XSync(display_, False);
    start_ = g_error_count.load();
  }
  // Waits for the server's answers; true when none was an error.
  bool ok() {
    XSync(display_, False);
    return g_error_count.load() == start_;
  }

 private:
  Display* display_;
  unsigned start_ = 0;
};

std::uint32_t modifiers_of(unsigned int state) {
  std::uint32_t bits = 0;
  if (state & Button1Mask) bits |= modifier_left;
  if (state & Button2Mask) bits |= modifier_middle;
  if (state & Button3Mask) bits |= modifier_right;
  if (state & ControlMask) bits |= modifier_ctrl;
  if (state & Mod1Mask) bits |= modifier_alt;
  if (state & ShiftMask) bits |= modifier_shift;
  return bits;
}

// Key symbols to the virtual-key codes the controls know.
std::uint32_t virtual_key_of(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return std::uint32_t('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return std::uint32_t('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return std::uint32_t('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return std::uint32_t(0x70 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return std::uint32_t(0x60 + (sym - XK_KP_0));
  switch (sym) {
    case XK_BackSpace:
      return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return 0x09;
    case XK_Return:
    case XK_KP_Enter:
      return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R:
      return 0x10;
    case XK_Control_L:
    case XK_Control_R:
      return 0x11;
    case XK_Alt_L:
    case XK_Alt_R:
      return 0x12;
    case XK_Pause:
      return 0x13;
    case XK_Caps_Lock:
      return 0x14;
    case XK_Escape:
      return 0x1B;
    case XK_space:
      return 0x20;
    case XK_Page_Up:
    case XK_KP_Page_Up:
      return 0x21;
    case XK_Page_Down:
    case XK_KP_Page_Down:
      return 0x22;
    case XK_End:
    case XK_KP_End:
      return 0x23;
    case XK_Home:
    case XK_KP_Home:
      return 0x24;
    case XK_Left:
    case XK_KP_Left:
      return 0x25;
    case XK_Up:
    case XK_KP_Up:
      return 0x26;
    case XK_Right:
    case XK_KP_Right:
      return 0x27;
    case XK_Down:
    case XK_KP_Down:
      return 0x28;
    case XK_Insert:
    case XK_KP_Insert:
      return 0x2D;
    case XK_Delete:
    case XK_KP_Delete:
      return 0x2E;
    case XK_KP_Multiply:
      return 0x6A;
    case XK_KP_Add:
      return 0x6B;
    case XK_KP_Subtract:
      return 0x6D;
    case XK_KP_Decimal:
      return 0x6E;
    case XK_KP_Divide:
      return 0x6F;
    case XK_Num_Lock:
      return 0x90;
    case XK_Scroll_Lock:
      return 0x91;
    case XK_semicolon:
      return 0xBA;
    case XK_equal:
      return 0xBB;
    case XK_comma:
      return 0xBC;
    case XK_minus:
      return 0xBD;
    case XK_period:
      return 0xBE;
    case XK_slash:
      return 0xBF;
    case XK_grave:
      return 0xC0;
    case XK_bracketleft:
      return 0xDB;
    case XK_backslash:
      return 0xDC;
    case XK_bracketright:
      return 0xDD;
    case XK_apostrophe:
      return 0xDE;
    default:
      return 0;
  }
}

// The code points of UTF-8 text (malformed bytes are skipped).
// The local paths of a text/uri-list: "file:" URIs only (any host part
// dropped), percent escapes decoded; comments and other schemes skipped.
std::vector<std::string> paths_of_uri_list(const std::string& list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line.compare(0, 5, "file:") != 0) continue;
    std::string rest = line.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      const std::size_t slash = rest.find('/', 2);
      if (slash == std::string::npos) continue;
      rest = rest.substr(slash);
    }
    std::string path;
    bool bad = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] != '%') {
        path += rest[i];
        continue;
      }
      auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
      };
      const int high = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
      const int low = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
      // A broken escape or an encoded NUL makes no usable path.
      if (high < 0 || low < 0 || (high == 0 && low == 0)) {
        bad = true;
        break;
      }
      path += char(high * 16 + low);
      i += 2;
    }
    if (!bad && !path.empty() && path[0] == '/') paths.push_back(path);
  }
  return paths;
}

std::vector<std::uint32_t> code_points(const char* text, int length) {
  std::vector<std::uint32_t> points;
  for (int i = 0; i < length;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= length + (extra == 0 ? 1 : 0)) {
      ++i;
      continue;
    }
    std::uint32_t point = extra == 0 ? c : c & (0x3Fu >> extra);
    bool good = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) good = false;
      point = point << 6 | (n & 0x3Fu);
    }
    i += extra + 1;
    if (good) points.push_back(point);
  }
  return points;
}

class x11_backend final : public window_backend {
 public:
  explicit x11_backend(Display* display);
  ~x11_backend() override;

  const char* description() const noexcept override { return "X11 window-system"; }

  window_id create_window(const window_create_params& params) override;
  void destroy_window(window_id window) override;
  void set_foreign_parent(window_id window, std::uint64_t parent) override;
  void set_owner(window_id window, window_id owner) override;
  void set_title(window_id window, const std::string& title) override;
  void set_rect(window_id window, const window_box& rect) override;
  void set_size(window_id window, std::int32_t width, std::int32_t height) override;
  window_box get_rect(window_id window) override;
  void accept_files(window_id window, bool on) override;
  void set_size_limits(window_id window, window_point minimum, window_point maximum) override;
  void set_popup(window_id window, bool popup) override;
  void invert_frame(const window_box& box) override;
  std::string title_under_pointer() override;
  void show(window_id window) override;
  void hide(window_id window) override;
  bool is_visible(window_id window) override;
  void minimize(window_id window) override;
  bool is_minimized(window_id window) override;
  void restore(window_id window) override;
  void activate(window_id window) override;
  window_id foreground_window() override;
  void set_shape(window_id window, const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                 std::uint8_t threshold) override;
  void put_image(window_id window, const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                 const window_box& area) override;
  void invalidate(window_id window, const window_box& area) override;

  window_point pointer_position() override;
  void set_pointer_position(window_point screen) override;
  window_point client_origin(window_id window) override;
  void capture_pointer(window_id window) override;
  std::uint32_t modifier_state() override;
  cursor_id create_cursor(const std::uint32_t* argb, std::int32_t width, std::int32_t height, std::int32_t hot_x,
                          std::int32_t hot_y) override;
  void destroy_cursor(cursor_id cursor) override;
  void set_cursor(window_id window, cursor_id cursor) override;

  std::vector<monitor_info> monitors() override;

  std::uint32_t register_format(const std::string& name) override;
  clipboard_status clipboard_set(std::uint32_t format, const std::uint8_t* data, std::size_t size,
                                 std::string& why) override;
  clipboard_status clipboard_get(std::uint32_t format, std::vector<std::uint8_t>& data, std::string& why) override;

  std::uint64_t now_ms() const noexcept override {
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  int connection_descriptor() const noexcept override { return ConnectionNumber(display_); }
  void wait(std::int32_t timeout_ms) override;

 protected:
  void read_native_events() override;

 private:
  struct window_state {
    XIC input_context = nullptr;
    XImage* image = nullptr;  // shared-memory image of the window's size
    XShmSegmentInfo segment{};
    bool foreign = false;
    bool taskbar = false;
    bool popup = false;
    // Asked to take the focus before it could: it does once it is viewable.
    bool activate_when_viewable = false;
  };

  struct outgoing_transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom target = 0;
    std::size_t offset = 0;
  };

  bool is_ours(Window window) const { return windows_.count(window) != 0; }
  void translate(XEvent& event);
  bool viewable(Window window);
  void focus(Window window);
  // Whether a focus change is one the window's keyboard focus really takes.
  bool focus_changes(const XFocusChangeEvent& x);
  // The steps of translate; false: the event gives none of ours.
  void forget_destroyed(const XDestroyWindowEvent& destroyed, Window window);
  bool translate_button(const XButtonEvent& x, window_event& event);
  // Pushes the key event and the characters it typed.
  void push_key(XKeyEvent& x, window_event& event);
  // The files of a drop whose list arrived.
  bool translate_drop(const XSelectionEvent& x, window_event& event);
  bool handle_selection_event(XEvent& event);
  void answer_request(const XSelectionRequestEvent& request);
  void continue_transfer(const XPropertyEvent& event);
  Atom atom_of_format(std::uint32_t format) const;
  void release_image(window_state& state);
  bool ensure_image(Window window, window_state& state, int width, int height);
  // Waits for the next event of the connection until the deadline; false on
  // time-out.
  bool next_x_event(XEvent& event, std::uint64_t deadline);

  Display* display_;
  int screen_;
  Window root_;
  Window clipboard_owner_ = 0;
  XIM input_method_ = nullptr;
  bool shm_ = false;
  std::map<Window, window_state> windows_;
  std::map<cursor_id, Cursor> cursors_;
  cursor_id current_cursor_ = 0;
  std::atomic<std::uint32_t> modifiers_{0};
  std::thread::id gui_thread_;

  Atom wm_protocols_, wm_delete_, wm_state_, clipboard_, targets_, utf8_string_, incr_, workarea_;
  Atom transfer_property_, net_wm_name_, net_wm_type_, net_wm_type_utility_, net_wm_type_normal_,
      net_wm_type_popup_menu_, net_wm_state_, net_wm_state_above_, net_wm_state_skip_taskbar_, motif_hints_;
  Atom xdnd_aware_, xdnd_enter_, xdnd_position_, xdnd_status_, xdnd_leave_, xdnd_drop_, xdnd_finished_, xdnd_selection_,
      xdnd_action_copy_, uri_list_, xdnd_property_;
  // The drag in progress over one of our windows.
  Window drop_source_ = 0;
  Window drop_target_ = 0;
  long drop_version_ = 0;

  void handle_xdnd(const XClientMessageEvent& message);
  void finish_drop(Window target, bool accepted);

  // What we hold on the clipboard.
  bool owns_clipboard_ = false;
  Atom owned_target_ = 0;
  std::vector<std::uint8_t> owned_data_;
  std::vector<outgoing_transfer> transfers_;
  std::size_t chunk_size_ = 0;
};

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
  XSync(display_, False);
  unregister_display(display_);
  XCloseDisplay(display_);
}

// --- windows ----------------------------------------------------------------------

window_id x11_backend::create_window(const window_create_params& params) {
  const Window parent = params.foreign_parent ? Window(params.foreign_parent) : root_;
  const int width = std::max(1, params.rect.right - params.rect.left);
  const int height = std::max(1, params.rect.bottom - params.rect.top);
  XSetWindowAttributes attributes{};
  attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
  attributes.background_pixmap = None;  // the window draws all of itself
  attributes.bit_gravity = NorthWestGravity;
  // The images are made for the screen's default visual; a host window of
  // another visual must not lend us its own.
  attributes.colormap = DefaultColormap(display_, screen_);
  attributes.border_pixel = 0;
  error_trap trap(display_);
  const Window window =
      XCreateWindow(display_, parent, params.rect.left, params.rect.top, unsigned(width), unsigned(height), 0,
                    DefaultDepth(display_, screen_), InputOutput, DefaultVisual(display_, screen_),
                    CWEventMask | CWBackPixmap | CWBitGravity | CWColormap | CWBorderPixel, &attributes);
  if (!trap.ok() || window == 0) return 0;

  window_state state;
  state.foreign = params.foreign_parent != 0;
  state.taskbar = params.taskbar;
  if (!state.foreign) {
    Atom protocols[] = {wm_delete_};
    XSetWMProtocols(display_, window, protocols, 1);
    // The window draws its own caption and frame.
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(display_, window, motif_hints_, motif_hints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    Atom type = params.taskbar ? net_wm_type_normal_ : net_wm_type_utility_;
    XChangeProperty(display_, window, net_wm_type_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    Atom states[2] = {net_wm_state_above_, net_wm_state_skip_taskbar_};
    XChangeProperty(display_, window, net_wm_state_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), params.taskbar ? 1 : 2);
    XSizeHints size{};
    size.flags = PPosition | USPosition;
    size.x = params.rect.left;
    size.y = params.rect.top;
    XSetWMNormalHints(display_, window, &size);
  }
  if (input_method_) {
    state.input_context = XCreateIC(input_method_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                    window, XNFocusWindow, window, nullptr);
  }
  windows_.emplace(window, state);
  set_title(window, params.title);
  if (current_cursor_) set_cursor(window, current_cursor_);
  return window;
}

void x11_backend::destroy_window(window_id window) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) {
    drop_events_of(window);
    return;
  }
  release_image(found->second);
  if (found->second.input_context) XDestroyIC(found->second.input_context);
  windows_.erase(found);
  {
    // A host may have destroyed its window, and ours with it, already.
    error_trap trap(display_);
    XDestroyWindow(display_, Window(window));
    trap.ok();
  }
  drop_events_of(window);
}

void x11_backend::set_foreign_parent(window_id window, std::uint64_t parent) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) return;
  error_trap trap(display_);
  XReparentWindow(display_, Window(window), parent ? Window(parent) : root_, 0, 0);
  if (trap.ok()) found->second.foreign = parent != 0;
}

void x11_backend::set_owner(window_id window, window_id owner) {
  if (!is_ours(Window(window))) return;
  if (owner != 0 && is_ours(Window(owner)))
    XSetTransientForHint(display_, Window(window), Window(owner));
  else
    XDeleteProperty(display_, Window(window), XA_WM_TRANSIENT_FOR);
}

void x11_backend::set_title(window_id window, const std::string& title) {
  if (!is_ours(Window(window))) return;
  XStoreName(display_, Window(window), title.c_str());
  XChangeProperty(display_, Window(window), net_wm_name_, utf8_string_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
}

void x11_backend::set_rect(window_id window, const window_box& rect) {
  if (!is_ours(Window(window))) return;
  XMoveResizeWindow(display_, Window(window), rect.left, rect.top, unsigned(std::max(1, rect.right - rect.left)),
                    unsigned(std::max(1, rect.bottom - rect.top)));
}

void x11_backend::set_size(window_id window, std::int32_t width, std::int32_t height) {
  if (!is_ours(Window(window))) return;
  XResizeWindow(display_, Window(window), unsigned(std::max(1, width)), unsigned(std::max(1, height)));
}

window_box x11_backend::get_rect(window_id window) {
  if (!is_ours(Window(window))) return {};
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(display_, Window(window), &root, &x, &y, &width, &height, &border, &depth)) return {};
  XTranslateCoordinates(display_, Window(window), root_, 0, 0, &x, &y, &child);
  return {x, y, x + int(width), y + int(height)};
}

void x11_backend::show(window_id window) {
  if (is_ours(Window(window))) XMapRaised(display_, Window(window));
}

void x11_backend::hide(window_id window) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) return;
  found->second.activate_when_viewable = false;
  XUnmapWindow(display_, Window(window));
}

bool x11_backend::is_visible(window_id window) {
  if (!is_ours(Window(window))) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, Window(window), &attributes) && attributes.map_state == IsViewable;
}

void x11_backend::minimize(window_id window) {
  if (is_ours(Window(window))) XIconifyWindow(display_, Window(window), screen_);
}

bool x11_backend::is_minimized(window_id window) {
  if (!is_ours(Window(window))) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(display_, Window(window), wm_state_, 0, 2, False, wm_state_, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    iconic = format == 32 && count >= 1 && reinterpret_cast<long*>(data)[0] == IconicState;
  }
  if (data) XFree(data);
  return iconic;
}

void x11_backend::restore(window_id window) {
  if (is_ours(Window(window))) XMapRaised(display_, Window(window));
}

void x11_backend::activate(window_id window) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) return;
  XRaiseWindow(display_, Window(window));
  // A window manager maps a window some time after it was asked to: until
  // the window is viewable it cannot take the focus, so it takes it then.
  found->second.activate_when_viewable = !viewable(Window(window));
  if (!found->second.activate_when_viewable) focus(Window(window));
}

bool x11_backend::viewable(Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

void x11_backend::focus(Window window) {
  // Focus on a window that stopped being viewable is an error; that is
  // harmless.
  error_trap trap(display_);
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  trap.ok();
}

window_id x11_backend::foreground_window() {
  // A loop busy with queued work reads no events: a window the manager has
  // mapped meanwhile takes the focus it was asked to take here as well.
  for (auto& [window, state] : windows_) {
    if (state.activate_when_viewable && viewable(window)) {
      state.activate_when_viewable = false;
      focus(window);
    }
  }
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display_, &focused, &revert);
  return is_ours(focused) ? window_id(focused) : 0;
}

void x11_backend::set_size_limits(window_id window, window_point minimum, window_point maximum) {
  if (!is_ours(Window(window))) return;
  XSizeHints size{};
  long supplied = 0;
  XGetWMNormalHints(display_, Window(window), &size, &supplied);
  size.flags |= PMinSize | PMaxSize;
  size.min_width = std::max(1, minimum.x);
  size.min_height = std::max(1, minimum.y);
  // The maximum never falls below the minimum: the minimum wins.
  size.max_width = std::max(size.min_width, std::min(maximum.x, 32767));
  size.max_height = std::max(size.min_height, std::min(maximum.y, 32767));
  XSetWMNormalHints(display_, Window(window), &size);
}

void x11_backend::set_popup(window_id window, bool popup) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end() || found->second.foreign || found->second.popup == popup) return;
  found->second.popup = popup;
  // As toolkits make menus: override-redirect, so no manager holds it to
  // hints or takes its focus, and of the menu type for those that look.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = popup ? True : False;
  XChangeWindowAttributes(display_, Window(window), CWOverrideRedirect, &attributes);
  Atom type = popup ? net_wm_type_popup_menu_ : found->second.taskbar ? net_wm_type_normal_ : net_wm_type_utility_;
  XChangeProperty(display_, Window(window), net_wm_type_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
}

void x11_backend::accept_files(window_id window, bool on) {
  if (!is_ours(Window(window))) return;
  if (on) {
    const long version = 5;
    XChangeProperty(display_, Window(window), xdnd_aware_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
  } else {
    XDeleteProperty(display_, Window(window), xdnd_aware_);
  }
}

void x11_backend::finish_drop(Window target, bool accepted) {
  if (drop_source_ == 0) return;
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.window = drop_source_;
  reply.xclient.message_type = xdnd_finished_;
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = long(target);
  reply.xclient.data.l[1] = accepted ? 1 : 0;
  reply.xclient.data.l[2] = accepted ? long(xdnd_action_copy_) : 0;
  XSendEvent(display_, drop_source_, False, NoEventMask, &reply);
  XFlush(display_);
  drop_source_ = 0;
  drop_target_ = 0;
}

void x11_backend::handle_xdnd(const XClientMessageEvent& message) {
  const Window source = Window(message.data.l[0]);
  if (message.message_type == xdnd_enter_) {
    drop_source_ = source;
    drop_target_ = message.window;
    drop_version_ = (message.data.l[1] >> 24) & 0xFF;
  } else if (message.message_type == xdnd_position_) {
    if (source != drop_source_) return;
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.window = source;
    reply.xclient.message_type = xdnd_status_;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = long(message.window);
    reply.xclient.data.l[1] = 1;  // we take it; the control decides at the drop
    reply.xclient.data.l[4] = long(xdnd_action_copy_);
    XSendEvent(display_, source, False, NoEventMask, &reply);
    XFlush(display_);
  } else if (message.message_type == xdnd_leave_) {
    if (source == drop_source_) drop_source_ = drop_target_ = 0;
  } else if (message.message_type == xdnd_drop_) {
    if (source != drop_source_) return;
    const Time time = drop_version_ >= 1 ? Time(message.data.l[2]) : CurrentTime;
    XConvertSelection(display_, xdnd_selection_, uri_list_, xdnd_property_, message.window, time);
    XFlush(display_);
  }
}

void x11_backend::invert_frame(const window_box& box) {
  if (box.empty()) return;
  XGCValues values{};
  values.function = GXxor;
  values.foreground = 0xFFFFFFu;
  values.subwindow_mode = IncludeInferiors;
  GC gc = XCreateGC(display_, root_, GCFunction | GCForeground | GCSubwindowMode, &values);
  if (gc == nullptr) return;
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  XRectangle lines[4] = {{short(box.left), short(box.top), (unsigned short)width, 1},
                         {short(box.left), short(box.bottom - 1), (unsigned short)width, 1},
                         {short(box.left), short(box.top + 1), 1, (unsigned short)std::max(0, height - 2)},
                         {short(box.right - 1), short(box.top + 1), 1, (unsigned short)std::max(0, height - 2)}};
  // A frame one pixel high or wide must not invert its line twice.
  int count = 4;
  if (height == 1) count = 1;
  if (width == 1 && height > 1) {
    lines[1] = lines[2];
    count = 2;
  }
  XFillRectangles(display_, root_, gc, lines, count);
  XFreeGC(display_, gc);
  XFlush(display_);
}

std::string x11_backend::title_under_pointer() {
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(display_, root_, &root, &child, &rx, &ry, &wx, &wy, &mask) || child == 0) return {};
  // The frame of a window manager holds the client; look below it for a name.
  for (int depth = 0; depth < 4 && child != 0; ++depth) {
    char* name = nullptr;
    if (XFetchName(display_, child, &name) && name != nullptr) {
      std::string title(name);
      XFree(name);
      if (!title.empty()) return title;
    }
    Window next = 0;
    if (!XQueryPointer(display_, child, &root, &next, &rx, &ry, &wx, &wy, &mask)) break;
    child = next;
  }
  return {};
}

void x11_backend::set_shape(window_id window, const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                            std::uint8_t threshold) {
  if (!is_ours(Window(window))) return;
  if (mask == nullptr || width < 1 || height < 1) {
    XShapeCombineMask(display_, Window(window), ShapeBounding, 0, 0, None, ShapeSet);
    return;
  }
  const int stride = (width + 7) / 8;
  std::vector<char> bits(std::size_t(stride) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (mask[std::size_t(y) * std::size_t(width) + std::size_t(x)] >= threshold)
        bits[std::size_t(y) * std::size_t(stride) + std::size_t(x / 8)] |= char(1 << (x % 8));
  Pixmap pixmap = XCreateBitmapFromData(display_, Window(window), bits.data(), unsigned(width), unsigned(height));
  XShapeCombineMask(display_, Window(window), ShapeBounding, 0, 0, pixmap, ShapeSet);
  XFreePixmap(display_, pixmap);
}

void x11_backend::release_image(window_state& state) {
  if (!state.image) return;
  if (state.segment.shmaddr) {
    XShmDetach(display_, &state.segment);
    XSync(display_, False);
    shmdt(state.segment.shmaddr);
    state.segment = XShmSegmentInfo{};
    state.image->data = nullptr;
  }
  XDestroyImage(state.image);
  state.image = nullptr;
}

bool x11_backend::ensure_image(Window, window_state& state, int width, int height) {
  if (state.image && state.image->width == width && state.image->height == height) return true;
  release_image(state);
  if (!shm_) return false;
  Visual* visual = DefaultVisual(display_, screen_);
  const int depth = DefaultDepth(display_, screen_);
  XImage* image = XShmCreateImage(display_, visual, unsigned(depth), ZPixmap, nullptr, &state.segment, unsigned(width),
                                  unsigned(height));
  if (!image) return false;
  if (image->bits_per_pixel != 32) {
    XDestroyImage(image);
    return false;
  }
  state.segment.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600);
  if (state.segment.shmid < 0) {
    XDestroyImage(image);
    state.segment = XShmSegmentInfo{};
    return false;
  }
  state.segment.shmaddr = image->data = static_cast<char*>(shmat(state.segment.shmid, nullptr, 0));
  state.segment.readOnly = False;
  bool attached = false;
  if (state.segment.shmaddr != reinterpret_cast<char*>(-1)) {
    error_trap trap(display_);
    XShmAttach(display_, &state.segment);
    attached = trap.ok();
  }
  // Marked for removal now: it goes when both sides have detached.
  shmctl(state.segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (state.segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(state.segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    state.segment = XShmSegmentInfo{};
    shm_ = false;  // a remote server: plain uploads from now on
    return false;
  }
  state.image = image;
  return true;
}

void x11_backend::put_image(window_id window, const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                            const window_box& area) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end() || pixels == nullptr || width < 1 || height < 1) return;
  const int left = std::max(0, area.left), top = std::max(0, area.top);
  const int right = std::min(area.right, width), bottom = std::min(area.bottom, height);
  if (right <= left || bottom <= top) return;
  GC gc = DefaultGC(display_, screen_);
  if (ensure_image(Window(window), found->second, width, height)) {
    XImage* image = found->second.image;
    for (int y = top; y < bottom; ++y)
      std::memcpy(image->data + std::size_t(y) * std::size_t(image->bytes_per_line) + std::size_t(left) * 4,
                  pixels + std::size_t(y) * std::size_t(width) + std::size_t(left), std::size_t(right - left) * 4);
    XShmPutImage(display_, Window(window), gc, image, left, top, left, top, unsigned(right - left),
                 unsigned(bottom - top), False);
    // The segment is written again only after the server has read it.
    XSync(display_, False);
    return;
  }
  // Without shared memory: the area alone, through the connection.
  const int w = right - left, h = bottom - top;
  std::vector<std::uint32_t> block(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(&block[std::size_t(y) * std::size_t(w)], pixels + std::size_t(y + top) * std::size_t(width) + left,
                std::size_t(w) * 4);
  XImage* image = XCreateImage(display_, DefaultVisual(display_, screen_), unsigned(DefaultDepth(display_, screen_)),
                               ZPixmap, 0, reinterpret_cast<char*>(block.data()), unsigned(w), unsigned(h), 32, w * 4);
  if (!image) return;
  XPutImage(display_, Window(window), gc, image, 0, 0, left, top, unsigned(w), unsigned(h));
  image->data = nullptr;  // the block is ours
  XDestroyImage(image);
  XFlush(display_);
}

void x11_backend::invalidate(window_id window, const window_box& area) {
  if (!is_ours(Window(window)) || area.empty()) return;
  window_event event;
  event.kind = event_kind::paint;
  event.window = window;
  event.area = area;
  event.time_ms = now_ms();
  push_native(event);
}

// --- pointer and cursors ------------------------------------------------------------

window_point x11_backend::pointer_position() {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

void x11_backend::set_pointer_position(window_point screen) {
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, screen.x, screen.y);
  XFlush(display_);
}

window_point x11_backend::client_origin(window_id window) {
  if (!is_ours(Window(window))) return {};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, Window(window), root_, 0, 0, &x, &y, &child);
  return {x, y};
}

void x11_backend::capture_pointer(window_id window) {
  if (window == 0 || !is_ours(Window(window))) {
    XUngrabPointer(display_, CurrentTime);
  } else {
    XGrabPointer(display_, Window(window), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  }
  XFlush(display_);
}

std::uint32_t x11_backend::modifier_state() {
  // Other threads get what the last event or query saw.
  if (std::this_thread::get_id() == gui_thread_) {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask))
      modifiers_.store(modifiers_of(mask), std::memory_order_relaxed);
  }
  return modifiers_.load(std::memory_order_relaxed);
}

cursor_id x11_backend::create_cursor(const std::uint32_t* argb, std::int32_t width, std::int32_t height,
                                     std::int32_t hot_x, std::int32_t hot_y) {
  if (argb == nullptr || width < 1 || height < 1) return 0;
  XcursorImage* image = XcursorImageCreate(width, height);
  if (!image) return 0;
  image->xhot = unsigned(std::clamp(hot_x, 0, width - 1));
  image->yhot = unsigned(std::clamp(hot_y, 0, height - 1));
  for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
    // Xcursor wants premultiplied pixels.
    const std::uint32_t p = argb[i];
    const std::uint32_t a = p >> 24;
    const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
    image->pixels[i] = a << 24 | r << 16 | g << 8 | b;
  }
  const Cursor cursor = XcursorImageLoadCursor(display_, image);
  XcursorImageDestroy(image);
  if (!cursor) return 0;
  cursors_.emplace(cursor_id(cursor), cursor);
  return cursor_id(cursor);
}

void x11_backend::destroy_cursor(cursor_id cursor) {
  auto found = cursors_.find(cursor);
  if (found == cursors_.end()) return;
  if (current_cursor_ == cursor) {
    for (auto& [window, state] : windows_) XUndefineCursor(display_, window);
    current_cursor_ = 0;
  }
  XFreeCursor(display_, found->second);
  cursors_.erase(found);
}

void x11_backend::set_cursor(window_id window, cursor_id cursor) {
  auto found = cursors_.find(cursor);
  if (found == cursors_.end()) return;
  current_cursor_ = cursor;
  for (auto& [id, state] : windows_)
    if (window == 0 || window_id(id) == window) XDefineCursor(display_, id, found->second);
  XFlush(display_);
}

// --- monitors ----------------------------------------------------------------------

std::vector<monitor_info> x11_backend::monitors() {
  std::vector<monitor_info> list;
  int count = 0;
  int event_base = 0, error_base = 0;
  if (XRRQueryExtension(display_, &event_base, &error_base)) {
    if (XRRMonitorInfo* infos = XRRGetMonitors(display_, root_, True, &count)) {
      for (int i = 0; i < count; ++i) {
        monitor_info m;
        m.bounds = {infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height};
        m.primary = infos[i].primary != 0;
        list.push_back(m);
      }
      XRRFreeMonitors(infos);
    }
  }
  if (list.empty()) {
    monitor_info m;
    m.bounds = {0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
    m.primary = true;
    list.push_back(m);
  }
  // The desktop's work area (without panels), cut to each monitor.
  window_box work{};
  bool have_work = false;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, root_, workarea_, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && items >= 4) {
    const long* v = reinterpret_cast<const long*>(data);
    work = {int(v[0]), int(v[1]), int(v[0] + v[2]), int(v[1] + v[3])};
    have_work = !work.empty();
  }
  if (data) XFree(data);
  for (monitor_info& m : list) {
    m.work_area = m.bounds;
    if (!have_work) continue;
    window_box cut{std::max(m.bounds.left, work.left), std::max(m.bounds.top, work.top),
                   std::min(m.bounds.right, work.right), std::min(m.bounds.bottom, work.bottom)};
    if (!cut.empty()) m.work_area = cut;
  }
  return list;
}

// --- clipboard -----------------------------------------------------------------------

std::uint32_t x11_backend::register_format(const std::string& name) {
  if (name.empty()) return 0;
  return std::uint32_t(XInternAtom(display_, name.c_str(), False));
}

Atom x11_backend::atom_of_format(std::uint32_t format) const {
  if (format == kFormatText) return XA_STRING;
  if (format == kFormatUnicodeText) return utf8_string_;
  return Atom(format);
}

clipboard_status x11_backend::clipboard_set(std::uint32_t format, const std::uint8_t* data, std::size_t size,
                                            std::string& why) {
  owned_target_ = atom_of_format(format);
  owned_data_.assign(data, data + size);
  transfers_.clear();
  XSetSelectionOwner(display_, clipboard_, clipboard_owner_, CurrentTime);
  owns_clipboard_ = XGetSelectionOwner(display_, clipboard_) == clipboard_owner_;
  if (!owns_clipboard_) {
    owned_data_.clear();
    why = "Another program kept the clipboard.";
    return clipboard_status::failed;
  }
  return clipboard_status::ok;
}

void x11_backend::answer_request(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display_;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // Old clients name no property: the target is the property then.
  const Atom property = request.property != None ? request.property : request.target;
  error_trap trap(display_);
  if (owns_clipboard_ && request.selection == clipboard_) {
    if (request.target == targets_) {
      Atom list[2] = {targets_, owned_target_};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list), 2);
      reply.property = property;
    } else if (request.target == owned_target_) {
      if (owned_data_.size() > chunk_size_) {
        // Too large for one request: announce the size, then hand it over
        // piece by piece as the requestor deletes the property.
        long size = long(owned_data_.size());
        XSelectInput(display_, request.requestor, PropertyChangeMask);
        XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        transfers_.push_back({request.requestor, property, request.target, 0});
      } else {
        XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace, owned_data_.data(),
                        int(owned_data_.size()));
      }
      reply.property = property;
    }
  }
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  trap.ok();
}

void x11_backend::continue_transfer(const XPropertyEvent& event) {
  if (event.state != PropertyDelete) return;
  for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
    if (it->requestor != event.window || it->property != event.atom) continue;
    const std::size_t left = owned_data_.size() > it->offset ? owned_data_.size() - it->offset : 0;
    const std::size_t piece = std::min(left, chunk_size_);
    error_trap trap(display_);
    XChangeProperty(display_, it->requestor, it->property, it->target, 8, PropModeReplace,
                    owned_data_.data() + it->offset, int(piece));
    trap.ok();
    it->offset += piece;
    // The empty piece that ends the transfer has been sent.
    if (piece == 0) transfers_.erase(it);
    return;
  }
}

bool x11_backend::handle_selection_event(XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      answer_request(event.xselectionrequest);
      return true;
    case SelectionClear:
      if (event.xselectionclear.selection == clipboard_) {
        owns_clipboard_ = false;
        owned_data_.clear();
        transfers_.clear();
      }
      return true;
    case PropertyNotify:
      continue_transfer(event.xproperty);
      return true;
    default:
      return false;
  }
}

bool x11_backend::next_x_event(XEvent& event, std::uint64_t deadline) {
  for (;;) {
    if (XPending(display_) > 0) {
      XNextEvent(display_, &event);
      return true;
    }
    const std::uint64_t now = now_ms();
    if (now >= deadline) return false;
    pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
    if (::poll(&fd, 1, int(deadline - now)) < 0 && errno != EINTR) return false;
  }
}

clipboard_status x11_backend::clipboard_get(std::uint32_t format, std::vector<std::uint8_t>& data, std::string& why) {
  const Atom target = atom_of_format(format);
  const Window owner = XGetSelectionOwner(display_, clipboard_);
  if (owner == None) {
    why = "The clipboard is empty.";
    return clipboard_status::no_data;
  }
  if (owner == clipboard_owner_ && owns_clipboard_) {
    // Our own selection: no round trip through the server.
    if (target != owned_target_) {
      why = "The clipboard holds no data of the format.";
      return clipboard_status::no_data;
    }
    data = owned_data_;
    return clipboard_status::ok;
  }
  XDeleteProperty(display_, clipboard_owner_, transfer_property_);
  XConvertSelection(display_, clipboard_, target, transfer_property_, clipboard_owner_, CurrentTime);
  XFlush(display_);
  const std::uint64_t deadline = now_ms() + kClipboardTimeoutMs;
  bool incremental = false;
  std::vector<std::uint8_t> collected;
  bool too_large = false;
  // One property's value, deleted as it is read (which asks an incremental
  // sender for the next piece).
  auto read_property = [&](bool& empty) -> bool {
    Atom type = 0;
    int form = 0;
    unsigned long items = 0, after = 0;
    unsigned char* bytes = nullptr;
    empty = true;
    const long room = long((kClipboardLimit - std::min(kClipboardLimit, collected.size())) / 4 + 1);
    if (XGetWindowProperty(display_, clipboard_owner_, transfer_property_, 0, room, True, AnyPropertyType, &type, &form,
                           &items, &after, &bytes) != Success) {
      return false;
    }
    if (type == incr_ && !incremental) {
      incremental = true;
      empty = false;
    } else {
      const std::size_t unit = form == 16 ? sizeof(short) : form == 32 ? sizeof(long) : 1;
      const std::size_t count = std::size_t(items) * unit;
      empty = count == 0;
      if (after > 0 || collected.size() + count > kClipboardLimit) {
        too_large = true;
      } else if (bytes != nullptr) {
        collected.insert(collected.end(), bytes, bytes + count);
      }
    }
    if (bytes) XFree(bytes);
    return true;
  };

  XEvent event;
  for (;;) {
    if (!next_x_event(event, deadline)) {
      why = "The program that holds the clipboard did not answer within 2 s.";
      return clipboard_status::failed;
    }
    if (event.type == SelectionNotify && event.xselection.requestor == clipboard_owner_ && !incremental) {
      if (event.xselection.property == None) {
        why = "The clipboard holds no data of the format.";
        return clipboard_status::no_data;
      }
      bool empty = false;
      if (!read_property(empty)) {
        why = "The clipboard data could not be read.";
        return clipboard_status::failed;
      }
      if (!incremental || too_large) break;
      continue;
    }
    if (event.type == PropertyNotify && event.xproperty.window == clipboard_owner_ &&
        event.xproperty.atom == transfer_property_) {
      if (!incremental || event.xproperty.state != PropertyNewValue) continue;
      bool empty = false;
      if (!read_property(empty)) {
        why = "The clipboard data could not be read.";
        return clipboard_status::failed;
      }
      if (too_large || empty) break;
      continue;
    }
    if (handle_selection_event(event)) continue;
    // Everything else keeps its place for the next pump.
    if (!XFilterEvent(&event, None)) translate(event);
  }
  if (too_large) {
    why = "The clipboard data is larger than 64 MiB.";
    return clipboard_status::failed;
  }
  data = std::move(collected);
  return clipboard_status::ok;
}

// --- events ------------------------------------------------------------------------------

void x11_backend::wait(std::int32_t timeout_ms) {
  if (XPending(display_) > 0) return;
  window_backend::wait(timeout_ms);
}

void x11_backend::read_native_events() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (XFilterEvent(&event, None)) continue;
    if (handle_selection_event(event)) continue;
    translate(event);
  }
}

void x11_backend::translate(XEvent& x) {
  window_event event;
  event.time_ms = now_ms();
  event.window = window_id(x.xany.window);
  if (!is_ours(x.xany.window)) return;
  if (x.type == MapNotify || x.type == Expose) {
    window_state& state = windows_[x.xany.window];
    if (state.activate_when_viewable && viewable(x.xany.window)) {
      state.activate_when_viewable = false;
      focus(x.xany.window);
    }
  }
  switch (x.type) {
    case DestroyNotify:
      forget_destroyed(x.xdestroywindow, x.xany.window);
      return;
    case Expose:
      event.kind = event_kind::paint;
      event.area = {x.xexpose.x, x.xexpose.y, x.xexpose.x + x.xexpose.width, x.xexpose.y + x.xexpose.height};
      break;
    case ConfigureNotify: {
      event.kind = event_kind::configure;
      int sx = 0, sy = 0;
      Window child = 0;
      XTranslateCoordinates(display_, x.xconfigure.window, root_, 0, 0, &sx, &sy, &child);
      event.area = {sx, sy, sx + x.xconfigure.width, sy + x.xconfigure.height};
      break;
    }
    case ButtonPress:
    case ButtonRelease:
      if (!translate_button(x.xbutton, event)) return;
      break;
    case MotionNotify:
      event.kind = event_kind::motion;
      event.position = {x.xmotion.x, x.xmotion.y};
      event.screen = {x.xmotion.x_root, x.xmotion.y_root};
      event.modifiers = modifiers_of(x.xmotion.state);
      modifiers_.store(event.modifiers, std::memory_order_relaxed);
      break;
    case EnterNotify:
    case LeaveNotify:
      if (x.xcrossing.mode != NotifyNormal) return;
      event.kind = x.type == EnterNotify ? event_kind::enter : event_kind::leave;
      event.position = {x.xcrossing.x, x.xcrossing.y};
      event.screen = {x.xcrossing.x_root, x.xcrossing.y_root};
      event.modifiers = modifiers_of(x.xcrossing.state);
      break;
    case KeyPress:
    case KeyRelease:
      push_key(x.xkey, event);
      return;
    case FocusIn:
    case FocusOut:
      if (!focus_changes(x.xfocus)) return;
      event.kind = x.type == FocusIn ? event_kind::focus_in : event_kind::focus_out;
      if (XIC context = windows_[x.xfocus.window].input_context)
        x.type == FocusIn ? XSetICFocus(context) : XUnsetICFocus(context);
      break;
    case SelectionNotify:
      if (!translate_drop(x.xselection, event)) return;
      break;
    case ClientMessage:
      if (x.xclient.message_type == xdnd_enter_ || x.xclient.message_type == xdnd_position_ ||
          x.xclient.message_type == xdnd_leave_ || x.xclient.message_type == xdnd_drop_) {
        handle_xdnd(x.xclient);
        return;
      }
      if (x.xclient.message_type != wm_protocols_ || Atom(x.xclient.data.l[0]) != wm_delete_) return;
      event.kind = event_kind::close_request;
      break;
    default:
      return;
  }
  push_native(event);
}

bool x11_backend::focus_changes(const XFocusChangeEvent& x) {
  if (x.mode == NotifyGrab || x.mode == NotifyUngrab) return false;
  // With the focus following the pointer (no window manager) windows under
  // it get pseudo focus changes; only real ones move the keyboard focus.
  if (x.detail == NotifyPointer) return false;
  if (x.type == FocusIn) return true;
  // A window manager takes the focus for a moment as it maps and frames a
  // window, and gives it back: a window that has it again, or whose frame
  // has it, lost nothing. Deactivated is a window whose focus went to
  // another window (another program's, the desktop's, one of ours).
  Window now = 0;
  int revert = 0;
  XGetInputFocus(display_, &now, &revert);
  if (now == x.window || x.detail == NotifyInferior) return false;
  // (A host's window around an embedded one is no frame: it took the focus.)
  if (x.detail == NotifyAncestor && !windows_[x.window].foreign && now != root_ && now != None && now != PointerRoot)
    return false;
  return true;
}

void x11_backend::forget_destroyed(const XDestroyWindowEvent& destroyed, Window window) {
  // Destroyed with a host's window: every later call on it is ignored.
  if (destroyed.window != window) return;
  window_state& state = windows_[destroyed.window];
  release_image(state);
  if (state.input_context) XDestroyIC(state.input_context);
  windows_.erase(destroyed.window);
}

bool x11_backend::translate_button(const XButtonEvent& x, window_event& event) {
  const unsigned button = x.button;
  event.position = {x.x, x.y};
  event.screen = {x.x_root, x.y_root};
  event.modifiers = modifiers_of(x.state);
  modifiers_.store(event.modifiers, std::memory_order_relaxed);
  if (button == 4 || button == 5) {
    if (x.type == ButtonRelease) return false;
    event.kind = event_kind::wheel;
    event.wheel_delta = button == 4 ? 120 : -120;
  } else if (button >= 1 && button <= 3) {
    event.kind = x.type == ButtonPress ? event_kind::button_down : event_kind::button_up;
    event.button = button;
  } else {
    return false;
  }
  return true;
}

void x11_backend::push_key(XKeyEvent& x, window_event& event) {
  event.modifiers = modifiers_of(x.state);
  modifiers_.store(event.modifiers, std::memory_order_relaxed);
  event.position = {x.x, x.y};
  char text[64];
  KeySym sym = NoSymbol;
  int length = 0;
  XIC context = windows_[x.window].input_context;
  if (x.type == KeyPress && context) {
    Status status = 0;
    length = Xutf8LookupString(context, &x, text, sizeof text - 1, &sym, &status);
    if (status == XBufferOverflow || status == XLookupNone) length = 0;
    if (status == XLookupChars) sym = NoSymbol;
  } else {
    length = XLookupString(&x, text, sizeof text - 1, &sym, nullptr);
    // Without an input method the text is Latin-1.
    if (length == 1 && static_cast<unsigned char>(text[0]) >= 0x80) {
      const unsigned char c = static_cast<unsigned char>(text[0]);
      text[0] = char(0xC0 | (c >> 6));
      text[1] = char(0x80 | (c & 0x3F));
      length = 2;
    }
  }
  event.kind = x.type == KeyPress ? event_kind::key_down : event_kind::key_up;
  event.key = virtual_key_of(sym);
  const std::vector<std::uint32_t> points = code_points(text, std::max(0, length));
  event.character = x.type == KeyPress && !points.empty() ? points.front() : 0;
  push_native(event);
  // Further characters an input method committed at once.
  for (std::size_t i = 1; i < points.size() && x.type == KeyPress; ++i) {
    window_event more = event;
    more.key = 0;
    more.character = points[i];
    push_native(more);
  }
}

bool x11_backend::translate_drop(const XSelectionEvent& x, window_event& event) {
  if (x.property != xdnd_property_ || Window(x.requestor) != drop_target_) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string list;
  // At most 1 MiB of names.
  if (XGetWindowProperty(display_, drop_target_, xdnd_property_, 0, 1 << 18, True, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 8)
    list.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  event.window = window_id(drop_target_);
  event.files = paths_of_uri_list(list);
  finish_drop(drop_target_, !event.files.empty());
  if (event.files.empty()) return false;
  event.kind = event_kind::files_dropped;
  return true;
}

}  // namespace

std::unique_ptr<window_backend> open_x11_backend(std::string& why) {
  const char* name = std::getenv("DISPLAY");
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
  return std::make_unique<x11_backend>(display);
}

}  // namespace vellisant::platform
