/*
 * Checks the clock functions in two ways: conversions are compared with fixed numbers, and calls
 * that read a running clock are held between two readings of the system's own clock. The
 * local-time tests set TZ, which belongs to the whole process, so their fixture puts the old value
 * back after each test.
 */
#include "platform/system/clock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::platform {
namespace {

TEST(ClockTest, TickCountIsTheMonotonicClockInMillisecondsAndWraps) {
  EXPECT_EQ(tick_count_from_nanoseconds(0), 0u);
  // 1.999999 ms counts as 1: the fraction is dropped, not rounded.
  EXPECT_EQ(tick_count_from_nanoseconds(1999999), 1u);
  const std::uint64_t wrap = std::uint64_t{1} << 32;
  // 2^32 + 5 milliseconds keep their low 32 bits, which are 5.
  EXPECT_EQ(tick_count_from_nanoseconds((wrap + 5) * 1000000), 5u);
  EXPECT_EQ(tick_count_from_nanoseconds((wrap - 1) * 1000000), 0xFFFFFFFFu);
  // The distance is taken modulo 2^32: 16 ticks up to the wrap and 16 after it make 0x20.
  EXPECT_EQ(ticks_between(0xFFFFFFF0u, 0x10u), 0x20u);
  EXPECT_EQ(ticks_between(100u, 250u), 150u);

  timespec before{}, after{};
  ::clock_gettime(CLOCK_MONOTONIC, &before);
  const std::uint32_t ticks = tick_count_ms();
  ::clock_gettime(CLOCK_MONOTONIC, &after);
  const auto ms = [](const timespec& t) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
  };
  // Both sides are distances from `before`, so the check holds even if the counter wraps between
  // the readings; comparing the raw ticks would not.
  EXPECT_LE(ticks_between(ms(before), ticks), ticks_between(ms(before), ms(after)));
}

struct CivilCase {
  std::int64_t unix_ms;
  // Months count from 1 and weekdays from Sunday as 0: 1 January 1970, a Thursday, is 4.
  int year, month, day, hour, minute, second, millisecond, weekday;
};

TEST(ClockTest, UtcTimeBreaksDownMilliseconds) {
  // The case of -1 needs rounding down: it is 999 ms into the last second of 1969, not a negative
  // part of 1970.
  const CivilCase cases[] = {
      {0, 1970, 1, 1, 0, 0, 0, 0, 4},
      {-1, 1969, 12, 31, 23, 59, 59, 999, 3},
      {951782400123, 2000, 2, 29, 0, 0, 0, 123, 2},
      {1367917381000, 2013, 5, 7, 9, 3, 1, 0, 2},
      {4102444799999, 2099, 12, 31, 23, 59, 59, 999, 4},
  };
  for (const CivilCase& c : cases) {
    SCOPED_TRACE(c.unix_ms);
    const civil_time t = utc_time_at(c.unix_ms);
    EXPECT_EQ(t.year, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.second, c.second);
    EXPECT_EQ(t.millisecond, c.millisecond);
    EXPECT_EQ(t.weekday, c.weekday);
  }
}

class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // An unset TZ and an empty one mean different zones, so the flag is kept beside the text.
    hadZone_ = old != nullptr;
    if (hadZone_) savedZone_ = old;
  }
  void TearDown() override {
    if (hadZone_) {
      ::setenv("TZ", savedZone_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  bool hadZone_ = false;
  std::string savedZone_;
};

TEST_F(LocalTimeTest, FollowsTheZoneOfTz) {
  // POSIX zone text: "XYZ-2" is two hours east of UTC.
  ::setenv("TZ", "XYZ-2", 1);
  // The instant is 09:03:01.250 UTC, so this zone shows 11:03.
  const civil_time t = local_time_at(1367917381250);
  EXPECT_EQ(t.year, 2013);
  EXPECT_EQ(t.day, 7);
  EXPECT_EQ(t.hour, 11);
  EXPECT_EQ(t.minute, 3);
  EXPECT_EQ(t.millisecond, 250);

  ::setenv("TZ", "ABC+10", 1);
  // Ten hours west, 09:03 becomes 23:03 of the day before. The new TZ has to take effect without a
  // tzset here.
  const civil_time west = local_time_at(1367917381250);
  EXPECT_EQ(west.day, 6);
  EXPECT_EQ(west.hour, 23);
}

// Reads the fields as if they were UTC, so a local time comes out shifted by its zone's offset.
// timegm, unlike mktime, ignores TZ.
std::time_t AsUtcSeconds(const civil_time& t) {
  std::tm parts{};
  parts.tm_year = t.year - 1900;
  parts.tm_mon = t.month - 1;
  parts.tm_mday = t.day;
  parts.tm_hour = t.hour;
  parts.tm_min = t.minute;
  parts.tm_sec = t.second;
  return ::timegm(&parts);
}

TEST_F(LocalTimeTest, NowIsTheWallClock) {
  ::setenv("TZ", "XYZ-2", 1);
  timespec reading{};
  ::clock_gettime(CLOCK_REALTIME, &reading);
  const std::time_t before = reading.tv_sec;
  const civil_time utc = utc_time_now();
  const civil_time local = local_time_now();
  ::clock_gettime(CLOCK_REALTIME, &reading);
  const std::time_t after = reading.tv_sec;
  EXPECT_GE(AsUtcSeconds(utc), before);
  EXPECT_LE(AsUtcSeconds(utc), after);
  // Two hours east of UTC puts the local fields 7200 seconds ahead.
  EXPECT_GE(AsUtcSeconds(local) - 7200, before);
  EXPECT_LE(AsUtcSeconds(local) - 7200, after);
  EXPECT_LT(utc.millisecond, 1000);
}

}  // namespace
}  // namespace vellisant::platform
