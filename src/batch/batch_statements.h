// What a Query keeps of the statement text its batches last ran; not installed.
#pragma once

#include "batch/block_statement.h"
#include "batch/row_statement.h"
#include "statement/owned_statements.h"

#include <fbquery/query.h>

#include <string>
#include <vector>

namespace fbquery::detail {

/// The blocks of one statement text: the full one and the one for a call's
/// last rows, each prepared once and reused while the text stays the same.
struct BatchStatements : OwnedStatements {
    /// The text these were prepared for; empty while none is.
    std::string sql;
    RowStatement statement;
    /// What the server described for each of a row's markers.
    std::vector<detail::Marker> markers;
    /// The declared type of each of a row's markers.
    std::vector<std::string> types;
    /// Rows per execute of the full block.
    int rowsPerBlock = 1;
    BlockStatement full;
    BlockStatement tail;
};

}  // namespace fbquery::detail
