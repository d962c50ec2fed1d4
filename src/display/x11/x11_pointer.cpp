// The X11 backend's pointer, cursors and monitors.

#include "display/x11/x11_backend_internal.h"

#include <algorithm>

namespace vellisant::platform::x11_detail {

// The answer is in root window coordinates, the space that set_pointer_position and client_origin
// use as well.
window_point x11_backend::pointer_position() {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display_, root_, &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

void x11_backend::set_pointer_position(window_point screen) {
  // No source window means the move is unconditional; with the root as destination, the
  // coordinates are absolute.
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, screen.x, screen.y);
  XFlush(display_);
}

window_point x11_backend::client_origin(window_id window) {
  if (!is_ours(Window(window))) return {};
  int x = 0, y = 0;
  Window child = 0;
  // Translating the window's own corner works at any depth of nesting, under a host or a manager's
  // frame. An unknown window has already returned 0, 0.
  XTranslateCoordinates(display_, Window(window), root_, 0, 0, &x, &y, &child);
  return {x, y};
}

// Window 0, or one that is not ours, releases the pointer instead of grabbing it.
void x11_backend::capture_pointer(window_id window) {
  if (window == 0 || !is_ours(Window(window))) {
    XUngrabPointer(display_, CurrentTime);
  } else {
    // Owner events are off, so the grabbed events go to this window, in its coordinates, wherever
    // the pointer is.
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
    // A failed query leaves the last stored modifiers in place.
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
  // The hot spot must lie inside the image: with width 32, a hot_x of 40 becomes 31.
  image->xhot = unsigned(std::clamp(hot_x, 0, width - 1));
  image->yhot = unsigned(std::clamp(hot_y, 0, height - 1));
  for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
    // Xcursor wants premultiplied pixels.
    const std::uint32_t p = argb[i];
    const std::uint32_t a = p >> 24;
    // Half transparent red, 0x80FF0000, has a = 128 and r = 255 * 128 / 255 = 128, which gives
    // 0x80800000.
    const std::uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
    image->pixels[i] = a << 24 | r << 16 | g << 8 | b;
  }
  const Cursor cursor = XcursorImageLoadCursor(display_, image);
  XcursorImageDestroy(image);
  if (!cursor) return 0;
  // The id is the X cursor's own; the map tells which ids destroy_cursor and set_cursor accept.
  cursors_.emplace(cursor_id(cursor), cursor);
  return cursor_id(cursor);
}

void x11_backend::destroy_cursor(cursor_id cursor) {
  auto found = cursors_.find(cursor);
  if (found == cursors_.end()) return;
  // The windows let go of the cursor before it is freed, and create_window must not give it to new
  // ones.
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
  // Kept even when a single window is named: create_window starts later windows with this cursor.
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
        // Size becomes edges: x 1920 and width 1280 give left 1920 and right 3200.
        m.bounds = {infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height};
        m.primary = infos[i].primary != 0;
        list.push_back(m);
      }
      XRRFreeMonitors(infos);
    }
  }
  // Without RandR or its monitors the whole screen counts as one, so the list is never empty.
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
    // Xlib hands out items of format 32 as longs, even where a long has 64 bits.
    const long* v = reinterpret_cast<const long*>(data);
    work = {int(v[0]), int(v[1]), int(v[0] + v[2]), int(v[1] + v[3])};
    have_work = !work.empty();
  }
  if (data) XFree(data);
  for (monitor_info& m : list) {
    m.work_area = m.bounds;
    if (!have_work) continue;
    // Work {0, 32, 3200, 1080} on monitor {1920, 0, 3200, 1024} leaves {1920, 32, 3200, 1024}.
    // With no overlap the monitor keeps its full bounds.
    window_box cut{std::max(m.bounds.left, work.left), std::max(m.bounds.top, work.top),
                   std::min(m.bounds.right, work.right), std::min(m.bounds.bottom, work.bottom)};
    if (!cut.empty()) m.work_area = cut;
  }
  return list;
}

}  // namespace vellisant::platform::x11_detail
