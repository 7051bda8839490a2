// What a pool reads and does inside a Database and a Query (each names this
// struct its friend). Not installed.
#pragma once

#include <fbquery/database.h>
#include <fbquery/query.h>
#include <fbquery/transaction.h>

#include <algorithm>

namespace fbquery::detail {

struct PoolAccess {
    /// True when begin() made the Query's open transaction explicit.
    static bool explicitTransaction(const Query& query) { return query.explicitTransaction; }

    /// True when the Query starts read-only read-committed transactions: one
    /// left open by a select sees every later commit and holds no garbage back.
    static bool startsReadOnlyReadCommitted(const Query& query)
    {
        const TransactionOptions& options = query.transactionOptions;
        return options.readOnly
               && options.isolation == TransactionOptions::Isolation::ReadCommitted;
    }

    /// Rolls back every Transaction active on `database` and unlinks them all,
    /// as a disconnect does; true when one was active.
    static bool endTransactions(Database& database)
    {
        const bool active
            = std::any_of(database.transactions_.begin(), database.transactions_.end(),
                          [](const Transaction* transaction) { return transaction->active(); });
        database.endTransactions();
        return active;
    }
};

}  // namespace fbquery::detail
