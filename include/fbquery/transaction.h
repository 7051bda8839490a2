/**
 * @file transaction.h
 * @brief One transaction shared by several Queries, over one Database or over
 *        several at once (committed in two phases by Firebird).
 */
#pragma once

#include <fbquery/parameter.h>
#include <fbquery/status_view.h>

#include <ibase.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace fbquery {

class Database;
class Query;

/**
 * @brief A transaction that the Queries bound to it share.
 *
 * start() it on attached Databases, bind Queries to it with
 * Query::init(statusVector, database, transaction), run their statements, then
 * commit() or rollback(). Every statement of a bound Query runs in it; such a
 * Query never starts, commits or rolls back one of its own. A Transaction may
 * be started again after it ended; its Queries keep their prepared statements.
 *
 * Who must outlive whom: for the work to be kept, commit() before the
 * Transaction or any of its Databases goes away. Destroying the Transaction
 * rolls back what it did not commit; a Database that disconnects, is dropped
 * or is destroyed while the Transaction is active rolls the whole Transaction
 * back first, on each of its Databases. Queries may go before or after their
 * Transaction; a Query whose Transaction is gone fails on its next statement.
 *
 * Failures are reported into the status vector of the first Database of the
 * last start(), as a Query reports into its Database's (before any start, or
 * once those Databases are gone, into a vector of its own). Like a Database and
 * its Queries, a Transaction is used from one thread at a time. Not copyable,
 * not movable: bound Queries and its Databases keep its address.
 */
class Transaction {
public:
    Transaction() = default;
    /// Rolls back work that was not committed, reporting into a status vector
    /// of its own; Queries still bound to it fail on their next statement.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /**
     * @brief Starts the transaction on one attached Database.
     * @return true when it was not started: the client call failed, or the
     *         Transaction is active already (isc_random, "the transaction is
     *         already active"). Reported into the Database's status vector.
     */
    [[nodiscard]] bool start(Database& database, const TransactionOptions& options = {});

    /**
     * @brief Starts one transaction over several attached Databases
     *        (isc_start_multiple); its commit is a two-phase commit.
     *
     * Reports into the first Database's status vector. A null entry or an
     * empty list starts nothing and returns true (reported into the first
     * Database when there is one).
     */
    [[nodiscard]] bool start(std::initializer_list<Database*> databases,
                             const TransactionOptions& options = {});

    /// Commits and ends the transaction; true when the commit failed (the
    /// Transaction stays active, its work uncommitted) or when it is not
    /// active (isc_random, "the transaction is not active": no call).
    [[nodiscard]] bool commit();

    /// Commits and keeps the transaction active with the same snapshot and
    /// open cursors; true as commit() is.
    [[nodiscard]] bool commitRetaining();

    /// Rolls back and ends the transaction; true when the rollback failed (it
    /// stays active). False without a call when it is not active.
    [[nodiscard]] bool rollback();

    /// True from a successful start() to the commit, rollback or the going
    /// away of one of its Databases that ends it.
    bool active() const { return handle != 0; }

    /// A view of the status vector its last report went into: that of a
    /// Database it runs on (the first one's, for its calls), while that
    /// Database is there, so a later call on it shows here too; else a vector
    /// of the Transaction's own, which keeps a copy of a report whose Database
    /// went away or that start() made into a Database it does not run on. No
    /// failure before any report.
    StatusView status() const { return StatusView(lastReport_); }

private:
    friend class Database;
    friend class Query;

    /// The client's transaction handle: 0 while not active. Bound Queries run
    /// their statements with its address.
    isc_tr_handle handle{};
    /// The Databases of the last start() that are still there; the first one's
    /// status vector is reported into. Each of them lists this Transaction.
    std::vector<Database*> databases;
    /// The first Query bound to this Transaction (they link to each other).
    Query* firstQuery{};
    /// Reported into when no Database is: by the destructor, and by a rollback
    /// that a Database going away makes; holds the copies keepReport() makes.
    ISC_STATUS ownStatus[ISC_STATUS_LENGTH]{};
    /// What status() views: the vector of the last report.
    const ISC_STATUS* lastReport_ = ownStatus;

    ISC_STATUS* statusWords();
    /// Remembers `vector` as the last report's for status(): as it is when it
    /// belongs to one of `databases`, else as a copy in ownStatus.
    void keepReport(const ISC_STATUS* vector);
    bool startOn(Database* const* on, std::size_t count, const TransactionOptions& options);
    /// startOn() without keepReport(): every report goes into `vector`.
    bool startReportingInto(ISC_STATUS* vector, Database* const* on, std::size_t count,
                            const TransactionOptions& options);
    bool end(bool commitIt);
    /// Leaves the Databases of the last start().
    void leaveDatabases();
    /// Called by a Database that goes away: rolls back while active, then
    /// forgets that Database.
    void databaseGoing(Database& database);
};

}  // namespace fbquery
