/**
 * @file attachment.h
 * @brief A Database with its bound queries, handed back to Firebird in the order
 *        it expects even when an assertion ends the test early; fixtures built
 *        on it; and a scalar read through an attachment of its own, to see what
 *        other sessions see.
 *
 * Header-only so that any test binary can use it without another object file.
 * Clean-up calls bypass the fault seam (faults::Untracked).
 */
#pragma once

#include "client_faults.h"
#include "connection/database.h"
#include "database_admin.h"
#include "fixture.h"
#include "query/query.h"
#include "query_ending.h"
#include "query_operations.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fbtest {

class Attachment {
public:
    Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    ~Attachment() { finish(); }

    /// Drops each query's statement and rolls back what it left open, destroys
    /// the queries and detaches. The library leaves transactions open and statements
    /// allocated; either would keep the test database from being dropped, so a
    /// fixture calls this before its database goes.
    void finish()
    {
        const faults::Untracked untracked;
        for (auto& query : queries_) {
            support::endQuery(*query, support::TransactionEnd::Rollback);
        }
        queries_.clear();
        if (database_.dbHandle != 0) {
            ISC_STATUS_ARRAY scratch{};
            isc_detach_database(scratch, &database_.dbHandle);
        }
    }

    /// Connects; on failure fails the current test with the client's message.
    bool connect(const std::string& path, const std::string& user, const std::string& password)
    {
        if (database_.connect(user.c_str(), password.c_str(), path.c_str())) {
            ADD_FAILURE() << "cannot connect to " << path << ": " << statusText(status());
            return false;
        }
        return true;
    }

    Database& database() { return database_; }
    ISC_STATUS* status() { return database_.statusVector; }

    /// A new Query, value-initialised and not yet bound.
    Query& add()
    {
        queries_.push_back(std::make_unique<Query>());
        return *queries_.back();
    }

    /// A new Query bound to this Database; a failed init fails the current test.
    Query& bind()
    {
        Query& query = add();
        EXPECT_FALSE(query.init(status(), database_)) << statusText(status());
        return query;
    }

    /// Hands a Query over to the caller, e.g. to destroy it without close().
    std::unique_ptr<Query> release(Query& query)
    {
        for (auto it = queries_.begin(); it != queries_.end(); ++it) {
            if (it->get() == &query) {
                std::unique_ptr<Query> owned = std::move(*it);
                queries_.erase(it);
                return owned;
            }
        }
        return nullptr;
    }

private:
    Database database_{};
    std::vector<std::unique_ptr<Query>> queries_;
};

/**
 * @brief The single integer that `sql` yields, read through an attachment and a
 *        transaction of its own: what any other session sees as committed.
 *
 * Fails the current test and yields nothing when a call fails or the value is NULL.
 */
inline std::optional<long long> committedScalar(const ScratchDatabase& database,
                                                const std::string& sql)
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    std::optional<long long> result;
    if (!support::attachDatabase(database.path(), database.user(), database.password(), db,
                                 status)) {
        ADD_FAILURE() << "cannot attach for " << sql << ": " << statusText(status);
        return result;
    }
    ISC_INT64 value = 0;
    short indicator = 0;
    XSQLDA out{};
    out.version = SQLDA_VERSION1;
    out.sqln = 1;
    out.sqld = 1;
    // The engine converts the column to the kind asked for here.
    out.sqlvar[0].sqltype = SQL_INT64 + 1;
    out.sqlvar[0].sqllen = sizeof value;
    out.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&value);
    out.sqlvar[0].sqlind = &indicator;
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr) != 0
        || isc_dsql_exec_immed2(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr, &out)
               != 0) {
        ADD_FAILURE() << "cannot run " << sql << ": " << statusText(status);
    } else if (indicator != 0) {
        ADD_FAILURE() << sql << " yields NULL";
    } else {
        result = value;
    }
    ISC_STATUS_ARRAY scratch{};
    if (tr != 0) {
        isc_rollback_transaction(scratch, &tr);
    }
    isc_detach_database(scratch, &db);
    return result;
}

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

/// Calls through the seam since construction, per client call.
class CallDeltas {
public:
    CallDeltas()
    {
        for (int i = 0; i < clientCallCount; ++i) {
            before_[i] = faults::calls(static_cast<ClientCall>(i));
        }
    }
    int operator()(ClientCall call) const
    {
        return faults::calls(call) - before_[static_cast<int>(call)];
    }

private:
    int before_[clientCallCount]{};
};

/// Expects every index-taking operation to refuse `index` with std::out_of_range
/// whose message names the index and the column count.
inline void expectIndexRejected(Query& query, int index)
{
    const std::string count = std::to_string(query.columnCount());
    const std::string wanted = std::to_string(index);
    for (const support::IndexOperation& operation : support::indexOperations) {
        try {
            operation.call(query, index);
            ADD_FAILURE() << operation.name << "(" << index << ") did not throw";
        } catch (const std::out_of_range& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(wanted), std::string::npos)
                << operation.name << ": " << message << " does not name index " << index;
            EXPECT_NE(message.find(count), std::string::npos)
                << operation.name << ": " << message << " does not name the count " << count;
        } catch (const std::exception& e) {
            ADD_FAILURE() << operation.name << "(" << index << ") threw " << e.what()
                          << " instead of std::out_of_range";
        }
    }
}

}  // namespace fbtest
