/*
 * Calendar dates (calendar_date.h).
 */
#include "calendar_date.h"

#include <cassert>
#include <ctime>
#include <sstream>

namespace {

const int32_t kDayNumberOf2000 = 730120;
const int32_t kDayNumberOf1970 = 719163;
const int64_t kSecondsPerDay = 86400;

const int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool isLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t monthLength(int32_t year, int32_t month) {
  assert(month >= 1 && month <= 12);
  return month == 2 && isLeapYear(year) ? 29 : kMonthLengths[month - 1];
}

int32_t dayNumber(int32_t year, int32_t month, int32_t day) {
  // Each earlier month is counted as 31 days, then corrected; for 1 March: 1 + 62 = 63,
  // (4*3+23)/10 = 3, 63 - 3 = 60, and 61 in a leap year.
  int32_t in_year = day + 31 * (month - 1);
  if (month > 2) {
    /* What the months before this one lack of 31 days, February at 28. */
    in_year -= (4 * month + 23) / 10;
    if (isLeapYear(year)) in_year += 1;
  }
  const int32_t before = year - 1;
  // Whole years before, plus their leap days; for 2000: 1999*365 + 499 - 19 + 4 = 730119, and 1
  // January adds 1 to make 730120.
  return before * 365 + before / 4 - before / 100 + before / 400 + in_year;
}

int32_t daysSince2000(int32_t year, int32_t month, int32_t day) {
  return dayNumber(year, month, day) - kDayNumberOf2000;
}

CalendarDate dateFromDayNumber(int32_t number) {
  CalendarDate date;
  /* No year has more than 366 days, so this never overshoots. */
  date.year = number / 366;
  while (number >= dayNumber(date.year + 1, 1, 1)) ++date.year;
  date.month = 1;
  // The month rises while its last day is still before the number; December is the last, so the
  // loop stops there.
  while (date.month < 12 &&
         dayNumber(date.year, date.month, monthLength(date.year, date.month)) < number) {
    ++date.month;
  }
  date.day = number - dayNumber(date.year, date.month, 1) + 1;
  return date;
}

CalendarDate dateFromDaysSince2000(int32_t days) {
  return dateFromDayNumber(days + kDayNumberOf2000);
}

int32_t daysSince2000AtTime(int64_t seconds_since_1970) {
  // The division drops the time of day: 946684800 seconds is 10957 days, and 10957 + 719163 -
  // 730120 = 0.
  return static_cast<int32_t>(seconds_since_1970 / kSecondsPerDay) + kDayNumberOf1970 -
         kDayNumberOf2000;
}

int32_t today() { return daysSince2000AtTime(static_cast<int64_t>(std::time(nullptr))); }

std::string dateText(int32_t days) {
  const CalendarDate date = dateFromDaysSince2000(days);
  std::ostringstream text;
  text << date.year << "-" << date.month << "-" << date.day;
  return text.str();
}
