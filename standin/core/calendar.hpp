// The stand-in calendar, shared by every library file: time is days since
// 1950 UTC, 1950 Jan 1 00:00 being day 1.0, on the proleptic Gregorian calendar.
#pragma once
#include <cstdint>

namespace standin {

struct Date {
    int64_t year;
    int month, dom, doy;
};

bool is_leap(int64_t year);
int days_in_month(int64_t year, int month);

// Whole day number (1 = 1950 Jan 1) of a date; month and day may run over.
int64_t day_number(int64_t year, int64_t month, int64_t day);

// The date of a whole day number.
Date date_of(int64_t dayNumber);

} // namespace standin
