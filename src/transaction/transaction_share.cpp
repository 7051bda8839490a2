// A Transaction's side: starting and ending it, the Databases it runs on and
// the Queries bound to it; and a Database's side, the Transactions run on it.
//
// Resource         | acquired by                  | released by
// -----------------+------------------------------+--------------------------------------------
// transaction      | start(): isc_start_multiple  | end(); the destructor and a Database
//                  |                              | going away roll back
// Database entries | start(): each Database lists | the next start(), the destructor, the
//                  | the share                    | Database going away
// Query links      | TransactionLink::bind()      | the link's destructor; this destructor
//                  |                              | unbinds every link still bound
#include "status/status_words.h"
#include "transaction/transaction_block.h"

#include <fbquery/database.h>
#include <fbquery/detail/transaction_links.h>

#include <algorithm>
#include <climits>
#include <new>

namespace fbquery::detail {

namespace {

/// One entry of isc_start_multiple's list, laid out as Firebird 3 reads it.
struct TransactionExistenceBlock {
    isc_db_handle* database;
    int blockLength;
    const char* block;
};

template <typename T>
void removeEvery(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

TransactionShare::~TransactionShare()
{
    if (handle_ != 0) {
        // Its work was never asked to commit.
        isc_rollback_transaction(ownStatus_, &handle_);
    }
    leaveDatabases();
    while (first_ != nullptr) {
        leave(*first_);
    }
}

ISC_STATUS* TransactionShare::status()
{
    return databases_.empty() ? ownStatus_ : databases_.front()->statusVector;
}

bool TransactionShare::runsOn(isc_db_handle database) const
{
    return std::any_of(databases_.begin(), databases_.end(),
                       [database](const Database* on) { return on->dbHandle == database; });
}

bool TransactionShare::start(Database* const* on, std::size_t count,
                             const TransactionOptions& options)
{
    ISC_STATUS* const vector = count > 0 && on[0] != nullptr ? on[0]->statusVector : ownStatus_;
    const bool failed = startInto(vector, on, count, options);
    keepReport(vector);
    return failed;
}

bool TransactionShare::startInto(ISC_STATUS* vector, Database* const* on, std::size_t count,
                                 const TransactionOptions& options)
{
    if (handle_ != 0) {
        report(vector, isc_random, "the transaction is already active");
        return true;
    }
    if (count == 0 || count > SHRT_MAX || std::find(on, on + count, nullptr) != on + count) {
        report(vector, isc_random, "a transaction takes one Database or more, none of them null");
        return true;
    }
    char block[longestTransactionBlock];
    short length = 0;
    if (!transactionBlock(options, block, length)) {
        reportCode(vector, isc_bad_tpb_content);
        return true;
    }
    leaveDatabases();
    std::vector<TransactionExistenceBlock> existence;
    try {
        // Taken before the start, so that nothing can fail after it.
        existence.reserve(count);
        databases_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            on[i]->transactions_.reserveOne();
        }
    } catch (const std::bad_alloc&) {
        reportCode(vector, isc_virmemexh);
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        existence.push_back({&on[i]->dbHandle, length, length > 0 ? block : nullptr});
        // Listed even when the start fails: a later commit() reports there.
        databases_.push_back(on[i]);
        on[i]->transactions_.add(*this);
    }
    return isc_start_multiple(vector, &handle_, static_cast<short>(count), existence.data()) != 0;
}

bool TransactionShare::end(bool commitIt)
{
    ISC_STATUS* const vector = status();
    if (handle_ == 0) {
        if (!commitIt) {
            return false;
        }
        report(vector, isc_random, "the transaction is not active");
        keepReport(vector);
        return true;
    }
    const bool failed = (commitIt ? isc_commit_transaction(vector, &handle_)
                                  : isc_rollback_transaction(vector, &handle_))
                        != 0;
    keepReport(vector);
    return failed;
}

bool TransactionShare::commitRetaining()
{
    ISC_STATUS* const vector = status();
    if (handle_ == 0) {
        report(vector, isc_random, "the transaction is not active");
        keepReport(vector);
        return true;
    }
    const bool failed = isc_commit_retaining(vector, &handle_) != 0;
    keepReport(vector);
    return failed;
}

void TransactionShare::keepReport(const ISC_STATUS* vector)
{
    const bool listed = std::any_of(databases_.begin(), databases_.end(),
                                    [vector](Database* d) { return d->statusVector == vector; });
    if (!listed && vector != ownStatus_) {
        std::copy(vector, vector + ISC_STATUS_LENGTH, ownStatus_);
    }
    lastReport_ = listed ? vector : ownStatus_;
}

void TransactionShare::leaveDatabases()
{
    for (Database* const database : databases_) {
        database->transactions_.remove(*this);
    }
    databases_.clear();
}

void TransactionShare::databaseGoing(Database& database)
{
    // Firebird 3's client hangs rolling back a transaction over several
    // attachments after one of them was detached, and a dropped database
    // leaves the handle invalid: end it while every attachment is there.
    if (handle_ != 0) {
        if (isc_rollback_transaction(ownStatus_, &handle_) != 0) {
            // Kept, it would be rolled back after the attachment is gone.
            handle_ = 0;
        }
        lastReport_ = ownStatus_;
    } else if (lastReport_ == database.statusVector) {
        std::copy(database.statusVector, database.statusVector + ISC_STATUS_LENGTH, ownStatus_);
        lastReport_ = ownStatus_;
    }
    removeEvery(databases_, &database);
}

void TransactionShare::join(TransactionLink& link)
{
    link.share_ = this;
    link.previous_ = nullptr;
    link.next_ = first_;
    if (first_ != nullptr) {
        first_->previous_ = &link;
    }
    first_ = &link;
}

void TransactionShare::leave(TransactionLink& link)
{
    if (link.previous_ != nullptr) {
        link.previous_->next_ = link.next_;
    } else {
        first_ = link.next_;
    }
    if (link.next_ != nullptr) {
        link.next_->previous_ = link.previous_;
    }
    link.share_ = nullptr;
    link.previous_ = nullptr;
    link.next_ = nullptr;
}

void DatabaseTransactions::remove(const TransactionShare& share)
{
    shares_.erase(std::remove(shares_.begin(), shares_.end(), &share), shares_.end());
}

bool DatabaseTransactions::anyActive() const
{
    return std::any_of(shares_.begin(), shares_.end(),
                       [](const TransactionShare* share) { return share->active(); });
}

bool DatabaseTransactions::anySpansOthers() const
{
    return std::any_of(shares_.begin(), shares_.end(),
                       [](const TransactionShare* share) { return share->databaseCount() > 1; });
}

void DatabaseTransactions::endAll(Database& database)
{
    while (!shares_.empty()) {
        TransactionShare* const share = shares_.back();
        shares_.pop_back();
        share->databaseGoing(database);
    }
}

}  // namespace fbquery::detail
