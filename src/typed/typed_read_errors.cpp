// The refusals of Query::get<T>(), naming the column, its kind and T.
#include <fbquery/typed_reads.h>

#include <stdexcept>
#include <string>

namespace fbquery::detail {

namespace {

/// The column's kind as its SQL type is written.
std::string kindOf(const XSQLVAR& column)
{
    switch (column.sqltype & ~1) {
    case SQL_TEXT: return "CHAR";
    case SQL_VARYING: return "VARCHAR";
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (column.sqlscale != 0) {
            // Subtype 2 is DECIMAL; NUMERIC is 1 (and 0 for a scaled expression).
            return std::string(column.sqlsubtype == 2 ? "DECIMAL" : "NUMERIC") + " of scale "
                   + std::to_string(-column.sqlscale);
        }
        return (column.sqltype & ~1) == SQL_SHORT  ? "SMALLINT"
               : (column.sqltype & ~1) == SQL_LONG ? "INTEGER"
                                                   : "BIGINT";
    case SQL_FLOAT: return "FLOAT";
    case SQL_DOUBLE: return "DOUBLE PRECISION";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_BLOB: return "BLOB";
    case SQL_ARRAY: return "ARRAY";
    case SQL_BOOLEAN: return "BOOLEAN";
    default: return "type code " + std::to_string(column.sqltype & ~1);
    }
}

std::string columnOf(Query& query, int index)
{
    return "column " + std::to_string(index) + " (" + query.columnLabel(index) + ")";
}

}  // namespace

void refuseKind(Query& query, int index, const char* target)
{
    const XSQLVAR& column = query.sqlda->sqlvar[index];
    throw std::invalid_argument(columnOf(query, index) + " is " + kindOf(column)
                                + ", which does not convert to " + target);
}

void refuseValue(Query& query, int index, const char* target)
{
    const XSQLVAR& column = query.sqlda->sqlvar[index];
    // Only numbers, dates and times are refused for their value: text() writes each.
    throw std::range_error(columnOf(query, index) + " holds the " + kindOf(column) + " "
                           + *query.text(index) + ", which " + target + " cannot hold exactly");
}

void refuseName(std::string_view name)
{
    throw std::out_of_range("no column is labelled \"" + std::string(name) + "\"");
}

}  // namespace fbquery::detail
