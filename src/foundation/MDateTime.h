#pragma once
// Dates and times: the current local and UTC time, the day number and the
// count of seconds used to compare and order times, and the readers of
// date and time texts (the writers are the value texts').

#include "foundation/MString.h"

#include <cstdint>

// Patterns shared by the readers here and the text writers of the values;
// nothing changes them.
inline constexpr const char* gDatePattern = "{0:04}-{1:02}-{2:02}";       // year, month, day
inline constexpr const char* gTimePattern = "{0:02}:{1:02}:{2:02}.{3}";   // h, m, s, microseconds
inline constexpr const char* gShortTimePattern = "{0:02}:{1:02}:{2:02}";  // h, m, s

struct MDate {
  int16_t year = 1980;
  uint8_t month = 1;  // 1 to 12
  uint8_t day = 1;    // 1 to 31

  // Days since 0001-01-01 (day 0) in the proleptic Gregorian calendar; the
  // month is clamped to 1-12, the day is not checked against the month.
  int32_t GetDayNumber() const noexcept;

  // Reads "YYYY-MM-DD" starting from 1980-01-01; a missing part or one with
  // no digits leaves it and the following ones unread (an empty part stores
  // 0 first). Never throws.
  static MDate FromString(const MString& text);
  // "YYYY-MM-DD" (defined with the value texts).
  MString ToString() const;
};

struct MTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint32_t microseconds = 0;

  // Reads "hh:mm:ss.f" starting from 00:00:00.0; the part after the point is
  // a whole number of microseconds. Never throws.
  static MTime FromString(const MString& text);
};

struct MDateTime {
  MTime time;
  MDate date;

  // The system clock's current local time and UTC time; microseconds come
  // from milliseconds.
  static MDateTime Now();
  static MDateTime NowUTC();

  // day number x 86400 + hour x 3600 + minute x 60 + second; microseconds do
  // not count.
  int64_t GetTotalSeconds() const noexcept;

  // "date time": the text is trimmed of blanks at both ends and split at its
  // first space. Throws MException "Invalid datetime format." when the
  // trimmed text is empty or holds no space.
  static MDateTime FromString(const MString& text);
  // "hh:mm:ss", or with the fraction "hh:mm:ss.f" (f: microseconds); and
  // "YYYY-MM-DD hh:mm:ss" (defined with the value texts).
  MString TimeToString(bool withFraction) const;
  MString ToString() const;
};
