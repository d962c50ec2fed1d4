#include "foundation/MDateTime.h"

#include "ExpectMException.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

MDate Date(int y, int m, int d) { return MDate{static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d)}; }

TEST(MDate, DayNumbers) {
  struct Case {
    MDate date;
    int32_t day;
  } cases[] = {
      {Date(1, 1, 1), 0},
      {Date(1, 3, 1), 59},
      {Date(2000, 1, 1), 730119},
      {Date(2000, 3, 1), 730179},  // 2000 is a leap year: Jan 31 + Feb 29
      {Date(1900, 3, 1), 693654},  // 1900 is not
      {Date(1970, 1, 1), 719162},
      {Date(2000, 13, 1), 730119 + 335},  // month 13 counts as 12
      {Date(2000, 0, 1), 730119},          // month 0 as 1
  };
  for (const Case& c : cases) EXPECT_EQ(c.date.GetDayNumber(), c.day) << c.date.year << "-" << int(c.date.month);

  // Every later day adds one across a leap day and a year end.
  int32_t previous = Date(2000, 2, 28).GetDayNumber();
  EXPECT_EQ(Date(2000, 2, 29).GetDayNumber(), previous + 1);
  EXPECT_EQ(Date(2001, 1, 1).GetDayNumber(), Date(2000, 12, 31).GetDayNumber() + 1);
}

TEST(MDateTime, TotalSecondsIgnoreMicroseconds) {
  MDateTime t;
  t.date = Date(2000, 1, 1);
  t.time = MTime{0, 0, 1, 999999};
  EXPECT_EQ(t.GetTotalSeconds(), 730119LL * 86400 + 1);
  t.time = MTime{23, 59, 59, 0};
  EXPECT_EQ(t.GetTotalSeconds(), 730119LL * 86400 + 86399);
}

TEST(MDateTime, UnfilledRecordsReadTheStartValues) {
  MDateTime t;
  EXPECT_EQ(t.date.year, 1980);
  EXPECT_EQ(t.date.month, 1);
  EXPECT_EQ(t.date.day, 1);
  EXPECT_EQ(t.time.hour, 0);
  EXPECT_EQ(t.time.microseconds, 0u);
}

struct TextCase {
  const char* text;
  int year, month, day, hour, minute, second;
  uint32_t microseconds;
};

TEST(MDateTime, ReadsTexts) {
  const TextCase cases[] = {
      {"  2013-05-07 09:03:01  ", 2013, 5, 7, 9, 3, 1, 0},
      {"2013-05 10:00", 2013, 5, 1, 10, 0, 0, 0},
      {"2013--07 10:00", 2013, 0, 1, 10, 0, 0, 0},
      {"2020-02-29 23:59:58.250", 2020, 2, 29, 23, 59, 58, 250},
  };
  for (const TextCase& c : cases) {
    MDateTime t = MDateTime::FromString(c.text);
    EXPECT_EQ(t.date.year, c.year) << c.text;
    EXPECT_EQ(t.date.month, c.month) << c.text;
    EXPECT_EQ(t.date.day, c.day) << c.text;
    EXPECT_EQ(t.time.hour, c.hour) << c.text;
    EXPECT_EQ(t.time.minute, c.minute) << c.text;
    EXPECT_EQ(t.time.second, c.second) << c.text;
    EXPECT_EQ(t.time.microseconds, c.microseconds) << c.text;
  }
}

TEST(MDateTime, TextWithoutASpaceThrows) {
  for (const char* text : {"2013-05-07", "", "   \t ", "  2013-05-07  "})
    EXPECT_MEXCEPTION(MDateTime::FromString(text), "Invalid datetime format.");
}

TEST(MTime, ReadsPartialTimes) {
  MTime t = MTime::FromString("07:5");
  EXPECT_EQ(t.hour, 7);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(MTime::FromString("12:30:45.5").microseconds, 5u);
  MTime none = MTime::FromString("x");
  EXPECT_EQ(none.hour, 0);
  MDate d = MDate::FromString("");
  EXPECT_EQ(d.year, 1980);
}

TEST(MDateTime, NowMatchesTheSystemClock) {
  // Compare against the C library around the call; retry if a second ticks
  // over in between.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::time_t before = std::time(nullptr);
    MDateTime local = MDateTime::Now();
    MDateTime utc = MDateTime::NowUTC();
    std::time_t after = std::time(nullptr);
    if (before != after) continue;
    std::tm l{}, u{};
    localtime_r(&before, &l);
    gmtime_r(&before, &u);
    EXPECT_EQ(local.date.year, l.tm_year + 1900);
    EXPECT_EQ(local.date.day, l.tm_mday);
    EXPECT_EQ(local.time.hour, l.tm_hour);
    EXPECT_EQ(local.time.second, l.tm_sec);
    EXPECT_EQ(utc.date.month, u.tm_mon + 1);
    EXPECT_EQ(utc.time.hour, u.tm_hour);
    EXPECT_EQ(utc.time.minute, u.tm_min);
    EXPECT_EQ(utc.time.microseconds % 1000, 0u);
    EXPECT_LT(utc.time.microseconds, 1000000u);
    return;
  }
  GTEST_SKIP() << "clock kept ticking over";
}

}  // namespace
