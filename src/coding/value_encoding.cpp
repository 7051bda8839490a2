// Date, Time and Timestamp to and from ISC_DATE, ISC_TIME and ISC_TIMESTAMP.
#include "coding/value_encoding.h"

#include "coding/calendar.h"

#include <fbquery/typed_reads.h>

#include <stdexcept>
#include <string>

namespace fbquery {

namespace detail {

void checkDate(const Date& date)
{
    // The general test below would refuse a default Date too, since its month is under 1; testing
    // it first gives the unset value a message of its own.
    if (date.year == 0 && date.month == 0 && date.day == 0) {
        throw std::invalid_argument("year 0, month 0, day 0 is not a date: a Date{} holds no"
                                    " date until its year, month and day are given");
    }
    // The month is tested before daysIn() is asked, so daysIn() sees only months 1 to 12. A year
    // past 9999 skips the day-length test: 10000-02-31 goes on to the range_error below, while
    // 10000-13-01 is refused here.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.year < 1
        || (date.year <= 9999 && date.day > calendar::daysIn(date.year, date.month))) {
        throw std::invalid_argument("year " + std::to_string(date.year) + ", month "
                                    + std::to_string(date.month) + ", day "
                                    + std::to_string(date.day) + " is not a date");
    }
    if (date.year > 9999) {
        throw std::range_error("the year " + std::to_string(date.year)
                               + " is past 9999, the last that Firebird's dates reach");
    }
}

void checkTime(const Time& time)
{
    // Second 60 is refused, so a leap second has no encoding here.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0
        || time.second > 59 || time.fraction < 0 || time.fraction >= fractionsPerSecond) {
        throw std::invalid_argument("hour " + std::to_string(time.hour) + ", minute "
                                    + std::to_string(time.minute) + ", second "
                                    + std::to_string(time.second) + ", fraction "
                                    + std::to_string(time.fraction) + " is not a time of day");
    }
}

void checkDecimal(const Decimal& decimal)
{
    if (decimal.scale < 0) {
        throw std::invalid_argument("a Decimal's scale counts digits after the point: "
                                    + std::to_string(decimal.scale) + " is below 0");
    }
}

std::int64_t daysSince1970(const Date& date)
{
    checkDate(date);
    return calendar::daysFromCivil(date.year, date.month, date.day);
}

ISC_DATE encodeDate(const Date& date)
{
    // The check inside daysSince1970() limits the day count to the years 1 to 9999 before it is
    // moved to the ISC_DATE epoch and narrowed.
    return static_cast<ISC_DATE>(daysSince1970(date) + calendar::iscDateEpoch);
}

ISC_TIME encodeTime(const Time& time)
{
    checkTime(time);
    // The largest checked time, 23:59:59.9999, gives 86399 * 10000 + 9999 = 863999999, which fits
    // an int.
    return static_cast<ISC_TIME>(
        ((time.hour * 60 + time.minute) * 60 + time.second) * fractionsPerSecond + time.fraction);
}

ISC_TIMESTAMP encodeTimestamp(const Timestamp& timestamp)
{
    // Braces evaluate left to right, so when both halves are bad the date's exception is the one
    // thrown.
    return {encodeDate(timestamp.date), encodeTime(timestamp.time)};
}

Timestamp decodeTimestamp(const ISC_TIMESTAMP& stamp)
{
    // Nothing is checked in this direction: a stamp outside the encodable range still becomes
    // fields.
    return {detail::dateOf(stamp.timestamp_date), detail::timeOf(stamp.timestamp_time)};
}

}  // namespace detail

namespace detail {

Date dateOf(ISC_DATE date)
{
    // Widening to 64 bits comes first, so that subtracting the epoch cannot overflow for a date
    // near the ends of ISC_DATE.
    const calendar::CivilDay civil
        = calendar::civilFromDays(static_cast<std::int64_t>(date) - calendar::iscDateEpoch);
    return {static_cast<int>(civil.year), static_cast<int>(civil.month),
            static_cast<int>(civil.day)};
}

Time timeOf(ISC_TIME time)
{
    // An ISC_TIME past a day (which no valid TIME is) keeps its hours.
    const auto seconds = static_cast<int>(time / fractionsPerSecond);
    // For 452967890 the seconds are 45296: 45296 / 3600 = 12, 754 % 60 = 34 and 45296 % 60 = 56,
    // with 7890 left over, which is 12:34:56.7890.
    return {seconds / 3600, seconds / 60 % 60, seconds % 60,
            static_cast<int>(time % fractionsPerSecond)};
}

}  // namespace detail

}  // namespace fbquery
