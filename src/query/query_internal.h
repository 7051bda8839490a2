// Helpers shared by the Query sources; not installed.
#pragma once

#include "query/query.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace query_internal {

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
/// answer without counts (a DDL statement).
long long changedRows(const char* answer, std::size_t size);

/// Kept out of line so that the index check stays small enough to inline.
[[noreturn]] void throwColumnOutOfRange(int index, int columns);

/// Ends a VARYING slot's text with a zero byte, inside the slot, and returns it.
inline char* terminateVarying(const XSQLVAR& column)
{
    char* const text = column.sqldata + 2;
    text[varyingLength(column)] = '\0';
    return text;
}

}  // namespace query_internal

inline XSQLVAR* Query::columnAt(int index)
{
    if (index < 0 || index >= laidOutColumns) {
        query_internal::throwColumnOutOfRange(index, columnCount());
    }
    return &sqlda->sqlvar[index];
}
