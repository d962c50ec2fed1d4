/*
 * Reads the system clocks and breaks Unix times in milliseconds down into civil dates, local or
 * UTC. Both conversions first split the value into whole seconds for the C library and a
 * millisecond remainder, which is put back into the result.
 */
#include "platform/system/Clock.h"

#include <ctime>

namespace vellisant::platform {

namespace {

// The C library counts years from 1900 and months from 0; weekday keeps its numbering, with 0 for
// Sunday.
CivilTime FromParts(const std::tm& parts, int millisecond) {
  CivilTime result;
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
void Split(std::int64_t unixMs, std::time_t& seconds, int& millisecond) {
  // Division truncates towards zero, so -1 gives 0 and -1; the correction makes it second -1 with
  // 999 ms.
  std::int64_t whole = unixMs / 1000;
  std::int64_t rest = unixMs % 1000;
  if (rest < 0) {
    rest += 1000;
    whole -= 1;
  }
  seconds = static_cast<std::time_t>(whole);
  millisecond = static_cast<int>(rest);
}

}  // namespace

// The monotonic clock is unaffected when someone sets the wall clock. Widening to 64 bits comes
// before the multiplication.
std::uint32_t TickCountMs() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return TickCountFromNanoseconds(static_cast<std::uint64_t>(now.tv_sec) * 1000000000 +
                                  static_cast<std::uint64_t>(now.tv_nsec));
}

std::int64_t UnixTimeMsNow() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

CivilTime LocalTimeAt(std::int64_t unixMs) noexcept {
  std::time_t seconds;
  int millisecond;
  Split(unixMs, seconds, millisecond);
  std::tm parts{};
  // localtime_r need not read TZ again by itself; tzset makes a changed
  // zone count.
  ::tzset();
  // Falls back to UTC when the local conversion fails; if that fails too, the result is a default
  // CivilTime.
  if (::localtime_r(&seconds, &parts) == nullptr) return UtcTimeAt(unixMs);
  return FromParts(parts, millisecond);
}

CivilTime UtcTimeAt(std::int64_t unixMs) noexcept {
  std::time_t seconds;
  int millisecond;
  Split(unixMs, seconds, millisecond);
  std::tm parts{};
  if (::gmtime_r(&seconds, &parts) == nullptr) return CivilTime{};
  return FromParts(parts, millisecond);
}

}  // namespace vellisant::platform
