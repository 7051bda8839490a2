/**
 * @file scratch_database.h
 * @brief A database of the test run's target, created for one test and dropped
 *        after it, with helpers that fill it through the raw client API.
 *
 * The raw client calls made here bypass the fault seam (faults::Untracked).
 */
#pragma once

#include "test_target.h"

#include <ibase.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace fbtest {

/**
 * @brief A database created on construction and dropped on destruction.
 *
 * Every helper makes its own attachment and transaction, commits, and fails the
 * current test (with the client's message) on error, returning false. The
 * database is a copy of an empty one made once per process, with forced
 * writes off, and is removed as a file afterwards (on the server only when
 * run as root; scratch_database.cpp says why).
 */
class ScratchDatabase {
public:
    /// Creates a database at `location`, owned by `owner`, whose credentials the
    /// helpers then use, with `characterSet` as its default character set. In
    /// embedded mode the owner may be any name (the engine checks no password);
    /// connect as the owner or SYSDBA afterwards.
    ScratchDatabase(std::string location, Credentials owner,
                    const std::string& characterSet = "NONE");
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
    bool copied_ = false;  // a copy of a template (scratch_database.cpp)
    std::string error_;
};

}  // namespace fbtest
