// The refusals of Query::get<T>(), naming the column, its kind and T.
#include <fbquery/typed_reads.h>

#include <charconv>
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

namespace {

/// For a FLOAT or DOUBLE PRECISION whose shortest text is not its exact value
/// (0.1 is stored as a binary fraction near it), " (exactly <digits>: a binary
/// fraction, not <text>)"; empty otherwise.
std::string exactBinaryValue(const XSQLVAR& column, const std::string& text)
{
    double value = 0;
    if ((column.sqltype & ~1) == SQL_DOUBLE) {
        value = slotValue<double>(column.sqldata);
    } else if ((column.sqltype & ~1) == SQL_FLOAT) {
        value = slotValue<float>(column.sqldata);
    } else {
        return {};
    }
    // A double's exact decimal expansion has at most 767 significant digits.
    char digits[800];
    const auto written
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 767);
    const std::string exact(digits, written.ec == std::errc() ? written.ptr : digits);
    if (exact.empty() || exact == text) {
        return {};
    }
    return " (exactly " + exact + ": a binary fraction, not " + text + ")";
}

}  // namespace

void refuseValue(Query& query, int index, const char* target)
{
    const XSQLVAR& column = query.sqlda->sqlvar[index];
    // Only numbers, dates and times are refused for their value: text() writes each.
    const std::string text = *query.text(index);
    throw std::range_error(columnOf(query, index) + " holds the " + kindOf(column) + " " + text
                           + exactBinaryValue(column, text) + ", which " + target
                           + " cannot hold exactly");
}

void refuseName(std::string_view name)
{
    throw std::out_of_range("no column is labelled \"" + std::string(name) + "\"");
}

}  // namespace fbquery::detail
