// Lookups in the documented per-kind table.
#include "column_kinds.h"

namespace support {

const ColumnKind& kindOf(int sqltype)
{
    // Clears the nullable flag, so a nullable column finds the same entry as one that is not.
    const int code = sqltype & ~1;
    for (const ColumnKind& kind : columnKinds) {
        if (kind.code == code) {
            return kind;
        }
    }
    // Like the table entries, this constant has static storage, so the returned reference stays
    // valid.
    return unknownKind;
}

int documentedWidth(const ColumnKind& kind, int sqlscale, int sqllen)
{
    switch (kind.widthRule) {
    case WidthRule::Sqllen: return sqllen;
    case WidthRule::ScalePlus: return sqlscale + kind.width;
    case WidthRule::Fixed: return kind.width;
    }
    return 0;
}

int documentedWidth(const XSQLVAR& column)
{
    return documentedWidth(kindOf(column.sqltype), column.sqlscale, column.sqllen);
}

}  // namespace support
