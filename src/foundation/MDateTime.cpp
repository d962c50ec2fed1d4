/*
 * Turns the system clock or a text into calendar fields, and calendar fields into day and second
 * counts that can be compared. Both clock readers share one path that differs only in the
 * conversion to local or UTC fields; the date-time reader splits its text and leaves each half to
 * the date or time reader.
 */
#include "foundation/MDateTime.h"

#include "foundation/MException.h"
#include "foundation/MStringScanner.h"

#include <chrono>
#include <ctime>

namespace {

constexpr int32_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

// 2000 is a leap year, 1900 is not; years below 1 count as common years.
bool IsLeapYear(int32_t year) noexcept { return year >= 1 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

MDateTime FromCalendar(const std::tm& calendar, int64_t milliseconds) noexcept {
  MDateTime result;
  result.time.hour = static_cast<uint8_t>(calendar.tm_hour);
  result.time.minute = static_cast<uint8_t>(calendar.tm_min);
  result.time.second = static_cast<uint8_t>(calendar.tm_sec);
  result.time.microseconds = static_cast<uint32_t>(milliseconds * 1000);
  result.date.year = static_cast<int16_t>(calendar.tm_year + 1900);
  result.date.month = static_cast<uint8_t>(calendar.tm_mon + 1);
  result.date.day = static_cast<uint8_t>(calendar.tm_mday);
  return result;
}

MDateTime NowFromClock(bool local) noexcept {
  auto now = std::chrono::system_clock::now();
  auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000);
  int64_t milliseconds = sinceEpoch % 1000;
  // Division truncates toward zero, so a clock before 1970 needs a borrow: -1 ms becomes second -1
  // and 999 ms.
  if (milliseconds < 0) {
    milliseconds += 1000;
    --seconds;
  }
  std::tm calendar{};
  if (local)
    localtime_r(&seconds, &calendar);
  else
    gmtime_r(&seconds, &calendar);
  return FromCalendar(calendar, milliseconds);
}

}  // namespace

int32_t MDate::GetDayNumber() const noexcept {
  int32_t y = year;
  int32_t m = month < 1 ? 1 : (month > 12 ? 12 : month);
  int32_t daysBefore = kDaysBeforeMonth[IsLeapYear(y) ? 1 : 0][m - 1];
  // 0001-01-01 gives 365 + 0 + 1 - 366 = 0. Only earlier years add leap days here; the table adds
  // this year's. 2000-02-30 gives the same number as 2000-03-01.
  return 365 * y + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + daysBefore + day - 366;
}

MDate MDate::FromString(const MString& text) {
  MDate date;
  MStringScanner(gDatePattern, text).ReadInt16(date.year).ReadInt8(date.month).ReadInt8(date.day);
  return date;
}

MTime MTime::FromString(const MString& text) {
  MTime time;
  // The fraction is not scaled: "10:20:30.5" means 5 microseconds.
  MStringScanner(gTimePattern, text)
      .ReadInt8(time.hour)
      .ReadInt8(time.minute)
      .ReadInt8(time.second)
      .ReadInt(time.microseconds);
  return time;
}

// The result does not record its zone, so local and UTC values should not be compared.
MDateTime MDateTime::Now() { return NowFromClock(true); }

MDateTime MDateTime::NowUTC() { return NowFromClock(false); }

int64_t MDateTime::GetTotalSeconds() const noexcept {
  // Widened before multiplying, since present-day dates exceed 32 bits in seconds.
  return static_cast<int64_t>(date.GetDayNumber()) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

MDateTime MDateTime::FromString(const MString& text) {
  MString trimmed = text;
  TrimBlanks(trimmed);
  int32_t space = trimmed.Find(u' ');
  if (trimmed.IsEmpty() || space < 0) throw MException(MString("Invalid datetime format."));
  MDateTime result;
  // "2024-01-05 10:20:30" has its space at 10: Mid(0, 10) and Mid(11, 8).
  result.date = MDate::FromString(trimmed.Mid(0, space));
  result.time = MTime::FromString(trimmed.Mid(space + 1, trimmed.GetLength() - space - 1));
  return result;
}
