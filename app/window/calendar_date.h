/*
 * Calendar dates: a few integer functions on dates of the proleptic
 * Gregorian calendar.
 *
 * The program records the day of its last update check (mrd_app.h); days
 * are counted as integers so that they store and compare simply.  A day
 * number counts 1 January of year 1 as day 1 (1 January 1970 is 719163,
 * 1 January 2000 is 730120); a day since 2000 is a day number less 730120,
 * so 1 January 2000 is 0.  Dates are written as year, "-", month, "-",
 * day in decimal without leading zeros ("2024-3-5").
 *
 * Divisions truncate toward zero, so the functions answer as described for
 * dates from year 1 on; earlier ones are not dates of this calendar.
 */
#ifndef CALENDAR_DATE_H
#define CALENDAR_DATE_H

#include <cstdint>
#include <string>

struct CalendarDate {
  int32_t year;
  int32_t month; /* 1-12 */
  int32_t day;   /* 1-31 */
};

bool isLeapYear(int32_t year);

/* The days of the month: 31, 28, 31, 30, ..., with 29 for February of a
 * leap year. */
int32_t monthLength(int32_t year, int32_t month);

int32_t dayNumber(int32_t year, int32_t month, int32_t day);
int32_t daysSince2000(int32_t year, int32_t month, int32_t day);

/* The date of a day number from 1 on, the inverse of dayNumber. */
CalendarDate dateFromDayNumber(int32_t number);
CalendarDate dateFromDaysSince2000(int32_t days);

/* The day since 2000 of the UTC date at that many seconds after
 * 1970-01-01 00:00 UTC. */
int32_t daysSince2000AtTime(int64_t seconds_since_1970);

/* The day since 2000 of today's UTC date, by the system clock. */
int32_t today();

/* The date of the day since 2000 as "year-month-day". */
std::string dateText(int32_t days);

#endif
