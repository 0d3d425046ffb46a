#include "lib_base/datefunc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib_base/stringz.h"

namespace {

// Days from 1 January of year 1 (day 1) to 30 December 1899.
constexpr int kDateDelta = 693594;
// Day number of 31 December 9999, the last day a serial can name.
constexpr int kLastDay = 3652059;

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

} // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return kMonthDays[isLeapYear(year) ? 1 : 0][month - 1];
}

double encodeDate(int year, int month, int day, int pivot, bool flag) {
    if (year == 0 && month == 0 && day == 0) return 0.0;
    if (year < 0 || month <= 0 || day <= 0) return 0.0;
    if (year < 100) {
        int p = pivot == 0 ? 1940 : pivot;
        if (p < 1900) p = 1900;
        if (p > 9999) p = 9999;
        const int century = p / 100 * 100;
        year = p <= century + year ? century + year : century + 100 + year;
    }
    if (year > 9999 || month > 12 || day > daysInMonth(year, month)) return 0.0;
    const int y = year - 1;
    int days = y * 365 + y / 4 - y / 100 + y / 400 + day;
    for (int m = 1; m < month; ++m) days += daysInMonth(year, m);
    return static_cast<double>(days - (flag ? kDateDelta + 1 : kDateDelta));
}

tDayTime splitDateTime(double value, bool flag) {
    tDayTime r;
    if (value == (flag ? -1.0 : 0.0)) return r;
    if (!std::isfinite(value)) return r;
    const double whole = std::floor(value);
    const double day = whole + kDateDelta;
    if (day < -static_cast<double>(kLastDay) || day > static_cast<double>(kLastDay) + 1) return r;
    r.day = static_cast<int>(day);
    r.millis = static_cast<int>((value - whole) * 86400000.0);
    return r;
}

bool decodeDate(double serial, int& year, int& month, int& day, bool flag) {
    year = month = day = 0;
    const tDayTime split = splitDateTime(serial, flag);
    if (split.day == 0 && split.millis == 0) return false;
    int d = split.day;
    if (!flag) --d;
    // d now counts days from 1 January of year 1 (day 0).
    if (d < 0 || d >= kLastDay) return false;
    constexpr int kD1 = 365, kD4 = kD1 * 4 + 1, kD100 = kD4 * 25 - 1, kD400 = kD100 * 4 + 1;
    int y = 1;
    y += d / kD400 * 400;
    d %= kD400;
    int i = d / kD100;
    d %= kD100;
    if (i == 4) {
        --i;
        d += kD100;
    }
    y += i * 100;
    y += d / kD4 * 4;
    d %= kD4;
    i = d / kD1;
    d %= kD1;
    if (i == 4) {
        --i;
        d += kD1;
    }
    y += i;
    int m = 1;
    while (d >= daysInMonth(y, m)) {
        d -= daysInMonth(y, m);
        ++m;
    }
    year = y;
    month = m;
    day = d + 1;
    return true;
}

int64_t fileTimeToTime(uint64_t fileTime, int64_t* out) {
    // 100 ns units between 1 January 1601 and 1 January 1970.
    constexpr uint64_t kEpochDelta = 116444736000000000ull;
    int64_t t = fileTime >= kEpochDelta ? static_cast<int64_t>((fileTime - kEpochDelta) / 10000000u)
                                        : -static_cast<int64_t>((kEpochDelta - fileTime) / 10000000u);
    struct tm local {};
    const time_t tt = static_cast<time_t>(t);
    if (localtime_r(&tt, &local)) {
        local.tm_isdst = -1;
        const time_t back = mktime(&local);
        if (back != static_cast<time_t>(-1)) t = back;
    }
    if (out) *out = t;
    return t;
}

tString getDateTimeText() {
    const time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return tString(buf);
}

void localTimeCopy(int64_t time, struct tm* record) {
    if (!record) return;
    const time_t tt = static_cast<time_t>(time);
    if (!localtime_r(&tt, record)) std::memset(record, 0, sizeof *record);
}
