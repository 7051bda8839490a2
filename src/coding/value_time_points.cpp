// Dates and timestamps as std::chrono time points of the system clock (UTC).
#include "coding/calendar.h"
#include "coding/value_encoding.h"

#include <fbquery/values.h>

#include <stdexcept>
#include <string>

namespace fbquery {

namespace {

constexpr std::int64_t microsecondsPerFraction = 1000000 / fractionsPerSecond;
constexpr std::int64_t fractionsPerDay = calendar::secondsPerDay * fractionsPerSecond;

/// Floor division, so that instants before 1970 fall on the day they belong to.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    // Division truncates toward zero, so -1 / 100 is 0; as 0 * 100 is greater than -1, the result
    // is lowered to -1. The divisor must be positive.
    const std::int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

/// The checked Date of a day count; range_error outside the years 1 to 9999.
Date dateOfDay(std::int64_t daysSince1970, TimePoint point)
{
    const calendar::CivilDay civil = calendar::civilFromDays(daysSince1970);
    // The year is tested at its own width, before the casts to int below. The point is passed
    // along only for the message.
    if (civil.year < 1 || civil.year > 9999) {
        throw std::range_error(std::to_string(point.time_since_epoch().count())
                               + " microseconds after 1970-01-01 is outside the dates "
                                 "0001-01-01 to 9999-12-31 that Firebird holds");
    }
    return {static_cast<int>(civil.year), static_cast<int>(civil.month),
            static_cast<int>(civil.day)};
}

// A checked date keeps the product within 64 bits: the end of 9999 lies about 2.5 * 10^17
// microseconds after 1970.
TimePoint pointOf(std::int64_t fractions)
{
    return TimePoint(std::chrono::microseconds(fractions * microsecondsPerFraction));
}

}  // namespace

TimePoint toTimePoint(const Date& date)
{
    return pointOf(detail::daysSince1970(date) * fractionsPerDay);
}

TimePoint toTimePoint(const Timestamp& timestamp)
{
    const std::int64_t days = detail::daysSince1970(timestamp.date);
    // The time of day is added forward even before 1970: 1969-12-31 23:00 is day -1 plus 23 hours,
    // one hour before the epoch.
    return pointOf(days * fractionsPerDay + detail::encodeTime(timestamp.time));
}

Date toDate(TimePoint point)
{
    const std::int64_t micros = point.time_since_epoch().count();
    // The time of day is dropped toward the start of the day, so one microsecond before 1970 is
    // 1969-12-31.
    return dateOfDay(floorDivide(micros, fractionsPerDay * microsecondsPerFraction), point);
}

Timestamp toTimestamp(TimePoint point)
{
    // Digits finer than a fraction are floored, not rounded. One microsecond before 1970 gives
    // fraction -1, day -1 and 863999999 within that day: 1969-12-31 23:59:59.9999.
    const std::int64_t fractions
        = floorDivide(point.time_since_epoch().count(), microsecondsPerFraction);
    const std::int64_t days = floorDivide(fractions, fractionsPerDay);
    // Because days was floored, the remainder runs from 0 to fractionsPerDay - 1: never negative,
    // and small enough for an int.
    const auto ofDay = static_cast<int>(fractions - days * fractionsPerDay);
    const int seconds = ofDay / fractionsPerSecond;
    return {dateOfDay(days, point),
            {seconds / 3600, seconds / 60 % 60, seconds % 60, ofDay % fractionsPerSecond}};
}

}  // namespace fbquery
