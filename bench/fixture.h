// The benchmark's fixture databases: one on the embedded engine and one on the
// server, each created once per process in a temporary folder and filled with
// the two benchmark tables.
#pragma once

#include <fbquery/database.h>

#include <string>

using namespace fbquery;

namespace bench {

enum class Mode { Embedded, Tcp };
enum class Table { Blob, Plain };

/// "embedded" or "tcp", as used in benchmark names.
const char* modeName(Mode mode);
/// "blob" or "plain", as used in benchmark names.
const char* tableKey(Table table);
/// "blob table" or "plain table", as printed with the ratios.
const char* tableLabel(Table table);
/// The statement every case runs on a table.
std::string selectAll(Table table);

/// Rows per table: FBQUERY_BENCH_ROWS, 200000 when unset.
long fixtureRows();

/// The positive number in the environment variable `name`; `fallback` when it
/// is unset, empty or not one.
long countFromEnvironment(const char* name, long fallback);

/// Makes the temporary folder and points the embedded engine's lock files into
/// it (unless FIREBIRD_LOCK is set); must run before the first client call.
/// False, with a reason, when the folder cannot be made.
bool prepareEnvironment(std::string& error);

/// The attached fixture database of a mode, made and filled on first use;
/// null with a reason when that failed (a later call gives the same reason).
Database* fixtureDatabase(Mode mode, std::string& error);

/// What another client needs to attach to a fixture database on its own.
struct FixtureLogin {
    std::string path;  ///< a file path (embedded) or "host:/path"
    std::string user;
    std::string password;  ///< empty on the embedded engine
};

/// The login of a mode's database; meaningful once fixtureDatabase(mode) succeeded.
const FixtureLogin& fixtureLogin(Mode mode);

/// Detaches and drops the databases made so far and removes the folder.
void dropFixtures();

}  // namespace bench
