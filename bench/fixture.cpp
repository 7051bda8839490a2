// Fixture databases: temporary folder, creation on either engine, server-side
// row generation and the final drop.
#include "fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace bench {

namespace {

constexpr long defaultRows = 200000;

// Shared by both tables; the blob table adds C_BLOB as its 18th column.
const char* const plainColumns =
    "C_VARCHAR40 varchar(40), C_CHAR10 char(10), C_SMALLINT smallint, C_INTEGER integer,"
    " C_NUM9_2 numeric(9,2), C_NUM18_4 numeric(18,4), C_NUM4_1 numeric(4,1),"
    " C_DOUBLE1 double precision, C_NUM15_2 numeric(15,2), C_DEC9_3 decimal(9,3),"
    " C_VARCHAR20 varchar(20), C_DATE date, C_TIME time, C_TIMESTAMP timestamp,"
    " C_BIGINT bigint, C_FLOAT float, C_DOUBLE2 double precision";

// Every value derives from the row number, so that neighbouring rows differ in
// length and digits; a third of the blobs span more than one 80-byte segment.
const char* const rowValues =
    "'name ' || :i || ' ' || mod(:i * 7919, 100003),"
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
    " dateadd(mod(:i, 1000) millisecond to dateadd(:i * 13 second to timestamp '1999-12-31 23:00:00')),"
    " :i * 1000000007,"
    " :i / 3e0,"
    " 0.25 - :i * 1.5e-3";

struct ModeState {
    bool tried = false;
    std::string error;
    std::string path;  // as attached: a file path or "host:/path"
    Database db{};
};

struct Environment {
    std::filesystem::path folder;  // removed by dropFixtures()
    ModeState modes[2];
};

Environment& environment()
{
    static Environment env;
    return env;
}

ModeState& stateOf(Mode mode)
{
    return environment().modes[mode == Mode::Embedded ? 0 : 1];
}

std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

/// Doubles single quotes, for a literal inside '...'.
std::string sqlText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out;
}

/// The ISC_PASSWORD value of the server's password file; empty when absent.
bool readServerPassword(std::string& password, std::string& error)
{
    const std::string file
        = envOr("FBQUERY_SERVER_PASSWORD_FILE", "/etc/firebird/3.0/SYSDBA.password");
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the server password file " + file
                + " (set FBQUERY_SERVER_PASSWORD_FILE)";
        return false;
    }
    const std::string_view key = "ISC_PASSWORD=";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) != 0) {
            continue;
        }
        password = line.substr(key.size());
        if (password.size() >= 2 && (password.front() == '"' || password.front() == '\'')
            && password.back() == password.front()) {
            password = password.substr(1, password.size() - 2);
        }
        return true;
    }
    error = "no ISC_PASSWORD line in " + file;
    return false;
}

bool runInTransaction(Database& db, const std::string& sql, std::string& error)
{
    isc_tr_handle tr = 0;
    ISC_STATUS* const status = db.statusVector;
    if (isc_start_transaction(status, &tr, 1, &db.dbHandle, 0, nullptr) != 0) {
        error = "start transaction: " + statusText(status);
        return false;
    }
    if (isc_dsql_execute_immediate(status, &db.dbHandle, &tr, 0, sql.c_str(), SQL_DIALECT_V6,
                                   nullptr)
        != 0) {
        error = statusText(status) + " in: " + sql.substr(0, 120);
        ISC_STATUS scratch[ISC_STATUS_LENGTH];
        isc_rollback_transaction(scratch, &tr);
        return false;
    }
    if (isc_commit_transaction(status, &tr) != 0) {
        error = "commit: " + statusText(status);
        return false;
    }
    return true;
}

bool createDatabase(const std::string& path, const std::string& user,
                    const std::string& password, std::string& error)
{
    std::string sql = "create database '" + sqlText(path) + "' user '" + sqlText(user) + "'";
    if (!password.empty()) {
        sql += " password '" + sqlText(password) + "'";
    }
    sql += " page_size 8192 default character set NONE";
    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    isc_db_handle handle = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &handle, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)
        != 0) {
        error = "create database " + path + ": " + statusText(status);
        return false;
    }
    isc_detach_database(status, &handle);
    return true;
}

std::string fillStatement(long rows)
{
    std::string sql = "execute block as declare i integer = 0; declare b varchar(200); begin"
                      " while (i < " + std::to_string(rows) + ") do begin"
                      " b = case when mod(i, 3) = 0"
                      " then rpad('long blob text of row ' || i || ': ', 81 + mod(i, 60), 'abcdefghij')"
                      " else 'blob ' || i end;";
    sql += std::string(" insert into BENCH_BLOB values (") + rowValues + ", :b);";
    sql += std::string(" insert into BENCH_PLAIN values (") + rowValues + ");";
    sql += " i = i + 1; end end";
    return sql;
}

bool makeFixture(Mode mode, ModeState& state, std::string& error)
{
    Environment& env = environment();
    std::string user;
    std::string password;
    if (mode == Mode::Embedded) {
        // The embedded engine trusts the name; the owner may send connect()'s sweep item.
        user = "SYSDBA";
        state.path = (env.folder / "embedded.fdb").string();
    } else {
        const std::filesystem::path serverFolder = env.folder / "server";
        std::error_code ec;
        std::filesystem::create_directory(serverFolder, ec);
        // The server runs as its own user and creates the file itself.
        if (ec || chmod(serverFolder.c_str(), 0777) != 0 || chmod(env.folder.c_str(), 0711) != 0) {
            error = "cannot prepare " + serverFolder.string() + " for the server";
            return false;
        }
        user = envOr("FBQUERY_SERVER_USER", "SYSDBA");
        if (!readServerPassword(password, error)) {
            return false;
        }
        state.path = envOr("FBQUERY_SERVER_HOST", "localhost") + ":"
                     + (serverFolder / "server.fdb").string();
    }
    if (!createDatabase(state.path, user, password, error)) {
        return false;
    }
    if (state.db.connect(user.c_str(), password.c_str(), state.path.c_str())) {
        error = "attach " + state.path + ": " + statusText(state.db.statusVector);
        return false;
    }
    const long rows = fixtureRows();
    std::fprintf(stderr, "fixture: filling %s with 2 x %ld rows\n", state.path.c_str(), rows);
    return runInTransaction(state.db, std::string("create table BENCH_PLAIN (") + plainColumns + ")", error)
           && runInTransaction(state.db, std::string("create table BENCH_BLOB (") + plainColumns
                                             + ", C_BLOB blob sub_type text)", error)
           && runInTransaction(state.db, fillStatement(rows), error);
}

}  // namespace

const char* modeName(Mode mode)
{
    return mode == Mode::Embedded ? "embedded" : "tcp";
}

const char* tableKey(Table table)
{
    return table == Table::Blob ? "blob" : "plain";
}

const char* tableLabel(Table table)
{
    return table == Table::Blob ? "blob table" : "plain table";
}

std::string selectAll(Table table)
{
    return table == Table::Blob ? "select * from BENCH_BLOB" : "select * from BENCH_PLAIN";
}

long fixtureRows()
{
    const char* text = std::getenv("FBQUERY_BENCH_ROWS");
    if (text == nullptr || *text == '\0') {
        return defaultRows;
    }
    char* end = nullptr;
    errno = 0;
    const long rows = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && rows > 0 ? rows : defaultRows;
}

bool prepareEnvironment(std::string& error)
{
    Environment& env = environment();
    std::string pattern = envOr("TMPDIR", "/tmp") + "/fbquery-bench-XXXXXX";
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

void dropFixtures()
{
    Environment& env = environment();
    for (ModeState& state : env.modes) {
        if (state.db.dbHandle != 0) {
            if (isc_drop_database(state.db.statusVector, &state.db.dbHandle) != 0) {
                std::fprintf(stderr, "drop %s: %s\n", state.path.c_str(),
                             statusText(state.db.statusVector).c_str());
                state.db.disconnect();
            }
        }
    }
    // The embedded engine keeps its lock files open until it shuts down.
    fb_shutdown(0, fb_shutrsn_app_stopped);
    if (!env.folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(env.folder, ec);
    }
}

std::string statusText(const ISC_STATUS* status)
{
    std::string text;
    const ISC_STATUS* cursor = status;
    char message[512];
    while (fb_interpret(message, sizeof message, &cursor) != 0) {
        if (!text.empty()) {
            text += "; ";
        }
        text += message;
    }
    return text.empty() ? "error " + std::to_string(status[1]) : text;
}

}  // namespace bench
