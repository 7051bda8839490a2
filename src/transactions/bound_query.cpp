// Which transaction a Query's statements run in, and who may end it: the
// Query's own (started on demand, committed after each statement unless begin()
// made it explicit), or the Transaction it is bound to, which only that
// Transaction's calls end.
#include "query/query_internal.h"
#include "status/status_words.h"

#include <fbquery/database.h>
#include <fbquery/transaction.h>

#include <algorithm>

namespace fbquery {

using detail::report;

bool Query::init(ISC_STATUS* vector, Database& database, Transaction& transaction)
{
    if (init(vector, database)) {
        return true;
    }
    bound = true;
    sharedTransaction = &transaction;
    nextBound = transaction.firstQuery;
    if (nextBound != nullptr) {
        nextBound->previousBound = this;
    }
    transaction.firstQuery = this;
    return false;
}

void Query::leaveTransaction()
{
    if (sharedTransaction == nullptr) {
        return;
    }
    if (previousBound != nullptr) {
        previousBound->nextBound = nextBound;
    } else {
        sharedTransaction->firstQuery = nextBound;
    }
    if (nextBound != nullptr) {
        nextBound->previousBound = previousBound;
    }
    sharedTransaction = nullptr;
    previousBound = nullptr;
    nextBound = nullptr;
}

bool Query::enterTransaction()
{
    if (!bound) {
        return trHandle == 0 && startTransaction();
    }
    if (sharedTransaction == nullptr) {
        report(statusWords(), isc_bad_trans_handle, "the Query's Transaction was destroyed");
        return true;
    }
    if (!sharedTransaction->active()) {
        report(statusWords(), isc_bad_trans_handle, "the Query's Transaction is not active");
        return true;
    }
    const auto& databases = sharedTransaction->databases;
    if (std::none_of(databases.begin(), databases.end(),
                     [this](const Database* database) { return database->dbHandle == dbHandle; })) {
        // Firebird's own answer would name only the handle.
        report(statusWords(), isc_bad_trans_handle,
               "the Query's Transaction does not run on the Query's Database");
        return true;
    }
    return false;
}

isc_tr_handle* Query::transactionHandle()
{
    return sharedTransaction != nullptr ? &sharedTransaction->handle : &trHandle;
}

bool Query::refuseOwnTransactionCall()
{
    if (!bound) {
        return false;
    }
    report(statusWords(), isc_random,
           "a Query bound to a Transaction does not begin, commit or roll back: "
           "the Transaction's own calls do");
    return true;
}

bool Query::refuseTransactionStatement()
{
    // SET TRANSACTION never gets this far (screenTransactionStatement).
    if (!bound || !preparedEndsTransaction) {
        return false;
    }
    report(statusWords(), isc_random, detail::refusedOnBoundQuery);
    return true;
}

}  // namespace fbquery
