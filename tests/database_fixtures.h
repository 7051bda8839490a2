/**
 * @file database_fixtures.h
 * @brief The gtest fixtures of the database tests, each adding one thing to the
 *        one before it:
 *
 * - DatabaseTest: a fresh ScratchDatabase per test, dropped after it;
 * - SessionTest: and `session`, an Attachment connected to it, with
 *   createTables() run before it connects;
 * - SmallTableTest: and table T holding three rows;
 * - QueryTest: and `query`, a Query bound to the session.
 */
#pragma once

#include "attachment.h"
#include "committed_scalar.h"
#include "scratch_database.h"
#include "test_target.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {

/**
 * @brief Fixture giving each test a fresh database.
 *
 * SetUp fails the test (fatally) when the database cannot be created; TearDown
 * drops it. Use path(), user() and password() with Database::connect.
 */
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database_.emplace();
        ASSERT_TRUE(database_->created()) << "the test database could not be made (see above)";
    }

    void TearDown() override { database_.reset(); }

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

/**
 * @brief A fresh database with `session`, an Attachment connected in SetUp and
 *        finished in TearDown, before the database is dropped.
 */
class SessionTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        createTables();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(session.connect(path(), user(), password()));
    }

    void TearDown() override
    {
        session.finish();
        DatabaseTest::TearDown();
    }

    /// Runs before the session connects, so that it finds the tables in place.
    virtual void createTables() {}

    ISC_STATUS* status() { return session.status(); }

    std::optional<long long> committed(const std::string& sql) const
    {
        return committedScalar(database(), sql);
    }

    Attachment session;
};

/// Table T (ID, NAME, AMOUNT) holding (1, 'one', 100), (2, 'two', 200) and
/// (3, 'three', 300).
class SmallTableTest : public SessionTest {
protected:
    void createTables() override
    {
        ASSERT_TRUE(
            exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20) "
                  "NOT NULL, AMOUNT INTEGER NOT NULL)",
                  "INSERT INTO T VALUES (1, 'one', 100)", "INSERT INTO T VALUES (2, 'two', 200)",
                  "INSERT INTO T VALUES (3, 'three', 300)"}));
    }
};

/// A Query bound to the session before each test.
class QueryTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        query = &session.bind();
        ASSERT_FALSE(HasFailure());
    }

    /// Runs a select and fetches its first row.
    void selectRow(const std::string& sql)
    {
        ASSERT_FALSE(query->execute(sql)) << sql << ": " << statusText(status());
        ASSERT_TRUE(query->fetch()) << sql << ": " << statusText(status());
    }

    Query* query = nullptr;
};

}  // namespace fbtest
