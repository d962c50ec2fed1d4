#pragma once
// The window backend: everything the window system needs of a desktop.
// Windows (free-standing or children of a foreign parent window), their
// geometry, shape and image, the pointer and its cursors, monitors, the
// clipboard, messages posted from any thread, timers and one event record
// for everything that comes back. Two backends implement it: X11 (Xlib) and
// an off-screen one that keeps windows in memory for tests.
//
// The window system is driven from outside: the host's loop (or a modal or
// stand-alone loop) watches connection_descriptor() and wake_descriptor(),
// honours next_timer_deadline() and then takes events with next_event()
// until it answers false.
//
// Threads: the GUI thread (the one that made the backend) calls everything;
// post(), set_timer(), track_leave(), modifier_state() and now_ms() may be
// called from any thread. Rectangles here have exclusive right and bottom.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vellisant::platform {

using window_id = std::uint64_t;  // 0: none (posts to 0 go to the GUI thread)
using cursor_id = std::uint64_t;  // 0: none

struct window_point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const window_point&, const window_point&) = default;
};

// Right and bottom exclusive.
struct window_box {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool empty() const noexcept { return right <= left || bottom <= top; }
  friend bool operator==(const window_box&, const window_box&) = default;
};

struct monitor_info {
  window_box bounds;
  window_box work_area;
  bool primary = false;
};

// Modifier bits, the same as the framework's input events.
enum modifier_bits : std::uint32_t {
  modifier_left = 1,
  modifier_middle = 2,
  modifier_right = 4,
  modifier_ctrl = 16,
  modifier_alt = 32,
  modifier_shift = 64,
};

enum class event_kind : std::uint8_t {
  paint,        // area: the part to repaint
  configure,    // area: the window's new rectangle on the screen
  button_down,  // button 1 left, 2 middle, 3 right
  button_up,
  motion,
  wheel,  // wheel_delta: 120 per notch, positive away from the user
  enter,
  leave,
  key_down,  // key: virtual-key code; character: the text typed, if any
  key_up,
  focus_in,
  focus_out,
  close_request,  // the user asked the desktop to close the window
  timer,          // param1: the timer's identifier
  posted,         // message, param1, param2 as posted
  files_dropped,  // files: the paths dropped onto the window (UTF-8)
};

struct window_event {
  event_kind kind = event_kind::posted;
  window_id window = 0;
  std::uint32_t message = 0;
  std::uint64_t param1 = 0;
  std::uint64_t param2 = 0;
  window_point position;  // client coordinates of pointer events
  window_point screen;    // screen coordinates of pointer events
  window_box area;
  std::uint32_t modifiers = 0;  // modifier_bits at the time of the event
  std::uint32_t button = 0;
  std::uint32_t key = 0;
  std::uint32_t character = 0;  // a Unicode code point; 0 for none
  std::int32_t wheel_delta = 0;
  std::uint64_t time_ms = 0;  // the backend's clock
  std::vector<std::string> files;
};

struct window_create_params {
  std::string title;  // UTF-8
  window_box rect;
  bool taskbar = false;              // false: a tool window without task-bar entry
  std::uint64_t foreign_parent = 0;  // a host's window; 0: the desktop
  // Made to sit in a host's window: until it is put into one, and again
  // once taken out, it waits where no window manager sees it, so each of
  // its resizes is applied at once, never late inside the host's window.
  bool hosted = false;
};

enum class clipboard_status : std::uint8_t { ok, no_data, failed };

class window_backend {
 public:
  window_backend();
  virtual ~window_backend();
  window_backend(const window_backend&) = delete;
  window_backend& operator=(const window_backend&) = delete;

  virtual const char* description() const noexcept = 0;

  // --- windows (GUI thread) --------------------------------------------------
  // 0 when the desktop refuses the window.
  virtual window_id create_window(const window_create_params& params) = 0;
  // Also stops the window's timers and drops its queued events.
  virtual void destroy_window(window_id window) = 0;
  virtual void set_foreign_parent(window_id window, std::uint64_t parent) = 0;
  // The owner stays below the window and minimizes with it (0: none).
  virtual void set_owner(window_id window, window_id owner) = 0;
  virtual void set_title(window_id window, const std::string& title) = 0;
  // A child of a foreign parent is placed relative to its parent, any other
  // window on the screen.
  virtual void set_rect(window_id window, const window_box& rect) = 0;
  // Changes the size only: the window keeps its place in its parent (or on
  // the screen).
  virtual void set_size(window_id window, std::int32_t width, std::int32_t height) = 0;
  // On the screen, also for a child: not what set_rect takes back for one.
  virtual window_box get_rect(window_id window) = 0;
  virtual void show(window_id window) = 0;
  virtual void hide(window_id window) = 0;
  virtual bool is_visible(window_id window) = 0;
  virtual void minimize(window_id window) = 0;
  virtual bool is_minimized(window_id window) = 0;
  virtual void restore(window_id window) = 0;
  virtual void activate(window_id window) = 0;
  // The window of ours that has the keyboard focus, or 0.
  virtual window_id foreground_window() = 0;
  // mask: one byte per pixel, rows top-down; pixels at or above the
  // threshold stay, the others are cut out. A null mask removes the shape.
  virtual void set_shape(window_id window, const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                         std::uint8_t threshold) = 0;
  // Copies the area of a 32-bit image (blue, green, red, alpha; rows
  // top-down, `width` pixels each) to the same place of the window.
  virtual void put_image(window_id window, const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                         const window_box& area) = 0;
  // The sizes the desktop may give the window when the user resizes it.
  virtual void set_size_limits(window_id window, window_point minimum, window_point maximum) = 0;
  // A pop-up (a menu) is one to the desktop: a window manager neither frames,
  // places, sizes nor focuses it. Takes effect when the window is shown next.
  virtual void set_popup(window_id, bool) {}
  // Whether the desktop may drop files onto the window.
  virtual void accept_files(window_id window, bool on) = 0;
  // Queues a paint event for the area. A paint still queued for the window
  // takes the area in instead (their bounding box): invalidating a window
  // again and again before it paints leaves one paint in the queue, not
  // one per call.
  virtual void invalidate(window_id window, const window_box& area) = 0;
  // Inverts the outline of the box (one pixel wide) on the whole screen,
  // over every window; the same call again restores the screen.
  virtual void invert_frame(const window_box& box) = 0;
  // The title (UTF-8) of the top-level window under the pointer, of any
  // program; empty when there is none or it has no title.
  virtual std::string title_under_pointer() = 0;

  // --- pointer and cursors (GUI thread unless said) --------------------------
  virtual window_point pointer_position() = 0;
  virtual void set_pointer_position(window_point screen) = 0;
  // Screen coordinates of a window's client origin.
  virtual window_point client_origin(window_id window) = 0;
  // 0 releases the capture.
  virtual void capture_pointer(window_id window) = 0;
  // Any thread: the next leave event of the window is reported once.
  void track_leave(window_id window);
  // Any thread: modifier_bits now.
  virtual std::uint32_t modifier_state() = 0;
  // 32-bit ARGB pixels (not premultiplied); 0 when it cannot be made.
  virtual cursor_id create_cursor(const std::uint32_t* argb, std::int32_t width, std::int32_t height,
                                  std::int32_t hot_x, std::int32_t hot_y) = 0;
  virtual void destroy_cursor(cursor_id cursor) = 0;
  // window 0: every window of ours.
  virtual void set_cursor(window_id window, cursor_id cursor) = 0;

  // --- monitors --------------------------------------------------------------
  virtual std::vector<monitor_info> monitors() = 0;

  // --- clipboard (GUI thread) ------------------------------------------------
  // The same name gives the same format, in every process of the desktop.
  // Formats 1 (8-bit text) and 13 (UTF-8 text) are predefined.
  virtual std::uint32_t register_format(const std::string& name) = 0;
  // Replaces the whole clipboard by one block.
  virtual clipboard_status clipboard_set(std::uint32_t format, const std::uint8_t* data, std::size_t size,
                                         std::string& why) = 0;
  virtual clipboard_status clipboard_get(std::uint32_t format, std::vector<std::uint8_t>& data, std::string& why) = 0;

  // --- messages, timers, the loop --------------------------------------------
  // Any thread: queues a message and wakes the loop.
  void post(window_id window, std::uint32_t message, std::uint64_t param1, std::uint64_t param2);
  // Any thread: a timer of the window (0: of the GUI thread) with the
  // identifier; an interval below 1 stops it; a running timer restarts with
  // the new interval.
  void set_timer(window_id window, std::uint64_t id, std::int32_t interval_ms);
  bool has_timer(window_id window, std::uint64_t id) const;
  // Any thread: the backend's clock in milliseconds; every window-system time
  // comes from it.
  virtual std::uint64_t now_ms() const noexcept = 0;
  // The earliest due time of a timer on now_ms()'s scale; -1 without timers.
  std::int64_t next_timer_deadline() const;
  // The descriptor of the desktop connection; -1 when there is none.
  virtual int connection_descriptor() const noexcept = 0;
  // Becomes readable when another thread posts or changes a timer.
  int wake_descriptor() const noexcept { return wake_fd_; }
  // Takes the next event without waiting: the desktop's, then posted
  // messages, then due timers. False when nothing is there.
  bool next_event(window_event& event);
  // Waits until next_event() has something (or the timeout in ms passes,
  // -1 without limit).
  virtual void wait(std::int32_t timeout_ms);
  // GUI thread: the desktop's events and the posted messages waiting for
  // next_event() (due timers not counted).
  std::size_t queued_events() const;

 protected:
  // Moves what the desktop has into the native queue (push_native).
  virtual void read_native_events() = 0;
  void push_native(const window_event& event) { native_.push_back(event); }
  // What invalidate() queues: a paint of the area, merged into the window's
  // paint that is still queued if there is one.
  void queue_paint(window_id window, const window_box& area);
  void drop_events_of(window_id window);
  bool leave_tracked(window_id window, bool consume);
  bool has_pending() const;
  void drain_wake() noexcept;

 private:
  struct timer {
    std::int32_t interval = 0;
    std::uint64_t due = 0;
  };

  std::deque<window_event> native_;
  mutable std::mutex mutex_;  // guards posted_, timers_, leave_
  std::deque<window_event> posted_;
  std::map<std::pair<window_id, std::uint64_t>, timer> timers_;
  std::vector<window_id> leave_;
  int wake_fd_ = -1;
};

}  // namespace vellisant::platform
