// The text that Query::text() gives numbers, dates and times: exact, in the
// forms Firebird's CAST reads back as the same value. Not installed.
#pragma once

#include "coding/calendar.h"

#include <ibase.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace fbquery {

namespace detail {

/// Room every writer below needs.
inline constexpr std::size_t textRoom = 40;

/// Writes `digits` decimal digits of value, zero-padded on the left.
inline char* padded(std::uint32_t value, int digits, char* out)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

/// YYYY-MM-DD of the proleptic Gregorian calendar that Firebird's dates use;
/// a year beyond 9999 takes more digits, one before year 1 a sign.
inline char* isoDate(ISC_DATE date, char* out)
{
    const calendar::CivilDay civil
        = calendar::civilFromDays(static_cast<std::int64_t>(date) - calendar::iscDateEpoch);
    const std::int64_t year = civil.year;
    const std::uint32_t month = civil.month;
    const std::uint32_t day = civil.day;

    if (year < 0) {
        *out++ = '-';
    }
    const std::uint64_t magnitude
        = year < 0 ? static_cast<std::uint64_t>(-year) : static_cast<std::uint64_t>(year);
    out = magnitude <= 9999 ? padded(static_cast<std::uint32_t>(magnitude), 4, out)
                            : std::to_chars(out, out + 20, magnitude).ptr;
    *out++ = '-';
    out = padded(month, 2, out);
    *out++ = '-';
    return padded(day, 2, out);
}

/// HH:MM:SS.ffff; hours past 23 (not a valid time) take as many digits as they need.
inline char* isoTime(ISC_TIME time, char* out)
{
    // ISC_TIME counts ten-thousandths of a second.
    const std::uint32_t fraction = time % ISC_TIME_SECONDS_PRECISION;
    const std::uint32_t seconds = time / ISC_TIME_SECONDS_PRECISION;
    const std::uint32_t hours = seconds / 3600;
    out = hours <= 99 ? padded(hours, 2, out) : std::to_chars(out, out + 10, hours).ptr;
    *out++ = ':';
    out = padded(seconds / 60 % 60, 2, out);
    *out++ = ':';
    out = padded(seconds % 60, 2, out);
    *out++ = '.';
    return padded(fraction, 4, out);
}

/// The date, a blank, then the time.
inline char* isoTimestamp(const ISC_TIMESTAMP& stamp, char* out)
{
    out = isoDate(stamp.timestamp_date, out);
    *out++ = ' ';
    return isoTime(stamp.timestamp_time, out);
}

/// The shortest text that reads back to the same value ("0.1", "1e+300", "-0");
/// "inf", "-inf" and "nan", as Firebird writes them, for the others.
template <typename Floating>
inline char* shortestText(Floating value, char* out)
{
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    return std::to_chars(out, out + textRoom, value).ptr;
}

/**
 * @brief The exact decimal of stored × 10^scale: for a negative scale exactly
 *        −scale digits after the point ("0.10", "-0.05"), never through a double.
 *
 * A positive scale, which Firebird does not give a result column, appends zeros.
 */
inline std::optional<std::string> exactDecimal(std::int64_t stored, int scale)
{
    const bool negative = stored < 0;
    const std::uint64_t magnitude
        = negative ? 0 - static_cast<std::uint64_t>(stored) : static_cast<std::uint64_t>(stored);
    char digits[20];
    const auto count
        = static_cast<std::size_t>(std::to_chars(digits, digits + 20, magnitude).ptr - digits);
    if (scale >= 0) {
        const std::size_t zeros = magnitude == 0 ? 0 : static_cast<std::size_t>(scale);
        std::optional<std::string> text(std::in_place, (negative ? 1 : 0) + count + zeros, '0');
        char* out = text->data();
        if (negative) {
            *out++ = '-';
        }
        std::memcpy(out, digits, count);
        return text;
    }
    const auto places = static_cast<std::size_t>(-scale);
    const std::size_t whole = count > places ? count - places : 0;
    std::optional<std::string> text(std::in_place,
                                    (negative ? 1 : 0) + (whole > 0 ? whole : 1) + 1 + places, '0');
    char* out = text->data();
    if (negative) {
        *out++ = '-';
    }
    std::memcpy(out, digits, whole);
    out += whole > 0 ? whole : 1;
    *out++ = '.';
    // The zeros between the point and the first digit are there already.
    std::memcpy(out + (places - (count - whole)), digits + whole, count - whole);
    return text;
}

}  // namespace detail

}  // namespace fbquery
