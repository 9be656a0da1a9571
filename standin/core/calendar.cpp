// The stand-in calendar (see calendar.hpp), once in the core.
#include "calendar.hpp"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Counting January and February as the last months of the previous year puts any leap day at
    // the end of the computed year; for 2000-02-29, y becomes 1999.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from March 1: m=3 gives (153*0+2)/5 = 0, and m=1 gives (153*10+2)/5
    // = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t &y, int &m, int &d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Subtracts the leap days already passed in the 400-year era, so yoe stays in 0..399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// 1950-01-01 is day 1, so callers subtract kDay1 and add 1; day_number(1950, 1, 1) is 1.
const int64_t kDay1 = days_from_civil(1950, 1, 1);

} // namespace

namespace standin {

bool is_leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int64_t y, int m) {
    static const int dim[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : dim[m - 1];
}

int64_t day_number(int64_t y, int64_t m, int64_t d) {
    // Months beyond 1..12 roll into the neighbouring years.
    int64_t m0 = m - 1;
    // Floors the month index for negative months: m=0 gives m0=-1, yr=y-1 and then m0=11, which is
    // December of the year before. A day past the month's end is simply added as days.
    int64_t yr = y + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    m0 -= (yr - y) * 12;
    return days_from_civil(yr, m0 + 1, 1) + (d - 1) - kDay1 + 1;
}

Date date_of(int64_t dayNumber) {
    Date t{};
    civil_from_days(kDay1 + dayNumber - 1, t.year, t.month, t.dom);
    // Day of the year is the distance from January 1 of the same year, plus 1.
    t.doy = static_cast<int>(dayNumber - day_number(t.year, 1, 1) + 1);
    return t;
}

} // namespace standin
