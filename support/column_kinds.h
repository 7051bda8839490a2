/**
 * @file column_kinds.h
 * @brief What docs/reading.md documents for each column kind: its type code, its
 *        ColumnType, its literal quote, whether it is numeric and how its
 *        display width follows from the descriptor entry.
 *
 * Written from the documented behaviour, not from the library's sources, so
 * that a check built on it can disagree with the library.
 */
#pragma once

#include <fbquery/query.h>

#include <ibase.h>

using namespace fbquery;

namespace support {

/// How a kind's display width follows from its descriptor entry.
enum class WidthRule {
    Sqllen,     ///< sqllen
    ScalePlus,  ///< sqlscale + width
    Fixed,      ///< width
};

struct ColumnKind {
    const char* name;  ///< the type code's name, e.g. "SQL_TEXT"; "unknown" for other codes
    int code;          ///< the type code, nullable flag clear; 0 for unknown
    ColumnType type;
    const char* quote;  ///< quoteFor: "'" or ""
    bool numeric;       ///< isNumeric
    WidthRule widthRule;
    int width;  ///< the width of a Fixed rule, the addend of a ScalePlus rule
};

/// The kinds the library reads, one per type code. SQL_BOOLEAN and any other
/// code are of the unknown kind.
inline constexpr ColumnKind columnKinds[] = {
    {"SQL_TEXT", SQL_TEXT, ColumnType::Text, "'", false, WidthRule::Sqllen, 0},
    {"SQL_VARYING", SQL_VARYING, ColumnType::Varchar, "'", false, WidthRule::Sqllen, 0},
    {"SQL_SHORT", SQL_SHORT, ColumnType::Short, "", true, WidthRule::ScalePlus, 6},
    {"SQL_LONG", SQL_LONG, ColumnType::Long, "", true, WidthRule::ScalePlus, 11},
    {"SQL_INT64", SQL_INT64, ColumnType::Int64, "", true, WidthRule::ScalePlus, 21},
    {"SQL_FLOAT", SQL_FLOAT, ColumnType::Float, "", true, WidthRule::Fixed, 15},
    {"SQL_DOUBLE", SQL_DOUBLE, ColumnType::Double, "", true, WidthRule::Fixed, 24},
    {"SQL_TIMESTAMP", SQL_TIMESTAMP, ColumnType::Timestamp, "'", false, WidthRule::Fixed, 24},
    {"SQL_TYPE_DATE", SQL_TYPE_DATE, ColumnType::Date, "'", false, WidthRule::Fixed, 10},
    {"SQL_TYPE_TIME", SQL_TYPE_TIME, ColumnType::Time, "'", false, WidthRule::Fixed, 13},
    {"SQL_BLOB", SQL_BLOB, ColumnType::Blob, "'", false, WidthRule::Sqllen, 0},
    {"SQL_ARRAY", SQL_ARRAY, ColumnType::Array, "", false, WidthRule::Sqllen, 0},
};

/// Every code outside columnKinds.
inline constexpr ColumnKind unknownKind
    = {"unknown", 0, ColumnType::Unknown, "", false, WidthRule::Fixed, 0};

/// The kind of a sqltype, its nullable flag ignored.
const ColumnKind& kindOf(int sqltype);

/// The display width documented for an entry of this kind.
int documentedWidth(const ColumnKind& kind, int sqlscale, int sqllen);

/// The display width documented for a descriptor entry.
int documentedWidth(const XSQLVAR& column);

}  // namespace support
