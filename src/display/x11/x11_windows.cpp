// The X11 backend's windows: creation, placement, state, shapes, drops and
// image uploads.

#include "display/x11/x11_backend_internal.h"

#include <algorithm>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace vellisant::platform::x11_detail {

Window x11_backend::parking() {
  if (parking_ == 0) {
    // Never shown, at the screen's origin: a window inside it has the
    // place on the screen it would have as a top-level window.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    parking_ = XCreateWindow(display_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect, &attributes);
  }
  return parking_;
}

window_id x11_backend::create_window(const window_create_params& params) {
  // A window manager holds the configure requests of the root's children
  // and may apply them late: a hosted window is never one of them.
  const Window parent = params.foreign_parent ? Window(params.foreign_parent) : params.hosted ? parking() : root_;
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
  state.parent = parent;
  state.foreign = params.foreign_parent != 0;
  state.hosted = params.hosted;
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
  window_state& state = found->second;
  const Window to = parent ? Window(parent) : state.hosted ? parking() : root_;
  error_trap trap(display_);
  XReparentWindow(display_, Window(window), to, 0, 0);
  if (!trap.ok()) return;
  state.parent = to;
  state.move_asked = false;
  state.foreign = parent != 0;
  state.host = parent != 0 && !is_ours(to) ? to : 0;
  state.host_painted = false;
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
  // A window manager carries out a top-level window's move some time later:
  // until it has, the window answers with the place it asked for, as it
  // will be, not with the one it leaves (which a window opened now would
  // take over and keep).
  if (auto found = windows_.find(Window(window));
      found != windows_.end() && !found->second.hosted && !found->second.foreign) {
    found->second.move_asked = true;
    found->second.asked_x = rect.left;
    found->second.asked_y = rect.top;
    found->second.asked_serial = NextRequest(display_);
  }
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
  if (auto found = windows_.find(Window(window)); found != windows_.end() && found->second.move_asked) {
    x = found->second.asked_x;
    y = found->second.asked_y;
  }
  return {x, y, x + int(width), y + int(height)};
}

void x11_backend::show(window_id window) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) return;
  found->second.shown = true;
  // A window the user's last press opened: a window manager that keeps a
  // new window from taking the focus while the user works in another (a
  // dialog opened the second time, say) lets it take it.
  if (!found->second.foreign && !found->second.hosted && last_user_time_ != 0) {
    const long time = long(last_user_time_);
    XChangeProperty(display_, Window(window), net_wm_user_time_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
  }
  XMapRaised(display_, Window(window));
  // Before the host's toolkit goes on: mapped after a window of the host's
  // let go of it, it would be mapped where that left it.
  if (found->second.hosted) XFlush(display_);
}

void x11_backend::hide(window_id window) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) return;
  found->second.activate_when_viewable = false;
  found->second.shown = false;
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
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) return;
  found->second.shown = true;
  XMapRaised(display_, Window(window));
}

void x11_backend::activate(window_id window) {
  auto found = windows_.find(Window(window));
  if (found == windows_.end()) return;
  XRaiseWindow(display_, Window(window));
  // The last activation wins: an earlier one still waiting for its window
  // to map would take the focus from this one later. (A window that has the
  // focus already, activated again as it takes it, moves nothing.)
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(display_, &focused, &revert);
  if (focused != Window(window))
    for (auto& [other, state] : windows_)
      if (other != Window(window)) state.activate_when_viewable = false;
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

void x11_backend::paint_host_background(window_state& state, std::uint32_t pixel) {
  pixel &= 0xFFFFFFu;
  if (state.host == 0 || (state.host_painted && state.host_background == pixel)) return;
  state.host_background = pixel;
  state.host_painted = true;
  // The host's window may be gone already.
  error_trap trap(display_);
  XSetWindowBackground(display_, state.host, pixel);
  XClearWindow(display_, state.host);
  trap.ok();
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
  if (found->second.host != 0 && bottom == height)
    paint_host_background(found->second, pixels[std::size_t(height - 1) * std::size_t(width)]);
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
  queue_paint(window, area);
}

}  // namespace vellisant::platform::x11_detail
