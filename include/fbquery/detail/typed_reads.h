/**
 * @file typed_reads.h
 * @brief Internal: the definitions behind Query::get<T>(): one dispatch on the
 *        column's type code per value, inline, with nothing built for
 *        fixed-size kinds. Included by query.h; not for direct use.
 */
#pragma once

#include <fbquery/detail/compiler.h>
#include <fbquery/export.h>
#include <fbquery/query.h>
#include <fbquery/values.h>

#include <ibase.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace fbquery {

/// What Query::get<T>() is made of; not for direct use.
namespace detail {

/// Reads a T from a row slot of any alignment.
template <class T>
inline T slotValue(const void* slot)
{
    T value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

/// Throws std::invalid_argument: the column's kind does not convert to `target`.
[[noreturn]] FBQUERY_EXPORT void refuseKind(Query& query, int index, const char* target);
/// Throws std::range_error: the column's value does not fit `target` exactly.
[[noreturn]] FBQUERY_EXPORT void refuseValue(Query& query, int index, const char* target);
/// Throws std::out_of_range: no column has that label.
[[noreturn]] FBQUERY_EXPORT void refuseName(std::string_view name);

/// The value of an integer slot scaled by 10^scale (scale not 0), when it is
/// a whole number in 64 bits.
FBQUERY_EXPORT bool unscaled(std::int64_t stored, int scale, std::int64_t& value);
/// A FLOAT or DOUBLE PRECISION column's value, when it is a whole number in 64 bits.
FBQUERY_EXPORT bool floatingInteger(const XSQLVAR& column, std::int64_t& value);
/// stored × 10^scale rounded to the nearest double, for any scale and value.
FBQUERY_EXPORT double nearestDoubleSlow(std::int64_t stored, int scale);
/// stored × 10^scale, when a float holds it exactly.
FBQUERY_EXPORT bool exactFloat(std::int64_t stored, int scale, float& value);
/// stored × 10^scale as a Decimal, when one holds it (scale > 0).
FBQUERY_EXPORT bool scaledDecimal(std::int64_t stored, int scale, Decimal& value);
/// A FLOAT or DOUBLE PRECISION column's value as a Decimal, when one holds it exactly.
FBQUERY_EXPORT bool floatingDecimal(const XSQLVAR& column, Decimal& value);
/// Bytes of a CHAR column's slot that hold its declared characters: all of
/// them for a one-byte character set, fewer when the client padded a
/// multi-byte set's value to its longest characters.
FBQUERY_EXPORT std::size_t fixedTextLength(const XSQLVAR& column);
/// The date of an ISC_DATE.
FBQUERY_EXPORT Date dateOf(ISC_DATE date);
/// The time of an ISC_TIME.
FBQUERY_EXPORT Time timeOf(ISC_TIME time);

/// 10^0 … 10^22, each exact as a double.
inline constexpr double exactPowersOfTen[]
    = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// stored × 10^scale (scale below 0) rounded to the nearest double: one
/// division when both operands are exact doubles, which IEEE rounds correctly.
inline double nearestDouble(std::int64_t stored, int scale)
{
    constexpr std::int64_t exactLimit = std::int64_t{1} << 53;
    if (scale < 0 && scale >= -22 && stored >= -exactLimit && stored <= exactLimit) {
        return static_cast<double>(stored) / exactPowersOfTen[-scale];
    }
    return nearestDoubleSlow(stored, scale);
}

/// The integer in an SQL_SHORT, SQL_LONG or SQL_INT64 slot.
inline std::int64_t storedInteger(const XSQLVAR& column, int code)
{
    switch (code) {
    case SQL_SHORT: return slotValue<ISC_SHORT>(column.sqldata);
    case SQL_LONG: return slotValue<ISC_LONG>(column.sqldata);
    default: return slotValue<ISC_INT64>(column.sqldata);
    }
}

/// True for SQL_SHORT, SQL_LONG and SQL_INT64.
inline bool isIntegerCode(int code)
{
    return code == SQL_SHORT || code == SQL_LONG || code == SQL_INT64;
}

/// True for the integer codes, SQL_FLOAT and SQL_DOUBLE.
inline bool isNumberCode(int code)
{
    return isIntegerCode(code) || code == SQL_FLOAT || code == SQL_DOUBLE;
}

/// Firebird 4's INT128 (NUMERIC/DECIMAL of 19 to 38 digits too), its
/// DECFLOAT(16) and DECFLOAT(34); ibase.h of Firebird 3 lacks them.
inline constexpr int int128Code = 32752;
inline constexpr int decFloat16Code = 32760;
inline constexpr int decFloat34Code = 32762;

/// INT128 and the DECFLOATs, which get<double> reads as their nearest value.
inline bool isWideNumberCode(int code)
{
    return code == int128Code || code == decFloat16Code || code == decFloat34Code;
}

/// An INT128 column's value at its scale, when it is whole and within 64 bits.
FBQUERY_EXPORT bool int128Whole(const XSQLVAR& column, std::int64_t& value);
/// An INT128 column's stored integer, when it is within 64 bits.
FBQUERY_EXPORT bool int128Units(const XSQLVAR& column, std::int64_t& value);
/// The nearest double of an INT128 or DECFLOAT column.
FBQUERY_EXPORT double wideNearestDouble(const XSQLVAR& column);

/// How get<T> reads a T; `readable` is false for the types it does not read.
/// Each Reader's read() is the path of the column kinds T is the natural type
/// of, kept inline; readOther() takes the rest and every refusal, out of line.
template <class T, class = void>
struct Reader {
    /// Not a type get<T> reads.
    static constexpr bool readable = false;
};

/// The signed integer types of 16, 32 and 64 bits.
template <class T>
inline constexpr bool isReadInteger
    = std::is_same_v<
          T,
          short> || std::is_same_v<T, int> || std::is_same_v<T, long> || std::is_same_v<T, long long>;

/// Integers: integer columns exactly (scaled ones when the fraction is zero),
/// floating ones when whole; range_error when the value does not fit.
template <class Int>
struct Reader<Int, std::enable_if_t<isReadInteger<Int>>> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = sizeof(Int) == 2   ? "std::int16_t"
                                        : sizeof(Int) == 4 ? "std::int32_t"
                                                           : "std::int64_t";
    /// Whether a column of the type code converts to Int.
    static bool converts(int code) { return isNumberCode(code) || code == int128Code; }
    /// True when the value fits Int.
    static bool fits(std::int64_t value)
    {
        return value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max();
    }
    /// The column's value as an Int.
    FBQUERY_ALWAYS_INLINE static Int read(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        if (isIntegerCode(code) && column.sqlscale == 0) {
            const std::int64_t value = storedInteger(column, code);
            if (fits(value)) {
                return static_cast<Int>(value);
            }
        }
        return readOther(query, column, index);
    }
    /// Scaled and floating columns, and the refusals.
    FBQUERY_COLD static Int readOther(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        std::int64_t value = 0;
        if (isIntegerCode(code)) {
            if (!unscaled(storedInteger(column, code), column.sqlscale, value)) {
                refuseValue(query, index, name);
            }
        } else if (code == SQL_FLOAT || code == SQL_DOUBLE) {
            if (!floatingInteger(column, value)) {
                refuseValue(query, index, name);
            }
        } else if (code == int128Code) {
            if (!int128Whole(column, value)) {
                refuseValue(query, index, name);
            }
        } else {
            refuseKind(query, index, name);
        }
        if (!fits(value)) {
            refuseValue(query, index, name);
        }
        return static_cast<Int>(value);
    }
};

/// BOOLEAN columns only.
template <>
struct Reader<bool> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "bool";
    /// Whether a column of the type code converts to bool.
    static bool converts(int code) { return code == SQL_BOOLEAN; }
    /// The column's value as a bool.
    FBQUERY_ALWAYS_INLINE static bool read(Query& query, const XSQLVAR& column, int index)
    {
        if ((column.sqltype & ~1) != SQL_BOOLEAN) {
            refuseKind(query, index, name);
        }
        return slotValue<FB_BOOLEAN>(column.sqldata) != 0;
    }
};

/// Floating columns as they are, scaled ones to the nearest double, integers
/// when a double holds them exactly.
template <>
struct Reader<double> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "double";
    /// Whether a column of the type code converts to double.
    static bool converts(int code) { return isNumberCode(code) || isWideNumberCode(code); }
    /// The column's value as a double.
    FBQUERY_ALWAYS_INLINE static double read(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        if (code == SQL_DOUBLE) {
            return slotValue<double>(column.sqldata);
        }
        if (code == SQL_FLOAT) {
            return slotValue<float>(column.sqldata);
        }
        if (isIntegerCode(code) && column.sqlscale < 0) {
            return nearestDouble(storedInteger(column, code), column.sqlscale);
        }
        return readOther(query, column, index);
    }
    /// Unscaled integers, and the refusals.
    FBQUERY_COLD static double readOther(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        if (isWideNumberCode(code)) {
            return wideNearestDouble(column);
        }
        if (!isIntegerCode(code)) {
            refuseKind(query, index, name);
        }
        const std::int64_t stored = storedInteger(column, code);
        if (column.sqlscale != 0) {
            return nearestDouble(stored, column.sqlscale);
        }
        // 2^63 is the first double past the 64-bit range.
        const auto value = static_cast<double>(stored);
        if (value >= 9223372036854775808.0 || static_cast<std::int64_t>(value) != stored) {
            refuseValue(query, index, name);
        }
        return value;
    }
};

/// FLOAT columns, and any other number a float holds exactly.
template <>
struct Reader<float> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "float";
    /// Whether a column of the type code converts to float.
    static bool converts(int code) { return isNumberCode(code); }
    /// The column's value as a float.
    FBQUERY_ALWAYS_INLINE static float read(Query& query, const XSQLVAR& column, int index)
    {
        if ((column.sqltype & ~1) == SQL_FLOAT) {
            return slotValue<float>(column.sqldata);
        }
        return readOther(query, column, index);
    }
    /// The other numbers, and the refusals.
    FBQUERY_COLD static float readOther(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        if (code == SQL_DOUBLE) {
            const auto value = slotValue<double>(column.sqldata);
            const auto narrowed = static_cast<float>(value);
            // NaN is no number a float misses.
            if (narrowed != value && value == value) {
                refuseValue(query, index, name);
            }
            return narrowed;
        }
        if (!isIntegerCode(code)) {
            refuseKind(query, index, name);
        }
        float value = 0;
        if (!exactFloat(storedInteger(column, code), column.sqlscale, value)) {
            refuseValue(query, index, name);
        }
        return value;
    }
};

/// Integer columns of any scale, exactly; floating ones when exact.
template <>
struct Reader<Decimal> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "fbquery::Decimal";
    /// Whether a column of the type code converts to Decimal.
    static bool converts(int code) { return isNumberCode(code) || code == int128Code; }
    /// The column's value as a Decimal.
    FBQUERY_ALWAYS_INLINE static Decimal read(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        if (isIntegerCode(code) && column.sqlscale <= 0) {
            return {storedInteger(column, code), -column.sqlscale};
        }
        return readOther(query, column, index);
    }
    /// Integers of a positive scale and floating columns, and the refusals.
    FBQUERY_COLD static Decimal readOther(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        Decimal value;
        if (isIntegerCode(code)) {
            if (!scaledDecimal(storedInteger(column, code), column.sqlscale, value)) {
                refuseValue(query, index, name);
            }
            return value;
        }
        if (code == int128Code) {
            // Units beyond 64 bits do not fit a Decimal.
            std::int64_t units = 0;
            if (column.sqlscale > 0 || !int128Units(column, units)) {
                refuseValue(query, index, name);
            }
            return {units, -column.sqlscale};
        }
        if (code != SQL_FLOAT && code != SQL_DOUBLE) {
            refuseKind(query, index, name);
        }
        if (!floatingDecimal(column, value)) {
            refuseValue(query, index, name);
        }
        return value;
    }
};

/// DATE columns, and TIMESTAMP ones at midnight.
template <>
struct Reader<Date> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "fbquery::Date";
    /// Whether a column of the type code converts to Date.
    static bool converts(int code) { return code == SQL_TYPE_DATE || code == SQL_TIMESTAMP; }
    /// The column's value as a Date.
    FBQUERY_ALWAYS_INLINE static Date read(Query& query, const XSQLVAR& column, int index)
    {
        if ((column.sqltype & ~1) == SQL_TYPE_DATE) {
            return dateOf(slotValue<ISC_DATE>(column.sqldata));
        }
        return readOther(query, column, index);
    }
    /// TIMESTAMP columns, and the refusals.
    FBQUERY_COLD static Date readOther(Query& query, const XSQLVAR& column, int index)
    {
        if ((column.sqltype & ~1) != SQL_TIMESTAMP) {
            refuseKind(query, index, name);
        }
        const auto stamp = slotValue<ISC_TIMESTAMP>(column.sqldata);
        if (stamp.timestamp_time != 0) {
            refuseValue(query, index, name);
        }
        return dateOf(stamp.timestamp_date);
    }
};

/// TIME columns.
template <>
struct Reader<Time> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "fbquery::Time";
    /// Whether a column of the type code converts to Time.
    static bool converts(int code) { return code == SQL_TYPE_TIME; }
    /// The column's value as a Time.
    FBQUERY_ALWAYS_INLINE static Time read(Query& query, const XSQLVAR& column, int index)
    {
        if ((column.sqltype & ~1) != SQL_TYPE_TIME) {
            refuseKind(query, index, name);
        }
        return timeOf(slotValue<ISC_TIME>(column.sqldata));
    }
};

/// TIMESTAMP columns, and DATE ones as their midnight.
template <>
struct Reader<Timestamp> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "fbquery::Timestamp";
    /// Whether a column of the type code converts to Timestamp.
    static bool converts(int code) { return code == SQL_TIMESTAMP || code == SQL_TYPE_DATE; }
    /// The column's value as a Timestamp.
    FBQUERY_ALWAYS_INLINE static Timestamp read(Query& query, const XSQLVAR& column, int index)
    {
        if ((column.sqltype & ~1) == SQL_TIMESTAMP) {
            const auto stamp = slotValue<ISC_TIMESTAMP>(column.sqldata);
            return {dateOf(stamp.timestamp_date), timeOf(stamp.timestamp_time)};
        }
        return readOther(query, column, index);
    }
    /// DATE columns, and the refusals.
    FBQUERY_COLD static Timestamp readOther(Query& query, const XSQLVAR& column, int index)
    {
        if ((column.sqltype & ~1) != SQL_TYPE_DATE) {
            refuseKind(query, index, name);
        }
        return {dateOf(slotValue<ISC_DATE>(column.sqldata)), Time{}};
    }
};

/// Exactly what Query::text() gives, for every kind it reads.
template <>
struct Reader<std::string> {
    /// A type get<T> reads.
    static constexpr bool readable = true;
    /// Its name in messages.
    static constexpr const char* name = "std::string";
    /// Whether a column of the type code converts to std::string: every kind text() reads.
    static bool converts(int code)
    {
        switch (code) {
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TIMESTAMP:
        case SQL_BOOLEAN:
        case SQL_BLOB: return true;
        // INT128, DECFLOAT(16) and (34), TIMESTAMP and TIME WITH TIME ZONE and
        // their EXTENDED forms, as text() writes them.
        case 32752:
        case 32760:
        case 32762:
        case 32754:
        case 32756:
        case 32748:
        case 32750: return true;
        default: return false;
        }
    }
    /// The column's value as a std::string.
    FBQUERY_ALWAYS_INLINE static std::string read(Query& query, const XSQLVAR& column, int index)
    {
        const int code = column.sqltype & ~1;
        const auto declared = static_cast<std::size_t>(column.sqllen > 0 ? column.sqllen : 0);
        if (code == SQL_VARYING) {
            const std::size_t length = slotValue<unsigned short>(column.sqldata);
            return std::string(column.sqldata + 2, length < declared ? length : declared);
        }
        if (code == SQL_TEXT) {
            return std::string(column.sqldata, fixedTextLength(column));
        }
        return readOther(query, column, index);
    }
    /// The kinds text() writes or reads from a blob, and the refusals.
    FBQUERY_COLD static std::string readOther(Query& query, const XSQLVAR& column, int index)
    {
        if (!converts(column.sqltype & ~1)) {
            refuseKind(query, index, name);
        }
        return *query.text(index);
    }
};

}  // namespace detail

inline const XSQLVAR& Query::typedColumn(int index)
{
    if (index < 0 || index >= laidOutColumns_) {
        rejectIndex(index);
    }
    return sqlda->sqlvar[index];
}

template <class T>
FBQUERY_ALWAYS_INLINE inline std::optional<T> Query::get(int index)
{
    static_assert(detail::Reader<T>::readable,
                  "get<T> reads bool, std::int16_t, std::int32_t, std::int64_t, float, double, "
                  "std::string, Date, Time, Timestamp and Decimal");
    const XSQLVAR& column = typedColumn(index);
    if ((column.sqltype & 1) != 0 && column.sqlind != nullptr
        && detail::slotValue<ISC_SHORT>(column.sqlind) < 0) {
        // A kind that never converts is refused whatever the row holds.
        const int code = column.sqltype & ~1;
        if (code != SQL_NULL && !detail::Reader<T>::converts(code)) {
            detail::refuseKind(*this, index, detail::Reader<T>::name);
        }
        return std::nullopt;
    }
    return detail::Reader<T>::read(*this, column, index);
}

template <class T>
std::optional<T> Query::get(std::string_view column)
{
    const int index = columnIndex(column);
    if (index < 0) {
        detail::refuseName(column);
    }
    return get<T>(index);
}

}  // namespace fbquery
