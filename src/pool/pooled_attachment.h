// One attachment of a pool with the statements it keeps, and the checks that
// decide whether it may be handed out again. Not installed.
#pragma once

#include "pool/statement_cache.h"

#include <fbquery/database.h>
#include <fbquery/pool.h>

#include <ibase.h>

#include <chrono>

namespace fbquery::detail {

struct PooledAttachment {
    Database database{};
    /// Declared after the Database: its Queries go first.
    StatementCache statements;
    /// When it last came back to the pool.
    std::chrono::steady_clock::time_point idleSince;
};

/// Attaches as `options` say; true when it failed (database.statusVector says why).
bool attach(PooledAttachment& attachment, const PoolOptions& options);

/// One round trip (isc_database_info); false when it failed.
bool answers(PooledAttachment& attachment);

/// True when `status` holds a code that says the connection is gone.
bool lostConnection(const ISC_STATUS* status);

/// What ending a lease's transactions found.
struct TransactionsEnded {
    /// A transaction of the user's (begin(), a Transaction) was rolled back.
    bool userTransaction = false;
    /// A rollback failed: the attachment is not to be trusted.
    bool failed = false;
};

/// Ends what the lease left open: rolls back the transactions begin() started
/// on the kept Queries it used and the Transactions on the Database; commits
/// a select's automatic one, as its Query would, unless read-only read
/// committed (that one stays open for the next lease).
TransactionsEnded endTransactions(PooledAttachment& attachment);

}  // namespace fbquery::detail
