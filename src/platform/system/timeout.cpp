/*
 * Turns a relative time-out into an absolute timespec on the clock the wait will use.
 */
#include "platform/system/timeout.h"

namespace vellisant::platform {

namespace {

timespec Deadline(clockid_t clock, std::uint32_t milliseconds) {
  timespec now{};
  ::clock_gettime(clock, &now);
  // The sum stays below two seconds, so at most one second carries over: 1500 ms from 10.7 s gives
  // 1200000000 ns here, hence 12.2 s.
  const std::uint64_t nanoseconds =
      static_cast<std::uint64_t>(now.tv_nsec) + std::uint64_t{milliseconds % 1000} * 1000000;
  timespec deadline{};
  deadline.tv_sec = now.tv_sec + static_cast<time_t>(milliseconds / 1000 + nanoseconds / 1000000000);
  deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  return deadline;
}

}  // namespace

timespec monotonic_deadline(std::uint32_t milliseconds) { return Deadline(CLOCK_MONOTONIC, milliseconds); }

timespec realtime_deadline(std::uint32_t milliseconds) { return Deadline(CLOCK_REALTIME, milliseconds); }

}  // namespace vellisant::platform
