#pragma once
// Time sources, in place of the multimedia millisecond timer and the
// kernel's local and system time: a 32-bit millisecond tick count that wraps
// after about 49.7 days, and the calendar date and time of the wall clock.

#include <cstdint>

namespace vellisant::platform {

// Milliseconds of CLOCK_MONOTONIC (time since boot), modulo 2^32.
std::uint32_t tick_count_ms() noexcept;
// The tick count a monotonic reading in nanoseconds gives.
constexpr std::uint32_t tick_count_from_nanoseconds(std::uint64_t nanoseconds) noexcept {
  return static_cast<std::uint32_t>(nanoseconds / 1000000);
}
// Milliseconds from `earlier` to `later`, correct across one wrap.
constexpr std::uint32_t ticks_between(std::uint32_t earlier, std::uint32_t later) noexcept { return later - earlier; }

// A calendar date and time of day.
struct civil_time {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;  // 0..60 (leap second)
  int millisecond = 0;
  int weekday = 4;  // 0 = Sunday
};

// Milliseconds since 1970-01-01 00:00:00 UTC of the wall clock.
std::int64_t unix_time_ms_now() noexcept;

// `unix_ms` in the zone of TZ (the system's zone when unset) and in UTC.
civil_time local_time_at(std::int64_t unix_ms) noexcept;
civil_time utc_time_at(std::int64_t unix_ms) noexcept;

inline civil_time local_time_now() noexcept { return local_time_at(unix_time_ms_now()); }
inline civil_time utc_time_now() noexcept { return utc_time_at(unix_time_ms_now()); }

}  // namespace vellisant::platform
