// One statement as each row of an EXECUTE BLOCK runs it; not installed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fbquery::detail {

/// The statement with its `?` markers cut out, so that a block can put each
/// row's own parameter names there.
struct RowStatement {
    /// The text between the markers: markers + 1 pieces. Comments are left out
    /// and leading and trailing blanks and semicolons trimmed.
    std::vector<std::string> pieces;
    /// Lines the statement takes in the block (1 + its line feeds).
    int lines = 1;
    /// Table contexts one execution takes, as far as the text tells: the
    /// server refuses a block of more than 256 (see blockRows).
    int contexts = 1;

    std::size_t markers() const { return pieces.empty() ? 0 : pieces.size() - 1; }
};

/// Scans the text as Firebird's lexer would: markers, strings ('…' and
/// Q'x…x'), quoted names and comments are told apart.
RowStatement rowStatement(const std::string& sql);

}  // namespace fbquery::detail
