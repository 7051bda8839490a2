// Helpers shared by the Query sources; not installed.
#pragma once

#include "calls/client_calls.h"

#include <fbquery/query.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace fbquery {

namespace detail {

/// The version argument of the describe, execute and fetch calls.
inline constexpr unsigned short descriptorVersion = 3;

/// sqltype without the nullable flag.
inline int typeCode(const XSQLVAR& column) { return column.sqltype & ~1; }

/// Reads a T from a slot of any alignment.
template <typename T>
T readSlot(const void* slot)
{
    T value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

/// Text bytes of a VARYING slot: its length word, never more than sqllen.
inline std::size_t varyingLength(const XSQLVAR& column)
{
    const auto length = readSlot<unsigned short>(column.sqldata);
    const int declared = column.sqllen > 0 ? column.sqllen : 0;
    return length < declared ? length : static_cast<std::size_t>(declared);
}

/// How a column's value is read: its type code and, for the integer codes,
/// whether a scale applies, as one dense value to dispatch on once per value.
enum class ValueKind : unsigned char {
    Fixed,
    Varying,
    Short,
    Long,
    Int64,
    ScaledShort,
    ScaledLong,
    ScaledInt64,
    Float,
    Double,
    Timestamp,
    Date,
    Time,
    Blob,
    Array,
    Unknown
};

/// The codes the library reads lie from SQL_VARYING to SQL_INT64, and are even;
/// the table below has an unscaled and a scaled entry for each.
inline constexpr int firstReadCode = SQL_VARYING;
inline constexpr int readCodeSpan = SQL_INT64 - SQL_VARYING + 2;

constexpr ValueKind valueKindOfCode(int code, bool scaled)
{
    switch (code) {
    case SQL_TEXT: return ValueKind::Fixed;
    case SQL_VARYING: return ValueKind::Varying;
    case SQL_SHORT: return scaled ? ValueKind::ScaledShort : ValueKind::Short;
    case SQL_LONG: return scaled ? ValueKind::ScaledLong : ValueKind::Long;
    case SQL_INT64: return scaled ? ValueKind::ScaledInt64 : ValueKind::Int64;
    case SQL_FLOAT: return ValueKind::Float;
    case SQL_DOUBLE: return ValueKind::Double;
    case SQL_TIMESTAMP: return ValueKind::Timestamp;
    case SQL_TYPE_DATE: return ValueKind::Date;
    case SQL_TYPE_TIME: return ValueKind::Time;
    case SQL_BLOB: return ValueKind::Blob;
    case SQL_ARRAY: return ValueKind::Array;
    default: return ValueKind::Unknown;
    }
}

/// Entry 2k is valueKindOfCode(firstReadCode + 2k) unscaled, entry 2k + 1 scaled.
struct ValueKindTable {
    ValueKind kinds[readCodeSpan];
};

constexpr ValueKindTable makeValueKindTable()
{
    ValueKindTable table{};
    for (int i = 0; i < readCodeSpan; ++i) {
        table.kinds[i] = valueKindOfCode(firstReadCode + (i & ~1), (i & 1) != 0);
    }
    return table;
}

inline constexpr ValueKindTable valueKinds = makeValueKindTable();
static_assert(valueKinds.kinds[readCodeSpan - 1] == ValueKind::ScaledInt64,
              "the table ends with the scaled entry of the last code");

/// The column's ValueKind by one table lookup: the even type code's offset,
/// plus 1 when the scale is negative (its sign bit).
inline ValueKind valueKindOf(const XSQLVAR& column)
{
    const unsigned scaled = static_cast<unsigned short>(column.sqlscale) >> 15;
    const unsigned index = static_cast<unsigned>(typeCode(column) - firstReadCode) + scaled;
    return index < static_cast<unsigned>(readCodeSpan) ? valueKinds.kinds[index]
                                                       : ValueKind::Unknown;
}

/// The kind a type code stands for; Unknown for codes the library does not read.
ColumnType columnTypeOf(int code);

/// Width of the column's text in characters, as displaySize() and rawValue() give it.
int displayWidth(const XSQLVAR& column);

/// True, with the vector filled as the server reports an unknown token (line
/// and column of the byte), when the text holds a zero byte: the client would
/// run the text up to it, even given the full length.
bool refuseZeroByte(ISC_STATUS* vector, const std::string& sql);

/// The statement type in an isc_dsql_sql_info answer that starts with
/// isc_info_sql_stmt_type; 0, which no statement type is, when it does not.
std::uint32_t statementType(const char* answer, std::size_t size);

/// Rows inserted, updated and deleted in an isc_dsql_sql_info answer to
/// isc_info_sql_stmt_type and isc_info_sql_records; 0 for a select and for an
/// answer without counts (a DDL statement). A select is counted when
/// `cursorOfChanges`: a statement changing rows whose RETURNING is a cursor.
long long changedRows(const char* answer, std::size_t size, bool cursorOfChanges = false);

/// Ends a VARYING slot's text with a zero byte, inside the slot, and returns it.
inline char* terminateVarying(const XSQLVAR& column)
{
    char* const text = column.sqldata + 2;
    text[varyingLength(column)] = '\0';
    return text;
}

}  // namespace detail

inline detail::ClientCalls Query::calls() const { return detail::ClientCalls(callBound_.get()); }

inline XSQLVAR* Query::columnAt(int index)
{
    if (index < 0 || index >= laidOutColumns_) {
        // Out of line, so that the check stays small enough to inline.
        rejectIndex(index);
    }
    return &sqlda->sqlvar[index];
}

}  // namespace fbquery
