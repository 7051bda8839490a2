// Before SOCI's case of a table runs: SOCI must read the same values as the
// raw loop, so that both do the same work. The texts differ by design (SOCI's
// are shortest numbers and ISO dates), so values are compared, not bytes.
#pragma once

#include "fixture.h"

#include <soci/soci.h>

#include <string>

using namespace fbquery;

namespace bench {

/// Compares the first 1000 rows of the table as SOCI and the raw loop read
/// them; false with the first difference (or SOCI's failure) in error.
bool sociReadsSameValues(Database& db, soci::session& session, Table table, std::string& error);

}  // namespace bench
