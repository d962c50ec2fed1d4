#include "display/offscreen/offscreen_backend.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace vellisant::platform {

namespace {

// Registered formats start where the desktop's own ids end.
constexpr std::uint32_t kFirstNamedFormat = 0xC000;

}  // namespace

offscreen_backend::offscreen_backend() {
  monitor_info primary;
  primary.bounds = {0, 0, 1920, 1080};
  primary.work_area = {0, 0, 1920, 1040};
  primary.primary = true;
  monitors_.push_back(primary);
}

offscreen_backend::~offscreen_backend() = default;

window_id offscreen_backend::create_window(const window_create_params& params) {
  window_record record;
  record.params = params;
  record.rect = params.rect;
  record.parent = params.foreign_parent;
  const window_id id = next_window_++;
  windows_.emplace(id, std::move(record));
  return id;
}

void offscreen_backend::destroy_window(window_id window) {
  windows_.erase(window);
  if (foreground_ == window) foreground_ = 0;
  if (captured_ == window) captured_ = 0;
  drop_events_of(window);
}

void offscreen_backend::set_size_limits(window_id window, window_point minimum, window_point maximum) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  found->second.minimum_size = minimum;
  found->second.maximum_size = maximum;
}

void offscreen_backend::accept_files(window_id window, bool on) {
  if (auto found = windows_.find(window); found != windows_.end()) found->second.accepts_files = on;
}

void offscreen_backend::invert_frame(const window_box& box) {
  if (box.empty()) return;
  auto flip = [this](std::int32_t x, std::int32_t y) {
    const auto pixel = std::make_pair(x, y);
    if (!inverted_.erase(pixel)) inverted_.insert(pixel);
  };
  for (std::int32_t x = box.left; x < box.right; ++x) {
    flip(x, box.top);
    if (box.bottom - 1 != box.top) flip(x, box.bottom - 1);
  }
  for (std::int32_t y = box.top + 1; y < box.bottom - 1; ++y) {
    flip(box.left, y);
    if (box.right - 1 != box.left) flip(box.right - 1, y);
  }
}

const offscreen_backend::window_record* offscreen_backend::find(window_id window) const {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : &found->second;
}

// As X11 reparents: to the new parent's (or the screen's) top-left corner.
void offscreen_backend::set_foreign_parent(window_id window, std::uint64_t parent) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  window_box& r = found->second.rect;
  found->second.parent = parent;
  r = {0, 0, r.right - r.left, r.bottom - r.top};
}

void offscreen_backend::set_owner(window_id window, window_id owner) {
  if (auto found = windows_.find(window); found != windows_.end()) found->second.owner = owner;
}

void offscreen_backend::set_title(window_id window, const std::string& title) {
  if (auto found = windows_.find(window); found != windows_.end()) found->second.params.title = title;
}

void offscreen_backend::set_rect(window_id window, const window_box& rect) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  found->second.rect = rect;
  moved(window, found->second);
}

void offscreen_backend::set_size(window_id window, std::int32_t width, std::int32_t height) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  window_box& r = found->second.rect;
  r.right = r.left + width;
  r.bottom = r.top + height;
  moved(window, found->second);
}

// The desktop reports the new rectangle on the screen, as X11 does.
void offscreen_backend::moved(window_id window, const window_record& record) {
  window_event event;
  event.kind = event_kind::configure;
  event.window = window;
  event.area = screen_rect(record);
  inject(event);
}

window_point offscreen_backend::parent_origin(const window_record& record) const {
  if (record.parent == 0) return {};
  if (const window_record* parent = find(record.parent)) {
    const window_box r = screen_rect(*parent);
    return {r.left, r.top};
  }
  auto found = foreign_origins_.find(record.parent);
  return found == foreign_origins_.end() ? window_point{} : found->second;
}

window_box offscreen_backend::screen_rect(const window_record& record) const {
  const window_point origin = parent_origin(record);
  const window_box& r = record.rect;
  return {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
}

window_box offscreen_backend::get_rect(window_id window) {
  auto found = windows_.find(window);
  return found == windows_.end() ? window_box{} : screen_rect(found->second);
}

void offscreen_backend::show(window_id window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  found->second.visible = true;
  found->second.minimized = false;
  const window_box& r = found->second.rect;
  invalidate(window, {0, 0, r.right - r.left, r.bottom - r.top});
}

void offscreen_backend::hide(window_id window) {
  if (auto found = windows_.find(window); found != windows_.end()) found->second.visible = false;
}

bool offscreen_backend::is_visible(window_id window) {
  auto found = windows_.find(window);
  return found != windows_.end() && found->second.visible;
}

void offscreen_backend::minimize(window_id window) {
  if (auto found = windows_.find(window); found != windows_.end()) found->second.minimized = true;
}

bool offscreen_backend::is_minimized(window_id window) {
  auto found = windows_.find(window);
  return found != windows_.end() && found->second.minimized;
}

void offscreen_backend::restore(window_id window) {
  if (auto found = windows_.find(window); found != windows_.end()) found->second.minimized = false;
}

void offscreen_backend::activate(window_id window) {
  if (windows_.count(window)) foreground_ = window;
}

void offscreen_backend::set_shape(window_id window, const std::uint8_t* mask, std::int32_t width, std::int32_t height,
                                  std::uint8_t threshold) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return;
  std::vector<std::uint8_t>& shape = found->second.shape;
  shape.clear();
  if (mask == nullptr || width < 1 || height < 1) return;
  shape.resize(std::size_t(width) * std::size_t(height));
  for (std::size_t i = 0; i < shape.size(); ++i) shape[i] = mask[i] >= threshold ? 1 : 0;
}

void offscreen_backend::put_image(window_id window, const std::uint32_t* pixels, std::int32_t width,
                                  std::int32_t height, const window_box& area) {
  auto found = windows_.find(window);
  if (found == windows_.end() || pixels == nullptr) return;
  window_record& record = found->second;
  const std::int32_t w = record.rect.right - record.rect.left;
  const std::int32_t h = record.rect.bottom - record.rect.top;
  if (w < 1 || h < 1) return;
  record.image.resize(std::size_t(w) * std::size_t(h));
  const std::int32_t left = std::max(0, area.left), top = std::max(0, area.top);
  const std::int32_t right = std::min({area.right, w, width}), bottom = std::min({area.bottom, h, height});
  for (std::int32_t y = top; y < bottom; ++y)
    for (std::int32_t x = left; x < right; ++x)
      record.image[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
          pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
}

void offscreen_backend::invalidate(window_id window, const window_box& area) {
  if (!windows_.count(window) || area.empty()) return;
  queue_paint(window, area);
}

window_point offscreen_backend::client_origin(window_id window) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return {};
  const window_box r = screen_rect(found->second);
  return {r.left, r.top};
}

cursor_id offscreen_backend::create_cursor(const std::uint32_t* argb, std::int32_t width, std::int32_t height,
                                           std::int32_t, std::int32_t) {
  if (argb == nullptr || width < 1 || height < 1) return 0;
  const cursor_id id = next_cursor_++;
  cursors_.emplace(id, std::vector<std::uint32_t>(argb, argb + std::size_t(width) * std::size_t(height)));
  ++cursors_made_;
  return id;
}

void offscreen_backend::destroy_cursor(cursor_id cursor) { cursors_.erase(cursor); }

const std::vector<std::uint32_t>* offscreen_backend::cursor_pixels(cursor_id cursor) const {
  auto found = cursors_.find(cursor);
  return found == cursors_.end() ? nullptr : &found->second;
}

void offscreen_backend::set_cursor(window_id window, cursor_id cursor) {
  for (auto& [id, record] : windows_)
    if (window == 0 || id == window) record.cursor = cursor;
}

std::uint32_t offscreen_backend::register_format(const std::string& name) {
  auto found = formats_.find(name);
  if (found != formats_.end()) return found->second;
  const std::uint32_t id = kFirstNamedFormat + std::uint32_t(formats_.size());
  formats_.emplace(name, id);
  return id;
}

clipboard_status offscreen_backend::clipboard_set(std::uint32_t format, const std::uint8_t* data, std::size_t size,
                                                  std::string& why) {
  if (!clipboard_failure_.empty()) {
    why = clipboard_failure_;
    return clipboard_status::failed;
  }
  clipboard_.clear();
  clipboard_[format].assign(data, data + size);
  return clipboard_status::ok;
}

clipboard_status offscreen_backend::clipboard_get(std::uint32_t format, std::vector<std::uint8_t>& data,
                                                  std::string& why) {
  if (!clipboard_failure_.empty()) {
    why = clipboard_failure_;
    return clipboard_status::failed;
  }
  auto found = clipboard_.find(format);
  if (found == clipboard_.end()) {
    why = "The clipboard holds no data of the format.";
    return clipboard_status::no_data;
  }
  data = found->second;
  return clipboard_status::ok;
}

void offscreen_backend::inject(window_event event) {
  event.time_ms = now_ms();
  push_native(event);
}

void offscreen_backend::wait(std::int32_t timeout_ms) {
  if (has_pending()) return;
  const std::int64_t deadline = next_timer_deadline();
  const std::uint64_t now = now_ms();
  if (deadline >= 0 || timeout_ms >= 0) {
    std::uint64_t until = timeout_ms >= 0 ? now + std::uint64_t(timeout_ms) : std::uint64_t(deadline);
    if (deadline >= 0) until = std::min(until, std::uint64_t(deadline));
    if (until > now) advance(until - now);
    return;
  }
  pollfd fd = {wake_descriptor(), POLLIN, 0};
  while (::poll(&fd, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace vellisant::platform
