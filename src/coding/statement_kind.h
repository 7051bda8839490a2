// What a statement does to the transaction it runs in, told from its first
// keywords before it reaches the client; not installed.
#pragma once

#include <string_view>

namespace fbquery {

namespace detail {

/// The statements that end or start a transaction themselves.
enum class StatementKind : unsigned char {
    Ordinary,        ///< any other, ROLLBACK [WORK] TO [SAVEPOINT] included
    Commit,          ///< COMMIT [WORK] [RETAIN [SNAPSHOT]]
    Rollback,        ///< ROLLBACK [WORK] [RETAIN]
    SetTransaction,  ///< SET TRANSACTION ...
};

/// The kind of `sql` by its first keywords, in any case, after any blanks and
/// comments ("--" to the end of the line, "/* ... */"). Needs no client call,
/// so that telling an ordinary statement costs no more than a scan of its start.
StatementKind statementKind(std::string_view sql);

/// True when `sql` starts, past blanks and comments, as a statement that
/// changes rows and may return them (INSERT, UPDATE, DELETE, MERGE), in any case.
bool changesRows(std::string_view sql);

/// True when `sql` begins, as statementKind() reads it, with CREATE, ALTER,
/// DROP or RECREATE: a definition the server refuses for an object that a
/// prepared statement of the attachment still uses ("object in use").
bool changesDefinitions(std::string_view sql);

}  // namespace detail

}  // namespace fbquery
