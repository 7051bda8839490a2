/**
 * @file shared_query.h
 * @brief A fixture whose tests share one database and one bound Query, made
 *        once for the suite: for case tables of many rows that each run
 *        selects and change nothing in the database.
 */
#pragma once

#include "attachment.h"
#include "client_faults.h"
#include "scratch_database.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace fbtest {

class SharedQueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setUpSuite({}); }

    /// Makes the database, runs `statements` in it (committing each), then
    /// attaches and binds the Query; a derived fixture's SetUpTestSuite calls
    /// it with the tables its rows read.
    static void setUpSuite(std::initializer_list<std::string> statements)
    {
        database_ = std::make_unique<ScratchDatabase>();
        session_ = std::make_unique<Attachment>();
        if (database_->created() && (statements.size() == 0 || database_->exec(statements))
            && session_->connect(database_->path(), database_->user(), database_->password())) {
            const faults::Untracked untracked;
            query_ = &session_->bind();
        }
    }

    static void TearDownTestSuite()
    {
        query_ = nullptr;
        session_.reset();
        database_.reset();
    }

    void SetUp() override
    {
        ASSERT_NE(query_, nullptr) << "the suite's database could not be made or attached";
    }

    /// Runs a select and fetches its first row.
    void selectRow(const std::string& sql)
    {
        ASSERT_FALSE(query().execute(sql)) << sql << ": " << statusText(status());
        ASSERT_TRUE(query().fetch()) << sql << ": " << statusText(status());
    }

    static Query& query() { return *query_; }
    /// The suite's attachment, for a test that needs a Query of its own.
    static Attachment& session() { return *session_; }
    static ISC_STATUS* status() { return session_->status(); }

private:
    static inline std::unique_ptr<ScratchDatabase> database_;
    static inline std::unique_ptr<Attachment> session_;
    static inline Query* query_ = nullptr;
};

}  // namespace fbtest
