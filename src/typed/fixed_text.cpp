// The declared characters of a CHAR column's slot, for text() and get<std::string>.
#include "coding/declared_characters.h"

#include <fbquery/query.h>

namespace fbquery::detail {

std::size_t fixedTextLength(const XSQLVAR& column)
{
    const auto length = static_cast<std::size_t>(column.sqllen > 0 ? column.sqllen : 0);
    // The low byte of a text column's subtype is its character set.
    return declaredCharactersBytes(column.sqldata, length, column.sqlsubtype & 0xFF);
}

}  // namespace fbquery::detail
