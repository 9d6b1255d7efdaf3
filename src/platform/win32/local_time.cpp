/*
 * Converts a wall-clock time of the system's time zone to seconds since 1970. The fields are first
 * normalized by calendar arithmetic alone, then the normalized date is handed to the system for
 * the zone offset. Where the system cannot take the date, the local time comes back as if it were
 * UTC.
 */
#include "platform/win32/local_time.h"

#include "platform/win32/system_calls.h"

namespace morv::win32 {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date; month 1..12.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February are moved to the end of the year before, so a leap day is always the last
  // day of its year. 146097 is the number of days in 400 Gregorian years.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Rounds toward negative infinity, unlike "/": FloorDiv(-1, 86400) is -1, where -1 / 86400 is 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t LocalTimeToEpoch(const CivilTime& local) {
  // Fields outside their range carry over: the wall-clock time is counted
  // in seconds first, then taken apart again.
  const int64_t months = int64_t(local.year) * 12 + (local.month - 1);
  // Month 13 of 2023 gives months 24288, then year 2024 and month 1.
  const int64_t year = FloorDiv(months, 12);
  const int64_t wall = (DaysFromCivil(year, months - year * 12 + 1, 1) + local.day - 1) * 86400 +
                       int64_t(local.hour) * 3600 + int64_t(local.minute) * 60 + local.second;
  int64_t days = FloorDiv(wall, 86400);
  const int64_t secs = wall - days * 86400;
  // Back to a civil date.
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t civilYear = yoe + era * 400 + (month <= 2);
  // SYSTEMTIME holds only years 1601 to 30827. Outside them, or when a call below fails, wall is
  // returned with no zone offset.
  if (civilYear < 1601 || civilYear > 30827) return wall;
  SYSTEMTIME wallTime{};
  wallTime.wYear = static_cast<WORD>(civilYear);
  wallTime.wMonth = static_cast<WORD>(month);
  wallTime.wDay = static_cast<WORD>(doy - (153 * mp + 2) / 5 + 1);
  wallTime.wHour = static_cast<WORD>(secs / 3600);
  wallTime.wMinute = static_cast<WORD>(secs / 60 % 60);
  wallTime.wSecond = static_cast<WORD>(secs % 60);
  SYSTEMTIME utc;
  FILETIME ft;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &wallTime, &utc) ||
      !SystemTimeToFileTime(&utc, &ft))
    return wall;
  return EpochFromTicks(Ticks(ft));
}

}  // namespace morv::win32
