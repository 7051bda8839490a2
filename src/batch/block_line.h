// Where in an EXECUTE BLOCK the server says a statement failed; not installed.
#pragma once

#include <ibase.h>

namespace fbquery::detail {

/// The line of the last "At block line: L" the status vector's stack trace
/// holds: where the failing statement of the block begins; -1 when it names
/// none (a value that failed to convert before any row ran, for one).
long blockLine(const ISC_STATUS* vector);

}  // namespace fbquery::detail
