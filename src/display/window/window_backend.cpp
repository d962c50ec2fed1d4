#include "display/window/window_backend.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vellisant::platform {

window_backend::window_backend() { wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

window_backend::~window_backend() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

namespace {

void signal_fd(int fd) noexcept {
  if (fd < 0) return;
  const std::uint64_t one = 1;
  // A full counter still leaves the descriptor readable; nothing is lost.
  [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
}

}  // namespace

void window_backend::drain_wake() noexcept {
  if (wake_fd_ < 0) return;
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t got = ::read(wake_fd_, &count, sizeof count);
}

void window_backend::track_leave(window_id window) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(leave_.begin(), leave_.end(), window) == leave_.end()) leave_.push_back(window);
}

bool window_backend::leave_tracked(window_id window, bool consume) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = std::find(leave_.begin(), leave_.end(), window);
  if (found == leave_.end()) return false;
  if (consume) leave_.erase(found);
  return true;
}

void window_backend::post(window_id window, std::uint32_t message, std::uint64_t param1, std::uint64_t param2) {
  window_event event;
  event.kind = event_kind::posted;
  event.window = window;
  event.message = message;
  event.param1 = param1;
  event.param2 = param2;
  event.time_ms = now_ms();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(event);
  }
  signal_fd(wake_fd_);
}

void window_backend::set_timer(window_id window, std::uint64_t id, std::int32_t interval_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (interval_ms < 1) {
      timers_.erase({window, id});
    } else {
      timers_[{window, id}] = timer{interval_ms, now_ms() + std::uint64_t(interval_ms)};
    }
  }
  signal_fd(wake_fd_);
}

bool window_backend::has_timer(window_id window, std::uint64_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timers_.count({window, id}) != 0;
}

std::int64_t window_backend::next_timer_deadline() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::int64_t earliest = -1;
  for (const auto& [key, t] : timers_)
    if (earliest < 0 || std::int64_t(t.due) < earliest) earliest = std::int64_t(t.due);
  return earliest;
}

void window_backend::drop_events_of(window_id window) {
  auto of_window = [window](const window_event& e) { return e.window == window; };
  native_.erase(std::remove_if(native_.begin(), native_.end(), of_window), native_.end());
  std::lock_guard<std::mutex> lock(mutex_);
  // Posted messages stay: their senders may rely on them arriving (the
  // window system ignores those of windows it no longer knows).
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == window) {
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  leave_.erase(std::remove(leave_.begin(), leave_.end(), window), leave_.end());
}

void window_backend::queue_paint(window_id window, const window_box& area) {
  if (area.empty()) return;
  for (window_event& queued : native_) {
    if (queued.kind != event_kind::paint || queued.window != window) continue;
    queued.area = {std::min(queued.area.left, area.left), std::min(queued.area.top, area.top),
                   std::max(queued.area.right, area.right), std::max(queued.area.bottom, area.bottom)};
    return;
  }
  window_event event;
  event.kind = event_kind::paint;
  event.window = window;
  event.area = area;
  event.time_ms = now_ms();
  native_.push_back(event);
}

std::size_t window_backend::queued_events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return native_.size() + posted_.size();
}

bool window_backend::has_pending() const {
  if (!native_.empty()) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!posted_.empty()) return true;
  const std::uint64_t now = now_ms();
  for (const auto& [key, t] : timers_)
    if (t.due <= now) return true;
  return false;
}

bool window_backend::next_event(window_event& event) {
  drain_wake();
  if (native_.empty()) read_native_events();
  while (!native_.empty()) {
    event = native_.front();
    native_.pop_front();
    // A leave is reported only when it was asked for, and then once.
    if (event.kind == event_kind::leave && !leave_tracked(event.window, true)) continue;
    return true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!posted_.empty()) {
    event = posted_.front();
    posted_.pop_front();
    return true;
  }
  // One event per due timer and pass; a late timer fires once, not once per
  // missed interval.
  const std::uint64_t now = now_ms();
  for (auto& [key, t] : timers_) {
    if (t.due > now) continue;
    t.due = now + std::uint64_t(t.interval);
    event = window_event{};
    event.kind = event_kind::timer;
    event.window = key.first;
    event.param1 = key.second;
    event.time_ms = now;
    return true;
  }
  return false;
}

void window_backend::wait(std::int32_t timeout_ms) {
  if (has_pending()) return;
  const std::int64_t deadline = next_timer_deadline();
  if (deadline >= 0) {
    const std::int64_t left = std::max<std::int64_t>(0, deadline - std::int64_t(now_ms()));
    if (timeout_ms < 0 || left < timeout_ms) timeout_ms = std::int32_t(std::min<std::int64_t>(left, 1 << 30));
  }
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {connection_descriptor(), POLLIN, 0}};
  const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
  while (::poll(fds, count, timeout_ms) < 0 && errno == EINTR) {
  }
}

}  // namespace vellisant::platform
