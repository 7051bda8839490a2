/**
 * @file fixture.h
 * @brief Fresh databases for tests, on whichever Firebird the test run targets.
 *
 * FBQUERY_TEST_TARGET=embedded (the default) puts databases in a temp folder and
 * opens them in-process; FBQUERY_TEST_TARGET=server creates them through the
 * server at FBQUERY_SERVER_HOST (default localhost, which must be this machine)
 * as SYSDBA, with the password read from FBQUERY_SERVER_PASSWORD_FILE.
 * Any setup problem fails the test; nothing is skipped.
 *
 * The raw client calls made here bypass the fault seam (faults::Untracked).
 */
#pragma once

#include <gtest/gtest.h>
#include <ibase.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace fbtest {

/// True when the tests target the server, false for the embedded engine.
bool isServer();

/// User and password for every attachment of the run: SYSDBA and the server's
/// password, or SYSDBA and a placeholder the embedded engine does not check.
/// Fails the current test when the server's password cannot be read.
struct Credentials {
    std::string user;
    std::string password;
};
Credentials credentials();

/// support::statusText of a status vector, without the seam counting fb_interpret.
std::string statusText(const ISC_STATUS* status);

/// Connection string of a database file in the test folder, e.g.
/// "/tmp/fbquery-embedded-tests/x.fdb" or "localhost:/tmp/fbquery-server-tests/x.fdb".
std::string databaseLocation(const std::string& fileName);

/// A file name (".fdb") unique to the running test, process and call;
/// short enough that databaseLocation() of it stays well under 127 characters.
std::string uniqueDatabaseName();

/**
 * @brief A database created on construction and dropped on destruction.
 *
 * Every helper makes its own attachment and transaction, commits, and fails the
 * current test (with the client's message) on error, returning false.
 */
class ScratchDatabase {
public:
    /// Creates a database at `location`, owned by `owner`, whose credentials the
    /// helpers then use. In embedded mode the owner may be any name (the engine
    /// checks no password); connect as the owner or SYSDBA afterwards.
    ScratchDatabase(std::string location, Credentials owner);
    /// Creates a uniquely named database owned by credentials().user.
    ScratchDatabase();
    /// Drops the database even if the test failed, and removes the file.
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    /// True once the database exists; otherwise error() says why.
    bool created() const { return created_; }
    const std::string& error() const { return error_; }

    /// Connection string to hand to Database::connect.
    const std::string& path() const { return location_; }
    const std::string& user() const { return owner_.user; }
    const std::string& password() const { return owner_.password; }

    /// Runs one statement (dialect 3) and commits it.
    bool exec(const std::string& sql) const;
    /// Runs statements in order on one attachment, committing each (so DDL is
    /// visible to the next); stops at the first failure.
    bool exec(std::initializer_list<std::string> statements) const;

    /**
     * @brief Writes a segmented blob, one isc_put_segment per entry, and runs
     *        `insertSql` with the blob id bound to its single `?` marker.
     *
     * Example: insertBlobSegments("INSERT INTO t (id, b) VALUES (1, ?)",
     *                             {std::string(80, 'a'), std::string(40, 'b')});
     * Segments are binary-safe and at most 65535 bytes each.
     */
    bool insertBlobSegments(const std::string& insertSql,
                            const std::vector<std::string>& segments) const;

private:
    bool attach(ISC_STATUS* status, isc_db_handle* db) const;
    bool fail(const std::string& what, const ISC_STATUS* status) const;

    std::string location_;
    Credentials owner_;
    bool created_ = false;
    std::string error_;
};

/**
 * @brief Fixture giving each test a fresh database.
 *
 * SetUp fails the test (fatally) when the database cannot be created; TearDown
 * drops it. Use path(), user() and password() with Database::connect.
 */
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& path() const { return database().path(); }
    const std::string& user() const { return database().user(); }
    const std::string& password() const { return database().password(); }
    static bool isServer() { return fbtest::isServer(); }

    bool exec(const std::string& sql) const { return database().exec(sql); }
    bool exec(std::initializer_list<std::string> statements) const
    {
        return database().exec(statements);
    }
    bool insertBlobSegments(const std::string& insertSql,
                            const std::vector<std::string>& segments) const
    {
        return database().insertBlobSegments(insertSql, segments);
    }

    const ScratchDatabase& database() const { return *database_; }

private:
    std::optional<ScratchDatabase> database_;
};

}  // namespace fbtest
