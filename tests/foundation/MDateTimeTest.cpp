#include "ExpectMException.h"
#include "foundation/MDateTime.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>

namespace {

MDate Date(int y, int m, int d) {
  return MDate{static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d)};
}

TEST(MDate, DayNumbers) {
  struct Case {
    MDate date;
    int32_t day;
  } cases[] = {
      {Date(1, 1, 1), 0},         {Date(1, 3, 1), 59},
      {Date(2000, 1, 1), 730119}, {Date(2000, 3, 1), 730179},         // 2000 is a leap year: Jan 31 + Feb 29
      {Date(1900, 3, 1), 693654},                                     // 1900 is not
      {Date(1970, 1, 1), 719162}, {Date(2000, 13, 1), 730119 + 335},  // month 13 counts as 12
      {Date(2000, 0, 1), 730119},                                     // month 0 as 1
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

// Milliseconds since 1970 of the fields of a reading of the clock; the
// fields of a local reading are shifted back by the zone's offset.
int64_t EpochMilliseconds(const MDateTime& t, long offsetSeconds) {
  std::tm fields{};
  fields.tm_year = t.date.year - 1900;
  fields.tm_mon = t.date.month - 1;
  fields.tm_mday = t.date.day;
  fields.tm_hour = t.time.hour;
  fields.tm_min = t.time.minute;
  fields.tm_sec = t.time.second;
  return (static_cast<int64_t>(timegm(&fields)) - offsetSeconds) * 1000 + t.time.microseconds / 1000;
}

long ZoneOffsetAt(int64_t epochMilliseconds) {
  const std::time_t seconds = static_cast<std::time_t>(epochMilliseconds / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local.tm_gmtoff;
}

TEST(MDateTime, NowMatchesTheSystemClock) {
  // Readings of the clock taken around the calls bound them; the fields
  // carry whole milliseconds, so the bounds are whole milliseconds too.
  using namespace std::chrono;
  const auto ReadClock = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
  const int64_t before = ReadClock();
  const MDateTime local = MDateTime::Now();
  const MDateTime utc = MDateTime::NowUTC();
  const int64_t after = ReadClock();

  for (const MDateTime* t : {&local, &utc}) {
    EXPECT_EQ(t->time.microseconds % 1000, 0u);
    EXPECT_LT(t->time.microseconds, 1000000u);
  }
  const int64_t utcAt = EpochMilliseconds(utc, 0);
  EXPECT_GE(utcAt, before);
  EXPECT_LE(utcAt, after);
  // The zone's offset may change between the readings (a daylight-saving
  // switch); the local time must match one of the two.
  bool localInRange = false;
  for (long offset : {ZoneOffsetAt(before), ZoneOffsetAt(after)}) {
    const int64_t localAt = EpochMilliseconds(local, offset);
    localInRange = localInRange || (localAt >= before && localAt <= after);
  }
  EXPECT_TRUE(localInRange) << "local " << local.date.year << "-" << int(local.date.month) << "-" << int(local.date.day)
                            << " " << int(local.time.hour) << ":" << int(local.time.minute) << ":"
                            << int(local.time.second) << "." << local.time.microseconds << ", clock " << before
                            << " to " << after;
}

}  // namespace
