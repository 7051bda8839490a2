/**
 * @file attachment.h
 * @brief A Database with its bound queries, handed back to Firebird in the order
 *        it expects even when an assertion ends the test early.
 *
 * Clean-up calls bypass the fault seam (faults::Untracked).
 */
#pragma once

#include "client_faults.h"
#include "query_ending.h"
#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace fbquery;

namespace fbtest {

class Attachment {
public:
    Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    ~Attachment() { finish(); }

    /// Drops each query's statement and rolls back what it left open, destroys
    /// the queries and detaches, outside the seam. A destroyed Query would commit
    /// instead, through the seam, into the counts of the test that just ended; a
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

}  // namespace fbtest
