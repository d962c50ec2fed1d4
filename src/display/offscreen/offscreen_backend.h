#pragma once
// A window backend without a desktop: windows are records in memory, the
// clock is a counter the test advances, input is injected, the pointer,
// modifiers and monitors are set by the test, and the clipboard is a map.
// Every unit test of the window system runs on it.
//
// wait() never sleeps while a timer is set: it moves the clock to the next
// deadline, so loops that wait for timers run at once. Without timers it
// waits for another thread's post.

#include "display/window/window_backend.h"

#include <atomic>
#include <map>
#include <set>
#include <utility>

namespace vellisant::platform {

class offscreen_backend final : public window_backend {
 public:
  struct window_record {
    window_create_params params;
    window_box rect;  // relative to the parent for a child, else on the screen
    std::uint64_t parent = 0;
    window_id owner = 0;
    bool accepts_files = false;
    window_point minimum_size;
    window_point maximum_size;
    bool visible = false;
    bool minimized = false;
    cursor_id cursor = 0;
    std::vector<std::uint8_t> shape;   // one byte per pixel: kept (1) or cut (0)
    std::vector<std::uint32_t> image;  // what reached the screen, rect-sized
  };

  offscreen_backend();
  ~offscreen_backend() override;

  const char* description() const noexcept override { return "Off-screen window-system"; }

  window_id create_window(const window_create_params& params) override;
  void destroy_window(window_id window) override;
  void set_foreign_parent(window_id window, std::uint64_t parent) override;
  void set_owner(window_id window, window_id owner) override;
  void set_title(window_id window, const std::string& title) override;
  void set_rect(window_id window, const window_box& rect) override;
  void set_size(window_id window, std::int32_t width, std::int32_t height) override;
  window_box get_rect(window_id window) override;
  void show(window_id window) override;
  void hide(window_id window) override;
  bool is_visible(window_id window) override;
  void minimize(window_id window) override;
  bool is_minimized(window_id window) override;
  void restore(window_id window) override;
  void activate(window_id window) override;
  window_id foreground_window() override { return foreground_; }
  void set_shape(window_id window, const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                 std::uint8_t threshold) override;
  void put_image(window_id window, const std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                 const window_box& area) override;
  void invalidate(window_id window, const window_box& area) override;
  void invert_frame(const window_box& box) override;
  void accept_files(window_id window, bool on) override;
  void set_size_limits(window_id window, window_point minimum, window_point maximum) override;
  std::string title_under_pointer() override { return title_under_pointer_; }

  window_point pointer_position() override { return pointer_; }
  void set_pointer_position(window_point screen) override { pointer_ = screen; }
  window_point client_origin(window_id window) override;
  void capture_pointer(window_id window) override { captured_ = window; }
  std::uint32_t modifier_state() override { return modifiers_.load(std::memory_order_relaxed); }
  cursor_id create_cursor(const std::uint32_t* argb, std::int32_t width, std::int32_t height, std::int32_t hot_x,
                          std::int32_t hot_y) override;
  void destroy_cursor(cursor_id cursor) override;
  void set_cursor(window_id window, cursor_id cursor) override;

  std::vector<monitor_info> monitors() override { return monitors_; }

  std::uint32_t register_format(const std::string& name) override;
  clipboard_status clipboard_set(std::uint32_t format, const std::uint8_t* data, std::size_t size,
                                 std::string& why) override;
  clipboard_status clipboard_get(std::uint32_t format, std::vector<std::uint8_t>& data, std::string& why) override;

  std::uint64_t now_ms() const noexcept override { return clock_.load(std::memory_order_acquire); }
  int connection_descriptor() const noexcept override { return -1; }
  void wait(std::int32_t timeout_ms) override;

  // --- what tests script -----------------------------------------------------
  void advance(std::uint64_t ms) { clock_.fetch_add(ms, std::memory_order_acq_rel); }
  // Queued as if the desktop had sent it; its time is the clock's.
  void inject(window_event event);
  void set_modifiers(std::uint32_t bits) { modifiers_.store(bits, std::memory_order_relaxed); }
  void set_monitors(std::vector<monitor_info> list) { monitors_ = std::move(list); }
  void set_foreground(window_id window) { foreground_ = window; }
  window_id captured() const noexcept { return captured_; }
  const window_record* find(window_id window) const;
  std::int32_t cursors_alive() const noexcept { return std::int32_t(cursors_.size()); }
  std::int32_t cursors_made() const noexcept { return cursors_made_; }
  // The ARGB pixels a cursor was made from.
  const std::vector<std::uint32_t>* cursor_pixels(cursor_id cursor) const;
  // Makes the next clipboard reads or writes fail with the reason.
  void fail_clipboard(const std::string& why) { clipboard_failure_ = why; }
  void set_title_under_pointer(std::string title) { title_under_pointer_ = std::move(title); }
  // Where a foreign (host's) window's client area is on the screen; 0, 0
  // until set.
  void set_foreign_origin(std::uint64_t window, window_point screen) { foreign_origins_[window] = screen; }
  // The screen pixels that are inverted now (x, y).
  const std::set<std::pair<std::int32_t, std::int32_t>>& inverted() const noexcept { return inverted_; }

 protected:
  void read_native_events() override {}

 private:
  std::atomic<std::uint64_t> clock_{0};
  std::atomic<std::uint32_t> modifiers_{0};
  std::map<window_id, window_record> windows_;
  window_id next_window_ = 1;
  window_id foreground_ = 0;
  window_id captured_ = 0;
  window_point pointer_;
  std::vector<monitor_info> monitors_;
  std::map<cursor_id, std::vector<std::uint32_t>> cursors_;
  cursor_id next_cursor_ = 1;
  std::int32_t cursors_made_ = 0;
  std::map<std::string, std::uint32_t> formats_;
  std::map<std::uint32_t, std::vector<std::uint8_t>> clipboard_;
  std::string clipboard_failure_;
  std::string title_under_pointer_;
  std::set<std::pair<std::int32_t, std::int32_t>> inverted_;
  std::map<std::uint64_t, window_point> foreign_origins_;

  // The screen position of the window's parent's client origin.
  window_point parent_origin(const window_record& record) const;
  window_box screen_rect(const window_record& record) const;
  void moved(window_id window, const window_record& record);
};

}  // namespace vellisant::platform
