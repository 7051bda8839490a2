// The value types as the ISO text Query::text() writes, and back.
#include "coding/value_encoding.h"

#include "coding/iso_datetime.h"
#include "coding/lossless_text.h"

#include <fbquery/typed_reads.h>

#include <ostream>
#include <stdexcept>

namespace fbquery {

namespace {

// The writer returns the end of what it wrote and adds no terminator, so the string is built from
// the pair of pointers. Callers pass a checked encoding; a full timestamp then takes 24 characters
// of the buffer.
template <typename Encoded, typename Write>
std::string written(const Encoded& value, Write write)
{
    char buffer[detail::textRoom];
    return std::string(buffer, write(value, buffer));
}

}  // namespace

std::string toText(const Date& date) { return written(detail::encodeDate(date), detail::isoDate); }

std::string toText(const Time& time) { return written(detail::encodeTime(time), detail::isoTime); }

std::string toText(const Timestamp& timestamp)
{
    return written(detail::encodeTimestamp(timestamp), detail::isoTimestamp);
}

std::string toText(const Decimal& decimal)
{
    detail::checkDecimal(decimal);
    // The scale changes sign because a Decimal counts places after the point and exactDecimal()
    // takes a power of ten: units -5 with scale 2 gives "-0.05". Scale 0 writes no point. Both
    // paths of exactDecimal() return a string, so the dereference holds.
    return *detail::exactDecimal(decimal.units, -decimal.scale);
}

std::optional<Date> parseDate(std::string_view text)
{
    ISC_DATE date = 0;
    if (!detail::parseIsoDate(text, date)) {
        return std::nullopt;
    }
    return detail::dateOf(date);
}

std::optional<Time> parseTime(std::string_view text)
{
    ISC_TIME time = 0;
    if (!detail::parseIsoTime(text, time)) {
        return std::nullopt;
    }
    return detail::timeOf(time);
}

std::optional<Timestamp> parseTimestamp(std::string_view text)
{
    ISC_TIMESTAMP stamp{};
    if (!detail::parseIsoTimestamp(text, stamp)) {
        return std::nullopt;
    }
    return detail::decodeTimestamp(stamp);
}

std::optional<Decimal> parseDecimal(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::size_t whole = point == std::string_view::npos ? text.size() : point;
    // At least one digit must stand on each side of a point: "", "-" and ".5" have whole 0, and
    // "5." has whole + 1 equal to its size. Without a point whole is the size itself, so "5"
    // passes.
    if (whole == 0 || whole + 1 == text.size()) {
        return std::nullopt;
    }
    // The magnitude, which may reach 2^63 for the least value.
    std::uint64_t magnitude = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the first point is skipped; a second one reaches the digit test and fails it.
        if (i == whole) {
            continue;
        }
        // A character below '0', such as a blank, '+' or '.', wraps to a huge unsigned number, so
        // the single comparison with 9 refuses it as well.
        const auto digit = static_cast<unsigned>(text[i] - '0');
        if (digit > 9 || __builtin_mul_overflow(magnitude, 10u, &magnitude)
            || __builtin_add_overflow(magnitude, digit, &magnitude)) {
            return std::nullopt;
        }
    }
    const std::uint64_t limit = std::uint64_t{1} << 63;
    // The negative side reaches one further: 9223372036854775808 is accepted only after a minus
    // sign.
    if (magnitude > limit - (negative ? 0 : 1)) {
        return std::nullopt;
    }
    Decimal decimal;
    // The negation is done unsigned because 2^63 has no positive int64_t to negate. "-0" becomes
    // plain 0 and loses its sign.
    decimal.units = negative ? static_cast<std::int64_t>(0 - magnitude)
                             : static_cast<std::int64_t>(magnitude);
    // Trailing zeros count: "-12.50" gives units -1250 and scale 2, so toText() writes the same
    // text again.
    decimal.scale = point == std::string_view::npos ? 0 : static_cast<int>(text.size() - whole - 1);
    return decimal;
}

namespace {

/// The checked text, or the fields as they are: a stream shows any value.
template <typename Value, typename Fields>
std::ostream& shown(std::ostream& out, const Value& value, Fields fields)
{
    // toText() finishes or throws before anything is inserted, so the fields never follow half a
    // text. Two handlers are needed because invalid_argument is a logic_error but range_error is a
    // runtime_error; other exceptions, such as bad_alloc, pass through.
    try {
        return out << toText(value);
    } catch (const std::logic_error&) {
    } catch (const std::range_error&) {
    }
    return fields(out);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Date& date)
{
    // The return type is spelled out because a deduced one would be std::ostream by value, which
    // cannot be copied.
    return shown(out, date, [&](std::ostream& o) -> std::ostream& {
        return o << "Date{" << date.year << ", " << date.month << ", " << date.day << "}";
    });
}

std::ostream& operator<<(std::ostream& out, const Time& time)
{
    return shown(out, time, [&](std::ostream& o) -> std::ostream& {
        return o << "Time{" << time.hour << ", " << time.minute << ", " << time.second << ", "
                 << time.fraction << "}";
    });
}

std::ostream& operator<<(std::ostream& out, const Timestamp& timestamp)
{
    return shown(out, timestamp, [&](std::ostream& o) -> std::ostream& {
        // Each half goes through its own operator, so a valid one still shows as ISO text:
        // "Timestamp{2024-06-01, Time{25, 0, 0, 0}}".
        return o << "Timestamp{" << timestamp.date << ", " << timestamp.time << "}";
    });
}

std::ostream& operator<<(std::ostream& out, const Decimal& decimal)
{
    // Only a negative scale gets this far, as in "Decimal{5, -1}".
    return shown(out, decimal, [&](std::ostream& o) -> std::ostream& {
        return o << "Decimal{" << decimal.units << ", " << decimal.scale << "}";
    });
}

}  // namespace fbquery
