#pragma once
// xBase date serial numbers and the small time helpers around them.
//
// A date serial is a double counting days. With the date-base flag clear day 0 is 30 December 1899
// (1 January 1900 is 2); with it set day 0 is 31 December 1899 (1 January 1900 is 1). Callers pass
// the flag as "the program-language value is 2". A date of 0 (-1 with the flag) means no date; the
// fraction of a date-time is the time of day.
#include <cstdint>
#include <ctime>

class tString;

// Serial of a date, 0 for an invalid one (year, month and day all 0 give 0 as well, validly).
// A year below 100 is expanded around the pivot year (0 means 1940): with the default pivot 40-99
// are 1940-1999 and 0-39 are 2000-2039.
double encodeDate(int year, int month, int day, int pivot = 0, bool flag = false);

// Year, month and day of a serial. No date (and anything outside years 1 to 9999) gives 0, 0, 0 and
// false.
bool decodeDate(double serial, int& year, int& month, int& day, bool flag = false);

// The milliseconds of the day and the day number counted from 1 January of year 1
// (floor(value) + 693,594); both 0 for no date or a value outside the calendar.
struct tDayTime {
    int millis = 0;
    int day = 0;
};
tDayTime splitDateTime(double value, bool flag = false);

// True for a leap year of the Gregorian calendar.
bool isLeapYear(int year);
// Days of a month (1-12) of a year; 0 for another month.
int daysInMonth(int year, int month);

// A Windows file time (100 ns units since 1601, UTC) as a C time value, through local time and
// mktime as the Windows build does; stored in *out when out is not null.
int64_t fileTimeToTime(uint64_t fileTime, int64_t* out = nullptr);

// The current local date and time as "dd/mm/yyyy hh:mm:ss".
tString getDateTimeText();

// The local time of a C time value copied into record; record is zero-filled when the value has no
// local time.
void localTimeCopy(int64_t time, struct tm* record);
