// The conversions of Query::get<T>() that the inline dispatch leaves out of
// line: rare kinds, and the exactness checks behind a refusal.
#include "coding/lossless_text.h"
#include "coding/value_encoding.h"
#include "statement/firebird4_values.h"

#include <fbquery/typed_reads.h>

#include <charconv>
#include <cmath>

namespace fbquery::detail {

namespace {

constexpr std::int64_t powersOfTen[] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000,
                                        100000000000,
                                        1000000000000,
                                        10000000000000,
                                        100000000000000,
                                        1000000000000000,
                                        10000000000000000,
                                        100000000000000000,
                                        1000000000000000000};
constexpr int largestPower = 18;

/// value × 10^places (places ≥ 0) when it fits in 64 bits.
bool timesPowerOfTen(std::int64_t value, int places, std::int64_t& result)
{
    if (value == 0) {
        result = 0;
        return true;
    }
    if (places > largestPower) {
        return false;
    }
    return !__builtin_mul_overflow(value, powersOfTen[places], &result);
}

/// The exact decimal of a finite double, when its units fit in 64 bits and
/// it has at most detail::maxDecimalScale places; the fewest places that hold it.
bool binaryDecimal(double value, Decimal& decimal)
{
    if (!std::isfinite(value)) {
        return false;
    }
    if (value == 0) {
        decimal = {0, 0};
        return true;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    // value = mantissa × 2^exponent, the mantissa odd: then mantissa × 5^k / 10^k
    // for k = −exponent has no trailing zero digit.
    auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    while ((mantissa & 1) == 0) {
        mantissa >>= 1;
        ++exponent;
    }
    if (exponent >= 0) {
        // Up to 2^63 for a negative value, below it for a positive one.
        const std::uint64_t limit = (std::uint64_t{1} << 63) - (value < 0 ? 0 : 1);
        if (exponent > 63 || static_cast<std::uint64_t>(mantissa) > (limit >> exponent)) {
            return false;
        }
        const std::uint64_t magnitude = static_cast<std::uint64_t>(mantissa) << exponent;
        decimal = {value < 0 ? static_cast<std::int64_t>(0 - magnitude)
                             : static_cast<std::int64_t>(magnitude),
                   0};
        return true;
    }
    const int places = -exponent;
    if (places > detail::maxDecimalScale) {
        return false;
    }
    std::int64_t power = 1;
    for (int i = 0; i < places; ++i) {
        power *= 5;
    }
    std::int64_t units = 0;
    if (__builtin_mul_overflow(mantissa, power, &units)) {
        return false;
    }
    decimal.scale = places;
    decimal.units = value < 0 ? -units : units;
    return true;
}

double floatingValue(const XSQLVAR& column)
{
    return (column.sqltype & ~1) == SQL_FLOAT ? slotValue<float>(column.sqldata)
                                              : slotValue<double>(column.sqldata);
}

}  // namespace

bool unscaled(std::int64_t stored, int scale, std::int64_t& value)
{
    if (scale > 0) {
        return timesPowerOfTen(stored, scale, value);
    }
    if (stored == 0) {
        value = 0;
        return true;
    }
    // 10^19 is past every 64-bit integer, so that a non-zero one leaves a fraction.
    if (-scale > largestPower || stored % powersOfTen[-scale] != 0) {
        return false;
    }
    value = stored / powersOfTen[-scale];
    return true;
}

bool floatingInteger(const XSQLVAR& column, std::int64_t& value)
{
    const double number = floatingValue(column);
    // −2^63 and 2^63 are exact doubles; NaN fails both comparisons.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)
        || std::trunc(number) != number) {
        return false;
    }
    value = static_cast<std::int64_t>(number);
    return true;
}

double nearestDoubleSlow(std::int64_t stored, int scale)
{
    // The exact decimal text, read back with correct rounding.
    const std::string text = *detail::exactDecimal(stored, scale);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        const double magnitude = scale < 0 ? 0.0 : HUGE_VAL;
        return stored < 0 ? -magnitude : magnitude;
    }
    return value;
}

bool exactFloat(std::int64_t stored, int scale, float& value)
{
    // A value a float holds is a double too: the nearest double is that float.
    const double nearest = scale == 0 ? static_cast<double>(stored) : nearestDouble(stored, scale);
    const auto narrowed = static_cast<float>(nearest);
    Decimal exact;
    if (static_cast<double>(narrowed) != nearest || !binaryDecimal(narrowed, exact)
        || compare(exact, Decimal{stored, -scale}) != 0) {
        return false;
    }
    value = narrowed;
    return true;
}

bool scaledDecimal(std::int64_t stored, int scale, Decimal& value)
{
    value.scale = 0;
    return timesPowerOfTen(stored, scale, value.units);
}

bool floatingDecimal(const XSQLVAR& column, Decimal& value)
{
    return binaryDecimal(floatingValue(column), value);
}

bool int128Whole(const XSQLVAR& column, std::int64_t& value)
{
    return int128Integer(column, value);
}

bool int128Units(const XSQLVAR& column, std::int64_t& value)
{
    XSQLVAR unscaledColumn = column;
    unscaledColumn.sqlscale = 0;
    return int128Integer(unscaledColumn, value);
}

double wideNearestDouble(const XSQLVAR& column)
{
    double value = 0;
    firebird4Double(column, value);
    return value;
}

}  // namespace fbquery::detail
