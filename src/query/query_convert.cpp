// Column values: rawValue, scaled integers, the typed getters and asString.
#include "query/query_internal.h"

#include "coding/number_text.h"
#include "statement/firebird4_values.h"

#include <fbquery/detail/compiler.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace fbquery {

using detail::readSlot;
using detail::typeCode;
using detail::ValueKind;

namespace {

const char* const noValueMessage = "attempt to create string with null pointer";

/// The bytes of a value up to its first zero byte, never more than bound.
std::string textUpToZero(const char* value, std::size_t bound)
{
    const auto* zero = static_cast<const char*>(std::memchr(value, 0, bound));
    return std::string(value, zero != nullptr ? static_cast<std::size_t>(zero - value) : bound);
}

/// The integer in an SQL_SHORT, SQL_LONG or SQL_INT64 slot, read at its own width.
ISC_INT64 storedInteger(const XSQLVAR& column)
{
    switch (typeCode(column)) {
    case SQL_SHORT: return readSlot<ISC_SHORT>(column.sqldata);
    case SQL_LONG: return readSlot<ISC_LONG>(column.sqldata);
    default: return readSlot<ISC_INT64>(column.sqldata);
    }
}

/// static_cast to Result, except that a floating value Result cannot hold saturates
/// (NaN gives 0) instead of being undefined.
template <typename Result, typename Source>
Result convertNumber(Source value)
{
    if constexpr (std::is_floating_point_v<Source> && std::is_integral_v<Result>) {
        if (std::isnan(value)) {
            return 0;
        }
        constexpr auto lowest = std::numeric_limits<Result>::lowest();
        constexpr auto highest = std::numeric_limits<Result>::max();
        // -2^(n-1) is exact as a double; 2^(n-1) is the first value past highest.
        if (value < static_cast<Source>(lowest)) {
            return lowest;
        }
        if (value >= -static_cast<Source>(lowest)) {
            return highest;
        }
    } else if constexpr (std::is_floating_point_v<Source> && std::is_same_v<Result, float>) {
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
            return std::signbit(value) ? -std::numeric_limits<float>::infinity()
                                       : std::numeric_limits<float>::infinity();
        }
    }
    return static_cast<Result>(value);
}

/// The stored integer divided by 10.0 once per decimal place, as the scale
/// defines the value.
double scaled(ISC_INT64 stored, short scale)
{
    auto value = static_cast<double>(stored);
    for (short place = 0; place > scale; --place) {
        value /= 10.0;
    }
    return value;
}

// Number text is written into a buffer local to the call, from which the
// string handed out is constructed once. Forced inline: this is all asString
// does for a number, and a call per value shows in its cost.

template <typename Integer>
FBQUERY_ALWAYS_INLINE inline std::string integerString(Integer value)
{
    char buffer[detail::integerTextRoom];
    return std::string(buffer, detail::integerText(value, buffer));
}

FBQUERY_ALWAYS_INLINE inline std::string floatingString(double value)
{
    char buffer[detail::floatingTextRoom];
    return std::string(buffer, detail::floatingText(value, buffer));
}

/// The text of a column of a kind new since Firebird 3; out of line, so that
/// the dispatch below stays small.
FBQUERY_COLD std::string otherKindText(const XSQLVAR& column)
{
    if (!detail::isFirebird4Code(typeCode(column))) {
        throw std::logic_error(noValueMessage);
    }
    return detail::firebird4Text(column);
}

/// The number of an INT128 or DECFLOAT column as numberOf() converts the other
/// kinds: a whole INT128 within 64 bits as a BIGINT, the rest through the
/// nearest double (as a scaled BIGINT); 0 for the zoned kinds, as for a TIMESTAMP.
template <typename Result>
FBQUERY_COLD Result otherKindNumber(const XSQLVAR& column)
{
    std::int64_t whole = 0;
    if (column.sqlscale == 0 && detail::int128Integer(column, whole)) {
        return convertNumber<Result>(whole);
    }
    double nearest = 0;
    return detail::firebird4Double(column, nearest) ? convertNumber<Result>(nearest) : Result{};
}

/// The text of a column of the given kind, dispatched once: what asString()
/// gives, with the effects the text reads have (lastLength, the conversion
/// storage, a VARYING slot's terminator). Numbers are written from their slot
/// and leave the Query as it was.
FBQUERY_ALWAYS_INLINE inline std::string textOfKind(Query& query, XSQLVAR* column, ValueKind kind)
{
    const char* const slot = column->sqldata;
    switch (kind) {
    case ValueKind::Fixed:
        query.lastLength = column->sqllen;
        return textUpToZero(slot,
                            column->sqllen > 0 ? static_cast<std::size_t>(column->sqllen) : 0);
    case ValueKind::Varying:
        query.lastLength = column->sqllen;
        return textUpToZero(detail::terminateVarying(*column), detail::varyingLength(*column));
    // Each sets lastLength itself; the text the library writes holds no zero byte.
    case ValueKind::Timestamp: query.timestampText(column); return query.convertedText;
    case ValueKind::Date: query.dateText(column); return query.convertedText;
    case ValueKind::Time: query.timeText(column); return query.convertedText;
    case ValueKind::Short: return integerString(readSlot<ISC_SHORT>(slot));
    case ValueKind::Long: return integerString(readSlot<ISC_LONG>(slot));
    case ValueKind::Int64: return integerString(readSlot<ISC_INT64>(slot));
    case ValueKind::ScaledShort:
        return floatingString(scaled(readSlot<ISC_SHORT>(slot), column->sqlscale));
    case ValueKind::ScaledLong:
        return floatingString(scaled(readSlot<ISC_LONG>(slot), column->sqlscale));
    case ValueKind::ScaledInt64:
        return floatingString(scaled(readSlot<ISC_INT64>(slot), column->sqlscale));
    case ValueKind::Float: return floatingString(readSlot<float>(slot));
    case ValueKind::Double: return floatingString(readSlot<double>(slot));
    // Blobs are read by Query::blobString(), which the callers dispatch to.
    case ValueKind::Unknown: return otherKindText(*column);
    case ValueKind::Blob:
    case ValueKind::Array: break;
    }
    throw std::logic_error(noValueMessage);
}

/// Numbers, arrays and unknown kinds: the kinds whose text getters go through rawValue().
bool readThroughRawValue(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Short:
    case ValueKind::Long:
    case ValueKind::Int64:
    case ValueKind::ScaledShort:
    case ValueKind::ScaledLong:
    case ValueKind::ScaledInt64:
    case ValueKind::Float:
    case ValueKind::Double:
    case ValueKind::Array:
    case ValueKind::Unknown: return true;
    case ValueKind::Fixed:
    case ValueKind::Varying:
    case ValueKind::Timestamp:
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::Blob: return false;
    }
    return false;
}

}  // namespace

const void* Query::rawValue(XSQLVAR* column)
{
    lastLength = detail::displayWidth(*column);
    switch (typeCode(*column)) {
    case SQL_TEXT:
    case SQL_FLOAT:
    case SQL_DOUBLE: return column->sqldata;
    case SQL_VARYING: return detail::terminateVarying(*column);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (column->sqlscale >= 0) {
            return column->sqldata;
        }
        scaledNumber = scaledValue(column);
        return &scaledNumber;
    case SQL_TIMESTAMP: return timestampText(column);
    case SQL_TYPE_DATE: return dateText(column);
    case SQL_TYPE_TIME: return timeText(column);
    case SQL_BLOB: return blobText(column);
    case SQL_ARRAY: return arrayValue(column);
    default:
        if (!detail::isFirebird4Code(typeCode(*column))) {
            return nullptr;
        }
        convertedText = detail::firebird4Text(*column);
        return convertedText.c_str();
    }
}

double Query::scaledValue(XSQLVAR* column)
{
    switch (typeCode(*column)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: return scaled(storedInteger(*column), column->sqlscale);
    default: return 0.0;
    }
}

const void* Query::arrayValue(XSQLVAR* /*column*/) { return nullptr; }

template <typename Result>
Result Query::numberOf(XSQLVAR* column)
{
    if (rawValue(column) == nullptr) {
        return 0;
    }
    switch (typeCode(*column)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return column->sqlscale < 0 ? convertNumber<Result>(scaledNumber)
                                    : convertNumber<Result>(storedInteger(*column));
    case SQL_FLOAT: return convertNumber<Result>(readSlot<float>(column->sqldata));
    case SQL_DOUBLE: return convertNumber<Result>(readSlot<double>(column->sqldata));
    default: return otherKindNumber<Result>(*column);
    }
}

std::string Query::textOf(XSQLVAR* column)
{
    const ValueKind kind = detail::valueKindOf(*column);
    // The text getters record a number's width and scaled double, as rawValue() does.
    if (readThroughRawValue(kind)) {
        const void* const raw = rawValue(column);
        // A Firebird 4 kind's text is converted once, by rawValue().
        if (kind == ValueKind::Unknown && raw != nullptr) {
            return convertedText;
        }
    }
    return kind == ValueKind::Blob ? blobString(column) : textOfKind(*this, column, kind);
}

std::string Query::blobString(XSQLVAR* column)
{
    lastLength = column->sqllen;
    // Read straight into the string handed out: no second copy, none kept.
    std::string text;
    if (readBlob(column, text, BlobBytes::UpToFirstZero, SegmentReads::Small)
        == BlobRead::Unreadable) {
        throw std::logic_error(noValueMessage);
    }
    return text;
}

std::string Query::getText(int index) { return textOf(columnAt(index)); }
std::string Query::getVarchar(int index) { return textOf(columnAt(index)); }
std::string Query::getTimestamp(int index) { return textOf(columnAt(index)); }
std::string Query::getDate(int index) { return textOf(columnAt(index)); }
std::string Query::getTime(int index) { return textOf(columnAt(index)); }
std::string Query::getBlob(int index) { return textOf(columnAt(index)); }

short Query::getShort(int index) { return numberOf<short>(columnAt(index)); }
int Query::getLong(int index) { return numberOf<int>(columnAt(index)); }
ISC_INT64 Query::getInt64(int index) { return numberOf<ISC_INT64>(columnAt(index)); }
float Query::getFloat(int index) { return numberOf<float>(columnAt(index)); }
double Query::getDouble(int index) { return numberOf<double>(columnAt(index)); }
int Query::getArray(int index) { return numberOf<int>(columnAt(index)); }

std::string Query::asString(int index)
{
    XSQLVAR* const column = columnAt(index);
    const ValueKind kind = detail::valueKindOf(*column);
    return kind == ValueKind::Blob ? blobString(column) : textOfKind(*this, column, kind);
}

}  // namespace fbquery
