// The proleptic Gregorian calendar that Firebird's dates use, as day counts
// from 1970-01-01; shared by the text writers, the ISO readers and the value
// types. Not installed.
#pragma once

#include <cstdint>

namespace fbquery::calendar {

/// The day ISC_DATE counts from, 1858-11-17, as days before 1970-01-01.
inline constexpr std::int64_t iscDateEpoch = 40587;
/// Days from 1970-01-01 to 0000-03-01, the start of the shifted years below.
inline constexpr std::int64_t shiftedEpoch = 719468;
/// Days in 400 years: the calendar repeats after them.
inline constexpr std::int64_t daysPerEra = 146097;
/// Seconds in a day.
inline constexpr std::int64_t secondsPerDay = 86400;

inline bool isLeap(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

/// Days of the month (1 to 12) in that year.
inline int daysIn(std::int64_t year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

/// A day of the calendar; the year may be any, the month and day are valid.
struct CivilDay {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

/// The day that many days after 1970-01-01 (before it when negative).
inline CivilDay civilFromDays(std::int64_t daysSince1970)
{
    // Days since 0000-03-01 in 400-year eras, so that the leap day ends a year.
    const std::int64_t days = daysSince1970 + shiftedEpoch;
    const std::int64_t era = (days >= 0 ? days : days - (daysPerEra - 1)) / daysPerEra;
    const auto dayOfEra = static_cast<std::uint32_t>(days - era * daysPerEra);
    const std::uint32_t yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::uint32_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::uint32_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

/// Days from 1970-01-01 to the day (valid for every year).
inline std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    const std::int64_t shifted = month <= 2 ? year - 1 : year;
    const std::int64_t era = (shifted >= 0 ? shifted : shifted - 399) / 400;
    const std::int64_t yearOfEra = shifted - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * daysPerEra + dayOfEra - shiftedEpoch;
}

}  // namespace fbquery::calendar
