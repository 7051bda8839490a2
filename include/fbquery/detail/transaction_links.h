/**
 * @file transaction_links.h
 * @brief Internal: which transaction a Query's statements run in, who ends it,
 *        and which Transactions run on a Database (src/transaction/). Included
 *        by query.h, transaction.h and database.h for their members; not for
 *        direct use.
 */
#pragma once

#include <fbquery/export.h>
#include <fbquery/parameter.h>

#include <ibase.h>

#include <cstddef>
#include <vector>

namespace fbquery {
class Database;
}  // namespace fbquery

namespace fbquery::detail {

class TransactionShare;

/**
 * A Query's side: its own transaction (the Query's trHandle, started on demand
 * and committed after each statement unless begin() made it explicit), or the
 * shared one of the Transaction it is bound to, which only that Transaction's
 * calls end.
 */
class FBQUERY_EXPORT TransactionLink {
public:
    /// `own`: the Query's handle of its own transaction.
    explicit TransactionLink(isc_tr_handle& own) : own_(own) {}
    ~TransactionLink() { leave(); }
    TransactionLink(const TransactionLink&) = delete;
    TransactionLink& operator=(const TransactionLink&) = delete;

    /// Bound to a Transaction by Query::init: no transactions of its own.
    bool bound() const { return bound_; }
    /// The Query commits its statements' work itself: it runs in
    /// transactions of its own and begin() did not make the open one explicit.
    bool commitsItsWork() const { return !bound_ && !explicit_; }
    /// begin() made the open transaction explicit.
    bool isExplicit() const { return explicit_; }
    void setExplicit(bool isExplicit) { explicit_ = isExplicit; }

    /// The handle every client call of a statement takes: the shared
    /// transaction's, or the Query's own.
    isc_tr_handle* handle();

    /// Binds to `share`, joining its list of links.
    void bind(TransactionShare& share);
    /// Leaves the list of the share, if any.
    void leave();

    /// Makes sure a transaction is there for the next statement: starts the
    /// own one with `options` when none is open; for a bound link, true
    /// (refused, with the reason in `vector`) when its Transaction is gone, not
    /// active, or not on `database`.
    bool enter(ISC_STATUS* vector, isc_db_handle& database, const TransactionOptions& options)
    {
        if (!bound_) {
            return own_ == 0 && startOwn(vector, database, options);
        }
        return enterShared(vector, database);
    }
    /// After the automatic commit of a statement failed: rolls the own
    /// transaction back, so that no later commit takes in the failed
    /// statement's work; its own failure goes to a scratch vector, never
    /// over the commit's report.
    void rollBackFailedCommit();
    /// Starts the own transaction with `options`; true when that failed.
    bool startOwn(ISC_STATUS* vector, isc_db_handle& database, const TransactionOptions& options);
    /// For a bound link: true (refused, reported) for begin, commit and rollback.
    bool refuseOwnCall(ISC_STATUS* vector) const;
    /// For a bound link: true (refused, reported) for a prepared COMMIT or
    /// ROLLBACK statement, which would end the shared transaction.
    bool refuseEndingStatement(ISC_STATUS* vector, bool endsTransaction) const;

private:
    /// enter() for a bound link.
    bool enterShared(ISC_STATUS* vector, isc_db_handle database) const;

    // One way: the share keeps the list of its links.
    friend class TransactionShare;

    isc_tr_handle& own_;
    /// The share bound to; null when unbound or when that Transaction was destroyed.
    TransactionShare* share_{};
    /// Neighbours in the share's list.
    TransactionLink* previous_{};
    TransactionLink* next_{};
    bool bound_{};
    bool explicit_{};
};

/// A Database's side: the shares whose last start included it.
class FBQUERY_EXPORT DatabaseTransactions {
public:
    DatabaseTransactions() = default;
    DatabaseTransactions(const DatabaseTransactions&) = delete;
    DatabaseTransactions& operator=(const DatabaseTransactions&) = delete;

    /// Room for one more, so that add() cannot fail; throws std::bad_alloc.
    void reserveOne() { shares_.reserve(shares_.size() + 1); }
    void add(TransactionShare& share) { shares_.push_back(&share); }
    void remove(const TransactionShare& share);
    /// True when one of them is active.
    bool anyActive() const;
    /// True when one of them runs on more than one Database.
    bool anySpansOthers() const;
    /// Rolls back each active share that runs on `database`, which goes away,
    /// and forgets them all.
    void endAll(Database& database);

private:
    std::vector<TransactionShare*> shares_;
};

/// A Transaction's side: its handle, the Databases of its last start and the
/// links of the Queries bound to it.
class FBQUERY_EXPORT TransactionShare {
public:
    TransactionShare() = default;
    /// Rolls back work that was not committed; unbinds every link still bound.
    ~TransactionShare();
    TransactionShare(const TransactionShare&) = delete;
    TransactionShare& operator=(const TransactionShare&) = delete;

    bool active() const { return handle_ != 0; }
    /// The Databases of the last start() that are still there.
    std::size_t databaseCount() const { return databases_.size(); }
    isc_tr_handle* handle() { return &handle_; }
    /// The first Database's status vector, or one of its own.
    ISC_STATUS* status();
    /// The vector of the last report: one of the Databases' while it is
    /// there, else the share's own copy of it, so that it stays readable.
    const ISC_STATUS* lastReport() const { return lastReport_; }
    /// True when one of the Databases of the last start has `database`.
    bool runsOn(isc_db_handle database) const;

    bool start(Database* const* on, std::size_t count, const TransactionOptions& options);
    bool end(bool commitIt);
    bool commitRetaining();
    /// A Database that goes away: rolls back while active, then forgets it.
    void databaseGoing(Database& database);

    void join(TransactionLink& link);
    void leave(TransactionLink& link);

private:
    /// start() without keepReport(): every report goes into `vector`.
    bool startInto(ISC_STATUS* vector, Database* const* on, std::size_t count,
                   const TransactionOptions& options);
    /// Remembers `vector` as the last report's: as it is when it belongs to
    /// one of the Databases, else as a copy in ownStatus_.
    void keepReport(const ISC_STATUS* vector);
    /// Leaves the Databases of the last start().
    void leaveDatabases();

    /// The client's handle: 0 while not active.
    isc_tr_handle handle_{};
    /// The Databases of the last start() that are still there; the first one's
    /// status vector is reported into. Each of them lists this share.
    std::vector<Database*> databases_;
    TransactionLink* first_{};
    /// Reported into when no Database is: by the destructor, and by a rollback
    /// that a Database going away makes; holds the copies keepReport() makes.
    ISC_STATUS ownStatus_[ISC_STATUS_LENGTH]{};
    /// What Transaction::status() views.
    const ISC_STATUS* lastReport_ = ownStatus_;
};

}  // namespace fbquery::detail
