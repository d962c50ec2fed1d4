// The X11 backend's events: X events to the window events the controls know.

#include "display/x11/x11_backend_internal.h"

#include <algorithm>

namespace vellisant::platform::x11_detail {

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

namespace {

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

// The code points of UTF-8 text (malformed bytes are skipped).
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

}  // namespace

void x11_backend::wait(std::int32_t timeout_ms) {
  if (XPending(display_) > 0) return;
  window_backend::wait(timeout_ms);
}

void x11_backend::read_native_events() {
  // One window event at a time: what translate checks against the server
  // (who has the focus) still holds when the event is dispatched, not only
  // before the events read with it were handled and moved the focus.
  bool queued = false;
  while (!queued && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (XFilterEvent(&event, None)) continue;
    if (handle_selection_event(event)) continue;
    queued = translate(event);
  }
}

bool x11_backend::translate(XEvent& x) {
  window_event event;
  event.time_ms = now_ms();
  event.window = window_id(x.xany.window);
  if (!is_ours(x.xany.window)) return false;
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
      return false;
    case ReparentNotify:
      keep_hosted_window(x.xreparent);
      return false;
    case Expose:
      event.kind = event_kind::paint;
      event.area = {x.xexpose.x, x.xexpose.y, x.xexpose.x + x.xexpose.width, x.xexpose.y + x.xexpose.height};
      break;
    case ConfigureNotify: {
      // A report made after the last move asked for answers it.
      if (auto found = windows_.find(x.xconfigure.window);
          found != windows_.end() && found->second.move_asked && x.xconfigure.serial >= found->second.asked_serial)
        found->second.move_asked = false;
      event.kind = event_kind::configure;
      int sx = 0, sy = 0;
      Window child = 0;
      XTranslateCoordinates(display_, x.xconfigure.window, root_, 0, 0, &sx, &sy, &child);
      event.area = {sx, sy, sx + x.xconfigure.width, sy + x.xconfigure.height};
      break;
    }
    case ButtonPress:
    case ButtonRelease:
      if (x.type == ButtonPress) last_user_time_ = x.xbutton.time;
      if (!translate_button(x.xbutton, event)) return false;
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
      if (x.xcrossing.mode != NotifyNormal) return false;
      event.kind = x.type == EnterNotify ? event_kind::enter : event_kind::leave;
      event.position = {x.xcrossing.x, x.xcrossing.y};
      event.screen = {x.xcrossing.x_root, x.xcrossing.y_root};
      event.modifiers = modifiers_of(x.xcrossing.state);
      break;
    case KeyPress:
    case KeyRelease:
      if (x.type == KeyPress) last_user_time_ = x.xkey.time;
      push_key(x.xkey, event);
      return true;
    case FocusIn:
    case FocusOut:
      if (!focus_changes(x.xfocus)) return false;
      event.kind = x.type == FocusIn ? event_kind::focus_in : event_kind::focus_out;
      if (XIC context = windows_[x.xfocus.window].input_context)
        x.type == FocusIn ? XSetICFocus(context) : XUnsetICFocus(context);
      break;
    case SelectionNotify:
      if (!translate_drop(x.xselection, event)) return false;
      break;
    case ClientMessage:
      if (x.xclient.message_type == xdnd_enter_ || x.xclient.message_type == xdnd_position_ ||
          x.xclient.message_type == xdnd_leave_ || x.xclient.message_type == xdnd_drop_) {
        handle_xdnd(x.xclient);
        return false;
      }
      if (x.xclient.message_type != wm_protocols_ || Atom(x.xclient.data.l[0]) != wm_delete_) return false;
      // Only its host closes a window made for a host's window, through the
      // plug-in's interface; a toolkit sends this as it destroys a window
      // it once held.
      if (windows_[x.xany.window].hosted) return false;
      event.kind = event_kind::close_request;
      break;
    default:
      return false;
  }
  push_native(event);
  return true;
}

bool x11_backend::focus_changes(const XFocusChangeEvent& x) {
  if (x.mode == NotifyGrab || x.mode == NotifyUngrab) return false;
  // With the focus following the pointer (no window manager) windows under
  // it get pseudo focus changes; only real ones move the keyboard focus.
  if (x.detail == NotifyPointer) return false;
  window_state& state = windows_[x.window];
  Window now = 0;
  int revert = 0;
  XGetInputFocus(display_, &now, &revert);
  if (x.type == FocusIn) {
    // A focus that has moved on since is no longer this window's: taken up
    // late, it would make the window take the focus back from where it went
    // (as our own window proc activates a window that gains the focus).
    if (now != x.window && x.detail != NotifyVirtual && x.detail != NotifyNonlinearVirtual) return false;
    state.focused = true;
    return true;
  }
  // Only a window that was told it has the focus can lose it.
  if (!state.focused) return false;
  // A window manager takes the focus for a moment as it maps and frames a
  // window, and gives it back: a window that has it again, or whose frame
  // has it, lost nothing. Deactivated is a window whose focus went to
  // another window (another program's, the desktop's, one of ours).
  if (now == x.window || x.detail == NotifyInferior) return false;
  // (A host's window around an embedded one is no frame: it took the focus.)
  if (x.detail == NotifyAncestor && !state.foreign && now != root_ && now != None && now != PointerRoot) return false;
  state.focused = false;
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

void x11_backend::keep_hosted_window(const XReparentEvent& x) {
  auto found = windows_.find(x.window);
  if (found == windows_.end() || !found->second.hosted) return;
  window_state& state = found->second;
  if (x.parent == root_) state.cast_out = true;
  if (!state.cast_out || state.parent == 0) return;
  error_trap trap(display_);
  // Where it is now: a later move of ours has its own notification coming.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  const bool queried = XQueryTree(display_, x.window, &root, &parent, &children, &count) != 0;
  if (children) XFree(children);
  if (queried && parent == state.parent) {
    state.cast_out = false;
  } else if (queried) {
    XReparentWindow(display_, x.window, state.parent, 0, 0);
    if (state.shown) XMapRaised(display_, x.window);
  }
  trap.ok();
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

}  // namespace vellisant::platform::x11_detail
