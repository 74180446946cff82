/*
 * Calendar dates: day numbers of known days, leap years, the inverse over
 * every day of two and a half millennia, the UTC day of a clock reading
 * and the date text.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "calendar_date.h"

namespace {

TEST(CalendarDate, DayNumbersOfKnownDays) {
  const struct {
    int32_t year, month, day, number;
  } cases[] = {
      {1, 1, 1, 1},          {1, 12, 31, 365},     {2, 1, 1, 366},
      {1970, 1, 1, 719163},  {2000, 1, 1, 730120}, {2000, 12, 31, 730485},
      {1900, 2, 28, 693654}, {1900, 3, 1, 693655}, {2000, 2, 29, 730179},
      {2000, 3, 1, 730180},  {2024, 3, 5, 738950},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dayNumber(c.year, c.month, c.day), c.number)
        << c.year << "-" << c.month << "-" << c.day;
  }
  EXPECT_EQ(daysSince2000(2000, 1, 1), 0);
  EXPECT_EQ(daysSince2000(2000, 12, 31), 365);
  EXPECT_EQ(daysSince2000(2024, 3, 5), 8830);
  EXPECT_EQ(daysSince2000(1999, 12, 31), -1);
}

TEST(CalendarDate, LeapYears) {
  for (const int32_t year : {4, 1996, 2000, 2024, 2400}) EXPECT_TRUE(isLeapYear(year)) << year;
  for (const int32_t year : {1, 1900, 2100, 2023, 2200})
    EXPECT_FALSE(isLeapYear(year)) << year;
  EXPECT_EQ(monthLength(1900, 2), 28);
  EXPECT_EQ(monthLength(2000, 2), 29);
}

/* Walking every day from 1 January of year 1 to the end of 2500 with a
 * calendar of our own: each day's number is one more than the last, and
 * dateFromDayNumber gives the walked date back. */
TEST(CalendarDate, DateFromDayNumberInvertsDayNumber) {
  CalendarDate walked = {1, 1, 1};
  for (int32_t number = 1; walked.year <= 2500; ++number) {
    ASSERT_EQ(dayNumber(walked.year, walked.month, walked.day), number);
    const CalendarDate back = dateFromDayNumber(number);
    ASSERT_EQ(back.year, walked.year) << number;
    ASSERT_EQ(back.month, walked.month) << number;
    ASSERT_EQ(back.day, walked.day) << number;
    if (++walked.day > monthLength(walked.year, walked.month)) {
      walked.day = 1;
      if (++walked.month > 12) {
        walked.month = 1;
        ++walked.year;
      }
    }
  }
  const CalendarDate date = dateFromDaysSince2000(8830);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 5);
}

TEST(CalendarDate, TheUTCDayOfAClockReadingAndItsText) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-1-1"},
      {946684799, "1999-12-31"}, /* 2000-01-01 00:00 UTC less a second */
      {946684800, "2000-1-1"},
      {1709596800 + 86399, "2024-3-5"}, /* the last second of the day */
      {1709683200, "2024-3-6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dateText(daysSince2000AtTime(c.seconds)), c.text) << c.seconds;
  }
  EXPECT_EQ(dateText(8830), "2024-3-5");
  EXPECT_EQ(dateText(0), "2000-1-1");

  /* today() is the UTC day of the clock, whatever the local zone says. */
  const std::time_t before = std::time(nullptr);
  const int32_t day = today();
  const std::time_t after = std::time(nullptr);
  const std::tm utc = *std::gmtime(&before);
  if (daysSince2000AtTime(before) == daysSince2000AtTime(after)) { /* not across midnight */
    EXPECT_EQ(day, daysSince2000(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday));
  }
}

}  // namespace
