// What the current row really holds: NULL, lossless text and booleans.
#include "coding/lossless_text.h"
#include "query/query_internal.h"
#include "statement/firebird4_values.h"

#include "coding/number_text.h"

#include <stdexcept>

namespace fbquery {

using detail::readSlot;
using detail::typeCode;

namespace {

using Text = std::optional<std::string>;

/// A nullable column whose indicator is negative.
bool holdsNull(const XSQLVAR& column)
{
    // The indicator is read only when the nullable flag is set and the pointer is there; a column
    // described as NOT NULL is never NULL here, whatever its indicator holds.
    return (column.sqltype & 1) != 0 && column.sqlind != nullptr
           && readSlot<ISC_SHORT>(column.sqlind) < 0;
}

template <typename Stored>
Text integerText(Stored stored, short scale)
{
    // A scaled integer is written from its digits, without a detour through floating point: 12345
    // with scale -2 stands for 123.45.
    if (scale != 0) {
        return detail::exactDecimal(stored, scale);
    }
    char buffer[detail::integerTextRoom];
    return Text(std::in_place, buffer, detail::integerText(stored, buffer));
}

// `Value` must be the type the slot really holds, since readSlot() copies exactly that many bytes.
// `write` fills the buffer and returns the length used, so no ending zero byte is needed.
template <typename Value, typename Write>
Text writtenText(const char* slot, Write write)
{
    char buffer[detail::textRoom];
    return Text(std::in_place, buffer, write(readSlot<Value>(slot), buffer));
}

}  // namespace

bool Query::isNull(int index) { return holdsNull(*columnAt(index)); }

// NULL gives nullopt and is tested before the slot is read, so it stays distinct from an empty
// string.
std::optional<std::string> Query::text(int index)
{
    XSQLVAR* const column = columnAt(index);
    if (holdsNull(*column)) {
        return std::nullopt;
    }
    const char* const slot = column->sqldata;
    switch (typeCode(*column)) {
    case SQL_TEXT: return Text(std::in_place, slot, detail::fixedTextLength(*column));
    // The text starts after the two-byte length word; because the length is passed on, zero bytes
    // inside the value are kept.
    case SQL_VARYING: return Text(std::in_place, slot + 2, detail::varyingLength(*column));
    case SQL_SHORT: return integerText(readSlot<ISC_SHORT>(slot), column->sqlscale);
    case SQL_LONG: return integerText(readSlot<ISC_LONG>(slot), column->sqlscale);
    case SQL_INT64: return integerText(readSlot<ISC_INT64>(slot), column->sqlscale);
    case SQL_FLOAT: return writtenText<float>(slot, detail::shortestText<float>);
    case SQL_DOUBLE: return writtenText<double>(slot, detail::shortestText<double>);
    case SQL_TYPE_DATE: return writtenText<ISC_DATE>(slot, detail::isoDate);
    case SQL_TYPE_TIME: return writtenText<ISC_TIME>(slot, detail::isoTime);
    case SQL_TIMESTAMP: return writtenText<ISC_TIMESTAMP>(slot, detail::isoTimestamp);
    case SQL_BOOLEAN:
        return Text(std::in_place, readSlot<FB_BOOLEAN>(slot) != 0 ? "true" : "false");
    case SQL_BLOB: return wholeBlob(index, column);
    default:
        if (detail::isFirebird4Code(typeCode(*column))) {
            return detail::firebird4Text(*column);
        }
        // Throwing keeps an unreadable type from looking like NULL, which is what nullopt means to
        // the caller.
        throw std::logic_error("column " + std::to_string(index) + " is of type code "
                               + std::to_string(typeCode(*column)) + ", which text() cannot read");
    }
}

// False can mean zero, NULL or a type without a case: a VARCHAR holding "true" gives false as
// well. Callers that must tell NULL apart ask isNull().
bool Query::getBoolean(int index)
{
    const XSQLVAR& column = *columnAt(index);
    if (holdsNull(column)) {
        return false;
    }
    const char* const slot = column.sqldata;
    switch (typeCode(column)) {
    case SQL_BOOLEAN: return readSlot<FB_BOOLEAN>(slot) != 0;
    // The scale can be ignored for the integers, as it never turns a nonzero value into zero: 0.05
    // is stored as 5 with scale -2 and is true.
    case SQL_SHORT: return readSlot<ISC_SHORT>(slot) != 0;
    case SQL_LONG: return readSlot<ISC_LONG>(slot) != 0;
    case SQL_INT64: return readSlot<ISC_INT64>(slot) != 0;
    // NaN is not zero.
    case SQL_FLOAT: return readSlot<float>(slot) != 0.0f;
    case SQL_DOUBLE: return readSlot<double>(slot) != 0.0;
    default: return false;
    }
}

}  // namespace fbquery
