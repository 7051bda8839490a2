/**
 * @file shared_query.h
 * @brief A fixture whose tests share one database and one bound Query, made
 *        once for the suite: for case tables of many rows that each run one
 *        select and change nothing in the database.
 */
#pragma once

#include "attachment.h"
#include "client_faults.h"
#include "scratch_database.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fbtest {

class SharedQueryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        database_ = std::make_unique<ScratchDatabase>();
        session_ = std::make_unique<Attachment>();
        if (database_->created()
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
    static ISC_STATUS* status() { return session_->status(); }

private:
    static inline std::unique_ptr<ScratchDatabase> database_;
    static inline std::unique_ptr<Attachment> session_;
    static inline Query* query_ = nullptr;
};

}  // namespace fbtest
