#include "platform/system/clock.h"

#include <ctime>

namespace vellisant::platform {

namespace {

civil_time from_parts(const std::tm& parts, int millisecond) {
  civil_time result;
  result.year = parts.tm_year + 1900;
  result.month = parts.tm_mon + 1;
  result.day = parts.tm_mday;
  result.hour = parts.tm_hour;
  result.minute = parts.tm_min;
  result.second = parts.tm_sec;
  result.millisecond = millisecond;
  result.weekday = parts.tm_wday;
  return result;
}

// Whole seconds rounded down, so times before 1970 keep 0..999 ms.
void split_ms(std::int64_t unix_ms, std::time_t& seconds, int& millisecond) {
  std::int64_t whole = unix_ms / 1000;
  std::int64_t rest = unix_ms % 1000;
  if (rest < 0) {
    rest += 1000;
    whole -= 1;
  }
  seconds = static_cast<std::time_t>(whole);
  millisecond = static_cast<int>(rest);
}

}  // namespace

std::uint32_t tick_count_ms() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return tick_count_from_nanoseconds(static_cast<std::uint64_t>(now.tv_sec) * 1000000000 +
                                     static_cast<std::uint64_t>(now.tv_nsec));
}

std::int64_t unix_time_ms_now() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

civil_time local_time_at(std::int64_t unix_ms) noexcept {
  std::time_t seconds;
  int millisecond;
  split_ms(unix_ms, seconds, millisecond);
  std::tm parts{};
  // localtime_r need not read TZ again by itself; tzset makes a changed
  // zone count.
  ::tzset();
  if (::localtime_r(&seconds, &parts) == nullptr) return utc_time_at(unix_ms);
  return from_parts(parts, millisecond);
}

civil_time utc_time_at(std::int64_t unix_ms) noexcept {
  std::time_t seconds;
  int millisecond;
  split_ms(unix_ms, seconds, millisecond);
  std::tm parts{};
  if (::gmtime_r(&seconds, &parts) == nullptr) return civil_time{};
  return from_parts(parts, millisecond);
}

}  // namespace vellisant::platform
