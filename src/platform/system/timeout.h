#pragma once
// Time-outs of the waiting calls, in place of the kernel's wait time-outs:
// milliseconds, with every negative value meaning "wait without limit".

#include <cstdint>
#include <ctime>

namespace vellisant::platform {

constexpr std::int32_t wait_forever = -1;

// The CLOCK_MONOTONIC instant `milliseconds` from now, for the absolute
// waits (pthread_mutex_clocklock, sem_clockwait, clock_nanosleep).
timespec monotonic_deadline(std::uint32_t milliseconds);

// ThreadSanitizer does not intercept the clock-based waits, so it would miss
// the acquisitions they make; its builds wait on CLOCK_REALTIME instead.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool wait_on_realtime_clock = true;
#else
inline constexpr bool wait_on_realtime_clock = false;
#endif
// The CLOCK_REALTIME instant `milliseconds` from now.
timespec realtime_deadline(std::uint32_t milliseconds);

}  // namespace vellisant::platform
