// The value types in Firebird's own encodings (ISC_DATE, ISC_TIME,
// ISC_TIMESTAMP) and back, with the checks that keep a value Firebird cannot
// hold from being sent or written. Not installed.
#pragma once

#include <fbquery/values.h>

#include <ibase.h>

#include <cstdint>

namespace fbquery::detail {

/// The most places a NUMERIC or DECIMAL has.
inline constexpr int maxDecimalScale = 18;

/// Throws std::invalid_argument for a month or day that does not exist (or a
/// year before 1), std::range_error for a year beyond 9999.
void checkDate(const Date& date);
/// Throws std::invalid_argument for a field out of its range.
void checkTime(const Time& time);
/// Throws std::invalid_argument for a negative scale.
void checkDecimal(const Decimal& decimal);

/// Days since 1970-01-01 of a checked date.
std::int64_t daysSince1970(const Date& date);

/// The ISC_DATE of a date; throws as checkDate().
ISC_DATE encodeDate(const Date& date);
/// The ISC_TIME of a time; throws as checkTime().
ISC_TIME encodeTime(const Time& time);
/// The ISC_TIMESTAMP of a timestamp; throws as checkDate() and checkTime().
ISC_TIMESTAMP encodeTimestamp(const Timestamp& timestamp);

/// The Timestamp of an ISC_TIMESTAMP.
Timestamp decodeTimestamp(const ISC_TIMESTAMP& stamp);

}  // namespace fbquery::detail
