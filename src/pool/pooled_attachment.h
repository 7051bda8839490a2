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

/// Rolls back what the lease left open: the transactions of the kept Queries
/// it used (a select's automatic one too, unless read-only read-committed)
/// and the Transactions on the Database.
TransactionsEnded endTransactions(PooledAttachment& attachment);

}  // namespace fbquery::detail
