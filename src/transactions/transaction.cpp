// Starting and ending a Transaction, and what it owes the Databases it runs
// on and the Queries bound to it.
//
// Resource         | acquired by                  | released by
// -----------------+------------------------------+--------------------------------------------
// transaction      | start(): isc_start_multiple  | commit(), rollback(); the destructor and a
//                  |                              | Database going away roll back
// Database entries | start(): each Database lists | the next start(), the destructor, the
//                  | the Transaction              | Database going away
// Query links      | Query::init(..., transaction)| the Query's destructor; this destructor
//                  |                              | unlinks every Query still bound
#include <fbquery/database.h>
#include <fbquery/query.h>
#include <fbquery/transaction.h>

#include "status/status_words.h"
#include "transactions/transaction_block.h"

#include <algorithm>
#include <climits>
#include <new>

namespace fbquery {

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

using detail::report;

Transaction::~Transaction()
{
    if (handle != 0) {
        // Its work was never asked to commit.
        isc_rollback_transaction(ownStatus, &handle);
    }
    leaveDatabases();
    Query* query = firstQuery;
    while (query != nullptr) {
        Query* const next = query->nextBound;
        query->sharedTransaction = nullptr;
        query->previousBound = nullptr;
        query->nextBound = nullptr;
        query = next;
    }
}

ISC_STATUS* Transaction::statusWords()
{
    return databases.empty() ? ownStatus : databases.front()->statusVector;
}

bool Transaction::start(Database& database, const TransactionOptions& options)
{
    Database* const one[] = {&database};
    return startOn(one, 1, options);
}

bool Transaction::start(std::initializer_list<Database*> list, const TransactionOptions& options)
{
    return startOn(list.begin(), list.size(), options);
}

bool Transaction::startOn(Database* const* on, std::size_t count, const TransactionOptions& options)
{
    ISC_STATUS* const vector = count > 0 && on[0] != nullptr ? on[0]->statusVector : ownStatus;
    const bool failed = startReportingInto(vector, on, count, options);
    keepReport(vector);
    return failed;
}

bool Transaction::startReportingInto(ISC_STATUS* vector, Database* const* on, std::size_t count,
                                     const TransactionOptions& options)
{
    if (handle != 0) {
        report(vector, isc_random, "the transaction is already active");
        return true;
    }
    if (count == 0 || count > SHRT_MAX || std::find(on, on + count, nullptr) != on + count) {
        report(vector, isc_random, "a transaction takes one Database or more, none of them null");
        return true;
    }
    char block[detail::longestTransactionBlock];
    short length = 0;
    if (!detail::transactionBlock(options, block, length)) {
        detail::reportCode(vector, isc_bad_tpb_content);
        return true;
    }
    leaveDatabases();
    std::vector<TransactionExistenceBlock> existence;
    try {
        // Taken before the start, so that nothing can fail after it.
        existence.reserve(count);
        databases.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            on[i]->transactions_.reserve(on[i]->transactions_.size() + 1);
        }
    } catch (const std::bad_alloc&) {
        detail::reportCode(vector, isc_virmemexh);
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        existence.push_back({&on[i]->dbHandle, length, length > 0 ? block : nullptr});
        // Listed even when the start fails: a later commit() reports there.
        databases.push_back(on[i]);
        on[i]->transactions_.push_back(this);
    }
    return isc_start_multiple(vector, &handle, static_cast<short>(count), existence.data()) != 0;
}

bool Transaction::commit() { return end(true); }

bool Transaction::rollback() { return end(false); }

bool Transaction::end(bool commitIt)
{
    ISC_STATUS* const vector = statusWords();
    if (handle == 0) {
        if (!commitIt) {
            return false;
        }
        report(vector, isc_random, "the transaction is not active");
        keepReport(vector);
        return true;
    }
    const bool failed = (commitIt ? isc_commit_transaction(vector, &handle)
                                  : isc_rollback_transaction(vector, &handle))
                        != 0;
    keepReport(vector);
    return failed;
}

bool Transaction::commitRetaining()
{
    ISC_STATUS* const vector = statusWords();
    if (handle == 0) {
        report(vector, isc_random, "the transaction is not active");
        keepReport(vector);
        return true;
    }
    const bool failed = isc_commit_retaining(vector, &handle) != 0;
    keepReport(vector);
    return failed;
}

void Transaction::leaveDatabases()
{
    for (Database* const database : databases) {
        removeEvery(database->transactions_, this);
    }
    databases.clear();
}

void Transaction::databaseGoing(Database& database)
{
    // Firebird 3's client hangs rolling back a transaction over several
    // attachments after one of them was detached, and a dropped database
    // leaves the handle invalid: end it while every attachment is there.
    if (handle != 0) {
        if (isc_rollback_transaction(ownStatus, &handle) != 0) {
            // Kept, it would be rolled back after the attachment is gone.
            handle = 0;
        }
        lastReport_ = ownStatus;
    } else if (lastReport_ == database.statusVector) {
        std::copy(database.statusVector, database.statusVector + ISC_STATUS_LENGTH, ownStatus);
        lastReport_ = ownStatus;
    }
    removeEvery(databases, &database);
}

void Transaction::keepReport(const ISC_STATUS* vector)
{
    const bool listed = std::any_of(databases.begin(), databases.end(),
                                    [vector](Database* d) { return d->statusVector == vector; });
    if (!listed && vector != ownStatus) {
        std::copy(vector, vector + ISC_STATUS_LENGTH, ownStatus);
    }
    lastReport_ = listed ? vector : ownStatus;
}

void Database::endTransactions()
{
    while (!transactions_.empty()) {
        Transaction* const transaction = transactions_.back();
        transactions_.pop_back();
        transaction->databaseGoing(*this);
    }
}

}  // namespace fbquery
