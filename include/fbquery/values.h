/**
 * @file values.h
 * @brief Firebird's DATE, TIME, TIMESTAMP and exact NUMERIC / DECIMAL values as
 *        C++ types: comparison, the ISO text that Query::text() writes, and
 *        conversion to and from std::chrono time points.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace fbquery {

/// A day of the proleptic Gregorian calendar, as a DATE holds it: Firebird's
/// dates run from 0001-01-01 to 9999-12-31. A value-initialised Date{} (year,
/// month and day 0) is no date: every use of it is refused, saying so.
struct Date {
    int year{};   ///< 1 to 9999
    int month{};  ///< 1 to 12
    int day{};    ///< 1 to the month's last day
};

/// A time of day as a TIME holds it, to a ten-thousandth of a second.
struct Time {
    int hour{};      ///< 0 to 23
    int minute{};    ///< 0 to 59
    int second{};    ///< 0 to 59
    int fraction{};  ///< ten-thousandths of a second, 0 to 9999 (Firebird's unit)
};

/// A date and a time of day, as a TIMESTAMP holds them.
struct Timestamp {
    Date date;  ///< the day
    Time time;  ///< the time of that day
};

/// An exact decimal number, units × 10^−scale, as NUMERIC and DECIMAL hold one:
/// {1234, 2} is 12.34. Comparison is by value, so {10, 1} == {1, 0}.
struct Decimal {
    std::int64_t units{};  ///< the number without its decimal point
    int scale{};           ///< digits after the point; 0 or more
};

/// Ten-thousandths of a second: the unit of Time::fraction.
inline constexpr int fractionsPerSecond = 10000;

/// Points in time of the system clock in microseconds, which reach every
/// timestamp from 0001-01-01 to 9999-12-31 (in nanoseconds, the clock's own
/// unit here, they reach the years 1678 to 2261 only).
using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

/// @name Comparison
/// Dates, times and timestamps compare field by field, as the calendar orders
/// them; decimals by the value they stand for.
/// @{

/// Same year, month and day.
inline bool operator==(const Date& a, const Date& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}
/// Earlier in the calendar.
inline bool operator<(const Date& a, const Date& b)
{
    if (a.year != b.year) {
        return a.year < b.year;
    }
    return a.month != b.month ? a.month < b.month : a.day < b.day;
}
/// Same hour, minute, second and fraction.
inline bool operator==(const Time& a, const Time& b)
{
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second
           && a.fraction == b.fraction;
}
/// Earlier in the day.
inline bool operator<(const Time& a, const Time& b)
{
    if (a.hour != b.hour) {
        return a.hour < b.hour;
    }
    if (a.minute != b.minute) {
        return a.minute < b.minute;
    }
    return a.second != b.second ? a.second < b.second : a.fraction < b.fraction;
}
/// Same date and time.
inline bool operator==(const Timestamp& a, const Timestamp& b)
{
    return a.date == b.date && a.time == b.time;
}
/// Earlier.
inline bool operator<(const Timestamp& a, const Timestamp& b)
{
    return a.date < b.date || (a.date == b.date && a.time < b.time);
}

/// −1, 0 or 1 as a is less than, equal to or greater than b, by value.
int compare(const Decimal& a, const Decimal& b);
/// Same value: {10, 1} == {1, 0}.
inline bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
/// Smaller value.
inline bool operator<(const Decimal& a, const Decimal& b) { return compare(a, b) < 0; }

/// Not ==.
inline bool operator!=(const Date& a, const Date& b) { return !(a == b); }
/// b < a.
inline bool operator>(const Date& a, const Date& b) { return b < a; }
/// Not b < a.
inline bool operator<=(const Date& a, const Date& b) { return !(b < a); }
/// Not a < b.
inline bool operator>=(const Date& a, const Date& b) { return !(a < b); }
/// Not ==.
inline bool operator!=(const Time& a, const Time& b) { return !(a == b); }
/// b < a.
inline bool operator>(const Time& a, const Time& b) { return b < a; }
/// Not b < a.
inline bool operator<=(const Time& a, const Time& b) { return !(b < a); }
/// Not a < b.
inline bool operator>=(const Time& a, const Time& b) { return !(a < b); }
/// Not ==.
inline bool operator!=(const Timestamp& a, const Timestamp& b) { return !(a == b); }
/// b < a.
inline bool operator>(const Timestamp& a, const Timestamp& b) { return b < a; }
/// Not b < a.
inline bool operator<=(const Timestamp& a, const Timestamp& b) { return !(b < a); }
/// Not a < b.
inline bool operator>=(const Timestamp& a, const Timestamp& b) { return !(a < b); }
/// Not ==.
inline bool operator!=(const Decimal& a, const Decimal& b) { return !(a == b); }
/// b < a.
inline bool operator>(const Decimal& a, const Decimal& b) { return b < a; }
/// Not b < a.
inline bool operator<=(const Decimal& a, const Decimal& b) { return !(b < a); }
/// Not a < b.
inline bool operator>=(const Decimal& a, const Decimal& b) { return !(a < b); }

/// @}
/// @name ISO text
/// The text Query::text() gives a column of the kind, and back. Writing a
/// value Firebird cannot hold (a 30 February, a year 0, an hour 24, a
/// negative scale) throws std::invalid_argument, a year beyond 9999
/// std::range_error.
/// @{

/// "YYYY-MM-DD".
std::string toText(const Date& date);
/// "HH:MM:SS.ffff".
std::string toText(const Time& time);
/// "YYYY-MM-DD HH:MM:SS.ffff".
std::string toText(const Timestamp& timestamp);
/// The digits with `scale` of them after a point: "12.34", "-0.05", "0.10", "7".
std::string toText(const Decimal& decimal);

/// "YYYY-MM-DD" of a date Firebird holds; std::nullopt for any other text.
std::optional<Date> parseDate(std::string_view text);
/// "HH:MM:SS", optionally with one to four digits of a second after a '.';
/// std::nullopt for any other text.
std::optional<Time> parseTime(std::string_view text);
/// A parseDate() text, one blank, a parseTime() text; std::nullopt otherwise.
std::optional<Timestamp> parseTimestamp(std::string_view text);
/// An optional '-', digits, optionally a '.' and more digits (the scale is
/// their count, so "0.10" is {10, 2}); std::nullopt for any other text and for
/// digits beyond the 64-bit range of Decimal::units.
std::optional<Decimal> parseDecimal(std::string_view text);

/// The text, for streams; a value toText() refuses shows its fields.
std::ostream& operator<<(std::ostream& out, const Date& date);
/// The text, for streams.
std::ostream& operator<<(std::ostream& out, const Time& time);
/// The text, for streams.
std::ostream& operator<<(std::ostream& out, const Timestamp& timestamp);
/// The text, for streams.
std::ostream& operator<<(std::ostream& out, const Decimal& decimal);

/// @}
/// @name Time points
/// Dates and timestamps taken as UTC. A date or timestamp Firebird cannot
/// hold throws as toText() does; a time point outside 0001-01-01 …
/// 9999-12-31 23:59:59.9999 throws std::range_error.
/// @{

/// The date's midnight.
TimePoint toTimePoint(const Date& date);
/// The timestamp's instant.
TimePoint toTimePoint(const Timestamp& timestamp);
/// The day the instant falls on.
Date toDate(TimePoint point);
/// The instant, to the ten-thousandth of a second at or before it.
Timestamp toTimestamp(TimePoint point);

/// The day the instant falls on, from a time point of any unit (such as
/// `std::chrono::system_clock::now()`).
template <class Duration>
Date toDate(std::chrono::time_point<std::chrono::system_clock, Duration> point)
{
    return toDate(std::chrono::floor<std::chrono::microseconds>(point));
}
/// The instant from a time point of any unit, to the ten-thousandth of a
/// second at or before it.
template <class Duration>
Timestamp toTimestamp(std::chrono::time_point<std::chrono::system_clock, Duration> point)
{
    return toTimestamp(std::chrono::floor<std::chrono::microseconds>(point));
}

/// @}

}  // namespace fbquery
