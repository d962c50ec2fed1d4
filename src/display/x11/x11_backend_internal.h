#pragma once
// What the pieces of the X11 window backend share: the macros that route
// each Xlib call through the table of x11_api.h, the error trap and the
// backend class. Its members are defined in x11_backend.cpp (set-up),
// x11_windows.cpp, x11_pointer.cpp, x11_clipboard.cpp and x11_events.cpp.

#include "display/window/window_backend.h"
#include "display/x11/x11_api.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#define XChangeProperty (x11().XChangeProperty)
#define XChangeWindowAttributes (x11().XChangeWindowAttributes)
#define XClearWindow (x11().XClearWindow)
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
#define XQueryTree (x11().XQueryTree)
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
#define XSetWindowBackground (x11().XSetWindowBackground)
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

namespace vellisant::platform::x11_detail {

// Counts the X errors of our connections (x11_backend.cpp).
extern std::atomic<unsigned> g_error_count;
// A connection of ours, from opening to closing: its errors are counted,
// never fatal.
void register_display(Display* display);
void unregister_display(Display* display);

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

// The pointer buttons and modifier keys of an X state mask as ours.
std::uint32_t modifiers_of(unsigned int state);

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
    bool hosted = false;  // waits in parking_ while no host's window holds it
    // The host's window it was put into (0: none) and the colour that
    // window was given to show where it is larger than this one.
    Window host = 0;
    std::uint32_t host_background = 0;
    bool host_painted = false;
    // The window it was last put into, and whether another program put it
    // on the root since (until it is back there).
    Window parent = 0;
    bool cast_out = false;
    // Shown (show, restore) and not hidden since.
    bool shown = false;
    bool taskbar = false;
    bool popup = false;
    // Asked to take the focus before it could: it does once it is viewable.
    bool activate_when_viewable = false;
    // Its last focus change delivered was a gain.
    bool focused = false;
    // A move asked for that the window manager has not answered yet (no
    // configure report since the request): the window is where it was
    // until then, and is told to be here.
    bool move_asked = false;
    int asked_x = 0, asked_y = 0;
    unsigned long asked_serial = 0;
  };

  struct outgoing_transfer {
    Window requestor = 0;
    Atom property = 0;
    Atom target = 0;
    std::size_t offset = 0;
  };

  bool is_ours(Window window) const { return windows_.count(window) != 0; }
  // The parent of hosted windows outside a host's window, made on first use.
  Window parking();
  // False: the event gives no window event.
  bool translate(XEvent& event);
  bool viewable(Window window);
  void focus(Window window);
  // Whether a focus change is one the window's keyboard focus really takes.
  bool focus_changes(const XFocusChangeEvent& x);
  // The steps of translate; false: the event gives none of ours.
  void forget_destroyed(const XDestroyWindowEvent& destroyed, Window window);
  // A hosted window that another program's toolkit put on the root (as
  // toolkits do with a foreign window in a window they destroy), and that
  // a window manager may have framed since, goes back where it was put,
  // shown again when it was.
  void keep_hosted_window(const XReparentEvent& x);
  bool translate_button(const XButtonEvent& x, window_event& event);
  // Pushes the key event and the characters it typed.
  void push_key(XKeyEvent& x, window_event& event);
  // The files of a drop whose list arrived.
  bool translate_drop(const XSelectionEvent& x, window_event& event);
  bool handle_selection_event(XEvent& event);
  void answer_request(const XSelectionRequestEvent& request);
  void continue_transfer(const XPropertyEvent& event);
  Atom atom_of_format(std::uint32_t format) const;
  // A host's window larger than the window shows the colour of the
  // window's bottom-left pixel around it, not its own (a host's socket may
  // be larger than the size it was told, and grows again at each of the
  // window's own resizes).
  void paint_host_background(window_state& state, std::uint32_t pixel);
  void release_image(window_state& state);
  bool ensure_image(Window window, window_state& state, int width, int height);
  // Waits for the next event of the connection until the deadline; false on
  // time-out.
  bool next_x_event(XEvent& event, std::uint64_t deadline);

  Display* display_;
  int screen_;
  Window root_;
  Window clipboard_owner_ = 0;
  Window parking_ = 0;
  XIM input_method_ = nullptr;
  bool shm_ = false;
  std::map<Window, window_state> windows_;
  std::map<cursor_id, Cursor> cursors_;
  cursor_id current_cursor_ = 0;
  std::atomic<std::uint32_t> modifiers_{0};
  std::thread::id gui_thread_;

  Atom wm_protocols_, wm_delete_, wm_state_, clipboard_, targets_, utf8_string_, incr_, workarea_;
  Atom transfer_property_, net_wm_name_, net_wm_type_, net_wm_type_utility_, net_wm_type_normal_,
      net_wm_type_popup_menu_, net_wm_state_, net_wm_state_above_, net_wm_state_skip_taskbar_, motif_hints_,
      net_wm_user_time_;
  // The server time of the user's last key or button press in one of our
  // windows (0: none yet).
  Time last_user_time_ = 0;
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

}  // namespace vellisant::platform::x11_detail
