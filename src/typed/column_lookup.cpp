// Columns by label, and what a column says of its scale and of NULL.
#include "coding/firebird4_interface.h"
#include "query/query_internal.h"

#include <algorithm>

namespace fbquery {

namespace {

/// A name Firebird stores upper-case unless it is quoted: letters, digits, '_', '$'.
bool isPlainName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
               || c == '_' || c == '$';
    });
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

/// columnLabel() without building a string.
std::string_view labelOf(const XSQLVAR& column)
{
    const auto alias = std::clamp<int>(column.aliasname_length, 0, sizeof column.aliasname);
    if (alias > 0) {
        return std::string_view(column.aliasname, static_cast<std::size_t>(alias));
    }
    const auto name = std::clamp<int>(column.sqlname_length, 0, sizeof column.sqlname);
    return std::string_view(column.sqlname, static_cast<std::size_t>(name));
}

}  // namespace

int Query::columnIndex(std::string_view name)
{
    // The label itself first, then the upper-case label Firebird folds a
    // plain name to, then (for a plain name) one in any other case.
    const auto first = [&](auto matches) {
        for (int i = 0; i < laidOutColumns_; ++i) {
            if (matches(labelOf(sqlda->sqlvar[i]))) {
                return i;
            }
        }
        return -1;
    };
    int found = first([name](std::string_view label) { return label == name; });
    if (found >= 0 || !isPlainName(name)) {
        return found;
    }
    found = first([name](std::string_view label) {
        return label.size() == name.size()
               && std::equal(label.begin(), label.end(), name.begin(),
                             [](char l, char n) { return l == upper(n); });
    });
    return found >= 0
               ? found
               : first([name](std::string_view label) { return sameIgnoringCase(label, name); });
}

int Query::columnScale(int index)
{
    const XSQLVAR& column = *columnAt(index);
    const int code = detail::typeCode(column);
    const bool integer
        = code == SQL_SHORT || code == SQL_LONG || code == SQL_INT64 || code == detail::sqlInt128;
    return integer && column.sqlscale < 0 ? -column.sqlscale : 0;
}

bool Query::isNullable(int index) { return (columnAt(index)->sqltype & 1) != 0; }

}  // namespace fbquery
