// The text of an EXECUTE BLOCK that runs one statement per row; not installed.
#pragma once

#include "batch/row_statement.h"

#include <cstddef>
#include <string>
#include <vector>

namespace fbquery::detail {

/**
 * @brief The block running the statement once for each of `rows` rows.
 *
 * Row r's markers are the block's parameters P<r * markers + k>, declared with
 * `types[k]` and taken in order, so that the block's markers are the rows'
 * values one after the other. The header takes line 1; row r's statement
 * begins at line 2 + r * statement.lines, at its first column.
 */
std::string blockText(const RowStatement& statement, const std::vector<std::string>& types,
                      int rows);

/// The most bytes one row adds to blockText(): for keeping a block under the
/// server's limit of statement text.
std::size_t blockBytesPerRow(const RowStatement& statement, const std::vector<std::string>& types);

/// The row of the block whose statement begins at `line`; -1 for a line no
/// row's statement begins at.
long long rowAtLine(const RowStatement& statement, int rows, long line);

}  // namespace fbquery::detail
