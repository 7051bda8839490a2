/*
 * Builds the output descriptor on the C heap and places each column's data and indicator within
 * one row buffer. A descriptor starts with a single entry and can be grown to the column count.
 * The layout then walks the entries in order, and refuses a count above sqln, so growing has to
 * come first.
 */
#include "statement/row_layout.h"

#include <cstdlib>
#include <cstring>

namespace fbquery::detail {

namespace {

int alignUp(int offset, int alignment) { return (offset + alignment - 1) & ~(alignment - 1); }

}  // namespace

XSQLDA* newOutputDescriptor()
{
    auto* const descriptor = static_cast<XSQLDA*>(std::malloc(XSQLDA_LENGTH(1)));
    if (descriptor == nullptr) {
        return nullptr;
    }
    // Zeroed so that no entry ever holds a stray data pointer.
    std::memset(descriptor, 0, XSQLDA_LENGTH(1));
    descriptor->version = SQLDA_VERSION1;
    descriptor->sqln = 1;
    return descriptor;
}

bool growOutputDescriptor(XSQLDA*& descriptor, short columns)
{
    auto* grown = static_cast<XSQLDA*>(std::realloc(descriptor, XSQLDA_LENGTH(columns)));
    if (grown == nullptr) {
        return false;
    }
    // Clears the added entries only. `columns` must not be below the old sqln: a negative
    // difference would wrap to a huge size.
    std::memset(&grown->sqlvar[grown->sqln], 0,
                static_cast<std::size_t>(columns - grown->sqln) * sizeof(XSQLVAR));
    descriptor = grown;
    descriptor->sqln = columns;
    descriptor->version = SQLDA_VERSION1;
    return true;
}

int layOutRow(XSQLDA& descriptor, short columns, char* row, int size)
{
    if (columns > descriptor.sqln) {
        return -1;
    }
    int offset = 0;
    for (int i = 0; i < columns; ++i) {
        XSQLVAR& column = descriptor.sqlvar[i];
        const int length = column.sqllen > 0 ? column.sqllen : 0;
        int bytes = length;
        int alignment = length > 0 ? length : 1;
        switch (column.sqltype & ~1) {
        case SQL_TEXT: alignment = 1; break;
        case SQL_VARYING:
            bytes = length + 3;
            alignment = 2;
            break;
        default: break;
        }
        // VARCHAR(5) then INTEGER: data at 0 (5 + 3 bytes), indicator at 8, next data at 10
        // rounded up to 12, indicator at 16, 18 bytes in all.
        offset = alignUp(offset, alignment);
        const int dataOffset = offset;
        offset = alignUp(offset + bytes, 2);
        const int indicatorOffset = offset;
        offset += 2;
        if (offset > size) {
            return -1;
        }
        // A null row only measures. When a later column does not fit, the entries before it have
        // already been re-pointed.
        if (row != nullptr) {
            column.sqldata = row + dataOffset;
            column.sqlind = reinterpret_cast<ISC_SHORT*>(row + indicatorOffset);
        }
    }
    return offset;
}

}  // namespace fbquery::detail
