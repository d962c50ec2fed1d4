#pragma once
// Time-outs of the waiting calls, in place of the kernel's wait time-outs:
// milliseconds, with every negative value meaning "wait without limit".

#include <cstdint>
#include <ctime>

namespace vellisant::platform {

constexpr std::int32_t kWaitForever = -1;

// The CLOCK_MONOTONIC instant `milliseconds` from now, for the absolute
// waits (pthread_mutex_clocklock, sem_clockwait, clock_nanosleep).
timespec MonotonicDeadline(std::uint32_t milliseconds);

// ThreadSanitizer does not intercept the clock-based waits, so it would miss
// the acquisitions they make; its builds wait on CLOCK_REALTIME instead.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kWaitOnRealtimeClock = true;
#else
inline constexpr bool kWaitOnRealtimeClock = false;
#endif
// The CLOCK_REALTIME instant `milliseconds` from now.
timespec RealtimeDeadline(std::uint32_t milliseconds);

}  // namespace vellisant::platform
