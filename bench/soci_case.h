// The SOCI peer's table case, beside the raw loop's and the library's: built
// only when SOCI's Firebird backend is installed (FBQUERY_BENCH_SOCI).
#pragma once

#include "fixture.h"

#include <benchmark/benchmark.h>
#include <soci/soci.h>

#include <cstdint>
#include <string>

using namespace fbquery;

namespace bench {

/**
 * @brief One full pass per iteration: execute SOCI's select * of the table,
 *        fetch every row and take every column's text (bench/soci_reader.h),
 *        or, when `typed`, add up every column's value as SOCI hands it over.
 *
 * SOCI attaches on its own (one session per mode, kept for the run). Before
 * the first pass of a mode and table, SOCI's values are compared with the raw
 * loop's on db. The session's transaction is committed after the passes.
 * @return the rows read, or -1 after state.SkipWithError.
 */
std::int64_t sociCase(benchmark::State& state, Database& db, Mode mode, Table table, bool typed);

/// The mode's SOCI session, attached on first use and kept for the run; null
/// with a reason when SOCI cannot attach. The reason never quotes the
/// connection string, which holds the password over TCP.
soci::session* sociSession(Mode mode, std::string& error);

/// Ends SOCI's sessions (rolling back what is open); must run before dropFixtures().
void endSociSessions();

}  // namespace bench
