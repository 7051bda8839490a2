// Fixture databases: temporary folder, creation on either engine, server-side
// row generation and the final drop.
#include "fixture.h"

#include "database_admin.h"
#include "environment.h"
#include "sample_table.h"
#include "status_text.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

using namespace fbquery;

namespace bench {

namespace {

// Builds, hands out and finally removes the databases the benchmarks read, one per Mode.
// prepareEnvironment() has to run first, since the database paths derive from the folder it makes.
// fixtureDatabase() then calls makeFixture() on the first request for a mode, which creates the
// database, attaches to it and has the engine fill both tables with one execute block. The
// outcome, good or bad, stays in a single static Environment for later calls, and dropFixtures()
// uses the same state to clean up at the end.
constexpr long defaultRows = 200000;
constexpr int pageSize = 8192;

// One name for each column of the sample table (support/sample.sql), whose
// kind it takes: the 18 kinds the demo's typed listing reads. BENCH_PLAIN has
// all but the last, the text blob; BENCH_BLOB has all.
const char* const columnNames[]
    = {"C_VARCHAR40", "C_CHAR10",    "C_SMALLINT", "C_INTEGER", "C_NUM9_2",    "C_NUM18_4",
       "C_NUM4_1",    "C_DOUBLE1",   "C_NUM15_2",  "C_DEC9_3",  "C_VARCHAR20", "C_DATE",
       "C_TIME",      "C_TIMESTAMP", "C_BIGINT",   "C_FLOAT",   "C_DOUBLE2",   "C_BLOB"};

/// The CREATE TABLE statements of both tables.
bool tableDefinitions(std::string& plain, std::string& blob, std::string& error)
{
    // Names and sample columns are paired by position, so a changed count or a last column that is
    // not a text blob is refused before columnNames is indexed; plain and blob are then left
    // untouched.
    const std::vector<support::SampleColumn>& sample = support::sampleTable().columns;
    if (sample.size() != std::size(columnNames) || sample.back().type != "blob sub_type text") {
        error = "the sample table no longer has the 17 plain kinds and a text blob the "
                "benchmark names";
        return false;
    }
    std::string columns;
    // The condition i + 1 < size stops before the last column: with 18 columns, indexes 0 to 16
    // form the list both tables share, and index 17 is appended for BENCH_BLOB alone.
    for (std::size_t i = 0; i + 1 < sample.size(); ++i) {
        columns += std::string(i == 0 ? "" : ", ") + columnNames[i] + " " + sample[i].type;
    }
    plain = "create table BENCH_PLAIN (" + columns + ")";
    blob = "create table BENCH_BLOB (" + columns + ", " + columnNames[sample.size() - 1] + " "
           + sample.back().type + ")";
    return true;
}

// Every value derives from the row number, so that neighbouring rows differ in
// length and digits; a third of the blobs span more than one 80-byte segment.
const char* const rowValues = "'name ' || :i || ' ' || mod(:i * 7919, 100003),"
                              " 'c' || mod(:i, 100000),"
                              " mod(:i, 65536) - 32768,"
                              " :i * 7 - 700000,"
                              " mod(:i, 1000000) * 1.25 - 5000.01,"
                              " :i * 12345.6789,"
                              " mod(:i, 19999) * 0.1 - 999.9,"
                              " :i / 7e0,"
                              " :i * 1000003.17,"
                              " mod(:i, 100000) * 1.007,"
                              " 'v' || mod(:i * 31, 99991),"
                              " dateadd(mod(:i, 40000) day to date '1950-01-01'),"
                              " dateadd(mod(:i * 37, 86400) second to time '00:00:00'),"
                              " dateadd(mod(:i, 1000) millisecond to dateadd(:i * 13 second to "
                              "timestamp '1999-12-31 23:00:00')),"
                              " :i * 1000000007,"
                              " :i / 3e0,"
                              " 0.25 - :i * 1.5e-3";

// How far one mode's fixture has come. db can be attached while error is set, when a step after
// connect() failed, so cleanup has to go by the handle and not by error.
struct ModeState {
    bool tried = false;
    std::string error;
    FixtureLogin login;  // path as attached: a file path or "host:/path"
    Database db{};
};

struct Environment {
    std::filesystem::path folder;  // removed by dropFixtures()
    ModeState modes[2];
};

// A function-local static, built on first use and kept until the process exits, so references and
// Database pointers taken from it stay valid between calls.
Environment& environment()
{
    static Environment env;
    return env;
}

ModeState& stateOf(Mode mode) { return environment().modes[mode == Mode::Embedded ? 0 : 1]; }

// The fill is one statement that loops inside the engine, for i from 0 to rows - 1. b is set
// before the inserts because BENCH_BLOB takes it as its last value: row 3 gets a text padded to 81
// + 3 = 84 characters, row 4 just 'blob 4'. Only multiples of three are padded, so the length
// peaks at 81 + 57 = 138, within varchar(200).
std::string fillStatement(long rows)
{
    std::string sql
        = "execute block as declare i integer = 0; declare b varchar(200); begin"
          " while (i < "
          + std::to_string(rows)
          + ") do begin"
            " b = case when mod(i, 3) = 0"
            " then rpad('long blob text of row ' || i || ': ', 81 + mod(i, 60), 'abcdefghij')"
            " else 'blob ' || i end;";
    sql += std::string(" insert into BENCH_BLOB values (") + rowValues + ", :b);";
    sql += std::string(" insert into BENCH_PLAIN values (") + rowValues + ");";
    sql += " i = i + 1; end end";
    return sql;
}

// Stops at the first step that fails; whatever exists by then is left for dropFixtures(). In
// embedded mode the password stays empty.
bool makeFixture(Mode mode, ModeState& state, std::string& error)
{
    Environment& env = environment();
    std::string& user = state.login.user;
    std::string& password = state.login.password;
    std::string& path = state.login.path;
    if (mode == Mode::Embedded) {
        // The embedded engine trusts the name; the owner may send connect()'s sweep item.
        user = "SYSDBA";
        path = (env.folder / "embedded.fdb").string();
    } else {
        // mkdtemp makes the parent folder accessible to its owner alone. Mode 0711 lets the
        // server's user pass through it without listing it, and the explicit chmod to 0777 is
        // needed because the umask cuts the permissions given at creation.
        const std::filesystem::path serverFolder = env.folder / "server";
        std::error_code ec;
        std::filesystem::create_directory(serverFolder, ec);
        // The server runs as its own user and creates the file itself.
        if (ec || chmod(serverFolder.c_str(), 0777) != 0 || chmod(env.folder.c_str(), 0711) != 0) {
            error = "cannot prepare " + serverFolder.string() + " for the server";
            return false;
        }
        user = support::environmentOr("FBQUERY_SERVER_USER", "SYSDBA");
        if (!support::readSysdbaPassword(support::passwordFile(), password, error)) {
            return false;
        }
        path = support::serverHost() + ":" + (serverFolder / "server.fdb").string();
    }
    if (!support::createDatabase(path, user, password, pageSize, error)) {
        return false;
    }
    // connect() returns true on failure, the opposite of the support functions around it.
    if (state.db.connect(user.c_str(), password.c_str(), path.c_str())) {
        error = "attach " + path + ": " + support::statusText(state.db.statusVector);
        return false;
    }
    const long rows = fixtureRows();
    std::fprintf(stderr, "fixture: filling %s with 2 x %ld rows\n", path.c_str(), rows);
    std::string plain;
    std::string blob;
    // The && chain fixes the order: both tables must exist before the execute block that names
    // them runs, and a failure skips the rest.
    return tableDefinitions(plain, blob, error)
           && support::runStatement(state.db.dbHandle, plain, error)
           && support::runStatement(state.db.dbHandle, blob, error)
           && support::runStatement(state.db.dbHandle, fillStatement(rows), error);
}

}  // namespace

const char* modeName(Mode mode) { return mode == Mode::Embedded ? "embedded" : "tcp"; }

const char* tableKey(Table table) { return table == Table::Blob ? "blob" : "plain"; }

const char* tableLabel(Table table) { return table == Table::Blob ? "blob table" : "plain table"; }

std::string selectAll(Table table)
{
    return table == Table::Blob ? "select * from BENCH_BLOB" : "select * from BENCH_PLAIN";
}

long countFromEnvironment(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    // strtol does not reset errno on success, so it is cleared first to make an overflow
    // recognisable. The number must reach the end of the text: "500" gives 500, while "10k", "0",
    // "-5" or a value too large for long give the fallback.
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && count > 0 ? count : fallback;
}

long fixtureRows() { return countFromEnvironment("FBQUERY_BENCH_ROWS", defaultRows); }

bool prepareEnvironment(std::string& error)
{
    Environment& env = environment();
    // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards holds
    // the real folder name.
    std::string pattern = support::environmentOr("TMPDIR", "/tmp") + "/fbquery-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder from " + pattern + ": " + std::strerror(errno);
        return false;
    }
    env.folder = pattern;
    if (std::getenv("FIREBIRD_LOCK") == nullptr) {
        const std::filesystem::path lock = env.folder / "lock";
        std::error_code ec;
        std::filesystem::create_directory(lock, ec);
        setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    }
    return true;
}

Database* fixtureDatabase(Mode mode, std::string& error)
{
    ModeState& state = stateOf(mode);
    if (!state.tried) {
        // Set before the attempt, so that a failed fixture is not built again for every benchmark
        // of the mode; state.error keeps the reason for later calls.
        state.tried = true;
        if (!makeFixture(mode, state, state.error)) {
            std::fprintf(stderr, "fixture (%s): %s\n", modeName(mode), state.error.c_str());
        }
    }
    if (!state.error.empty()) {
        error = state.error;
        return nullptr;
    }
    return &state.db;
}

// Makes nothing itself: until fixtureDatabase(mode) has run, the path is empty.
const FixtureLogin& fixtureLogin(Mode mode) { return stateOf(mode).login; }

void dropFixtures()
{
    Environment& env = environment();
    for (ModeState& state : env.modes) {
        std::string error;
        // Testing the handle also catches a database that was attached but not completely filled.
        // If the drop fails, the attachment is still closed before the client library shuts down.
        if (state.db.dbHandle != 0 && !support::dropDatabase(state.db.dbHandle, error)) {
            std::fprintf(stderr, "drop %s: %s\n", state.login.path.c_str(), error.c_str());
            state.db.disconnect();
        }
    }
    // The embedded engine keeps its lock files open until it shuts down.
    fb_shutdown(0, fb_shutrsn_app_stopped);
    // The folder goes last, once the databases and lock files in it are released; the path is
    // empty if prepareEnvironment() never made one.
    if (!env.folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(env.folder, ec);
    }
}

}  // namespace bench
