// Column metadata: kind, literal quote, numeric nature, display width, name and label.
#include "query/query_internal.h"
#include "statement/firebird4_values.h"

#include "coding/firebird_type_name.h"

#include <algorithm>

namespace fbquery {

namespace detail {

// Expects a code whose nullable flag is already cleared, as typeCode() returns it: 496 gives Long,
// but 497 would match no case and give Unknown. SQL_BOOLEAN has no case either, so it is Unknown
// here although text() and getBoolean() read it.
ColumnType columnTypeOf(int code)
{
    switch (code) {
    case SQL_TEXT: return ColumnType::Text;
    case SQL_VARYING: return ColumnType::Varchar;
    case SQL_SHORT: return ColumnType::Short;
    case SQL_LONG: return ColumnType::Long;
    case SQL_INT64: return ColumnType::Int64;
    case SQL_FLOAT: return ColumnType::Float;
    case SQL_DOUBLE: return ColumnType::Double;
    case SQL_TIMESTAMP: return ColumnType::Timestamp;
    case SQL_TYPE_DATE: return ColumnType::Date;
    case SQL_TYPE_TIME: return ColumnType::Time;
    case SQL_BLOB: return ColumnType::Blob;
    case SQL_ARRAY: return ColumnType::Array;
    default: return ColumnType::Unknown;
    }
}

int displayWidth(const XSQLVAR& column)
{
    switch (typeCode(column)) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
    // This is the length in the descriptor, so the width needs no fetched row; for a blob it says
    // nothing about the size of the content.
    case SQL_ARRAY: return column.sqllen;
    case SQL_SHORT: return column.sqlscale + 6;
    case SQL_LONG: return column.sqlscale + 11;
    case SQL_INT64: return column.sqlscale + 21;
    case SQL_FLOAT: return 15;
    case SQL_DOUBLE: return 24;
    // A date of 10 characters, a separator and a time of 13 with four decimals make 24, as in
    // 2024-01-31 23:59:59.9999.
    case SQL_TIMESTAMP: return 24;
    case SQL_TYPE_DATE: return 10;
    case SQL_TYPE_TIME: return 13;
    default: return firebird4DisplayWidth(column);
    }
}

}  // namespace detail

using detail::columnTypeOf;
using detail::typeCode;

ColumnType Query::columnType(int index) { return columnTypeOf(typeCode(*columnAt(index))); }

std::string Query::quoteFor(int index)
{
    // Firebird 4 codes are tested before columnType(), which gives Unknown for a code outside its
    // switch: a zoned time would then come back without its quote.
    const int code = typeCode(*columnAt(index));
    if (detail::isFirebird4Code(code)) {
        // Numbers stand bare; a zoned time is written as a quoted literal.
        return detail::isFirebird4NumberCode(code) ? "" : "'";
    }
    switch (columnType(index)) {
    case ColumnType::Text:
    case ColumnType::Varchar:
    case ColumnType::Timestamp:
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::Blob: return "'";
    case ColumnType::Short:
    case ColumnType::Long:
    case ColumnType::Int64:
    case ColumnType::Float:
    case ColumnType::Double:
    case ColumnType::Array:
    case ColumnType::Unknown: return "";
    }
    return "";
}

bool Query::isNumeric(int index)
{
    // Tested first for the same reason as in quoteFor(). The scale plays no part: a NUMERIC(9,2)
    // held as SQL_LONG is numeric too.
    if (detail::isFirebird4NumberCode(typeCode(*columnAt(index)))) {
        return true;
    }
    switch (columnType(index)) {
    case ColumnType::Short:
    case ColumnType::Long:
    case ColumnType::Int64:
    case ColumnType::Float:
    case ColumnType::Double: return true;
    case ColumnType::Text:
    case ColumnType::Varchar:
    case ColumnType::Timestamp:
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::Blob:
    case ColumnType::Array:
    case ColumnType::Unknown: return false;
    }
    return false;
}

int Query::displaySize(int index) { return detail::displayWidth(*columnAt(index)); }

std::string Query::columnTypeName(int index)
{
    const XSQLVAR& column = *columnAt(index);
    const int code = typeCode(column);
    // A text column's sqlsubtype carries its character set in the low byte.
    const bool text = code == SQL_TEXT || code == SQL_VARYING;
    // In other types sqlsubtype is no character set, so they pass 0. For text the mask drops the
    // collation in the high byte: 0x0104 gives character set 4.
    return detail::firebirdTypeName(column.sqltype, column.sqlsubtype, column.sqlscale,
                                    column.sqllen, text ? column.sqlsubtype & 0xFF : 0);
}

std::string Query::columnName(int index)
{
    const XSQLVAR& column = *columnAt(index);
    // The length word, not a zero byte, ends the name. Clamping turns a negative length into an
    // empty name and stops a too large one at the end of the array.
    const auto length = std::clamp<int>(column.sqlname_length, 0, sizeof column.sqlname);
    return std::string(column.sqlname, static_cast<std::size_t>(length));
}

std::string Query::columnLabel(int index)
{
    const XSQLVAR& column = *columnAt(index);
    const auto length = std::clamp<int>(column.aliasname_length, 0, sizeof column.aliasname);
    // Without an alias the label is the column's own name, which may itself be empty.
    if (length == 0) {
        return columnName(index);
    }
    return std::string(column.aliasname, static_cast<std::size_t>(length));
}

}  // namespace fbquery
