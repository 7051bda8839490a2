// The output side of a statement: its descriptor, which the public
// Query::sqlda field holds (malloc, realloc, free, as documented there), and
// the layout of a row's slots in the row buffer. Not installed.
#pragma once

#include <ibase.h>

namespace fbquery::detail {

/// A one-entry output descriptor from std::malloc, zeroed; null when the
/// memory could not be taken. Freed with std::free.
XSQLDA* newOutputDescriptor();

/// Grows `descriptor` to `columns` entries by std::realloc, the new ones
/// zeroed; false, the descriptor unchanged, when the memory could not be taken.
bool growOutputDescriptor(XSQLDA*& descriptor, short columns);

/**
 * @brief Lays out one data and one indicator slot for each of the first
 *        `columns` entries in a row of `size` bytes, each aligned for its kind.
 * @param row the row storage; the entries are pointed into it when not null
 * @return the bytes the row takes; -1 when it does not fit in `size` bytes or
 *         the descriptor holds fewer entries than `columns`.
 */
int layOutRow(XSQLDA& descriptor, short columns, char* row, int size);

}  // namespace fbquery::detail
