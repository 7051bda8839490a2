// A Query's side of its transaction: its own (started on demand, committed
// after each statement unless begin() made it explicit), or the Transaction it
// is bound to, which only that Transaction's calls end.
#include "status/status_words.h"
#include "transaction/transaction_block.h"

#include <fbquery/detail/transaction_links.h>

namespace fbquery::detail {

isc_tr_handle* TransactionLink::handle() { return share_ != nullptr ? share_->handle() : &own_; }

void TransactionLink::bind(TransactionShare& share)
{
    bound_ = true;
    share.join(*this);
}

void TransactionLink::leave()
{
    if (share_ != nullptr) {
        share_->leave(*this);
    }
}

bool TransactionLink::startOwn(ISC_STATUS* vector, isc_db_handle& database,
                               const TransactionOptions& options)
{
    char block[longestTransactionBlock];
    short length = 0;
    if (!transactionBlock(options, block, length)) {
        reportCode(vector, isc_bad_tpb_content);
        return true;
    }
    return isc_start_transaction(vector, &own_, 1, &database, length, length > 0 ? block : nullptr)
           != 0;
}

void TransactionLink::rollBackFailedCommit()
{
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (own_ != 0) {
        isc_rollback_transaction(scratch, &own_);
    }
}

bool TransactionLink::enterShared(ISC_STATUS* vector, isc_db_handle database) const
{
    if (share_ == nullptr) {
        report(vector, isc_bad_trans_handle, "the Query's Transaction was destroyed");
        return true;
    }
    if (!share_->active()) {
        report(vector, isc_bad_trans_handle, "the Query's Transaction is not active");
        return true;
    }
    if (!share_->runsOn(database)) {
        // Firebird's own answer would name only the handle.
        report(vector, isc_bad_trans_handle,
               "the Query's Transaction does not run on the Query's Database");
        return true;
    }
    return false;
}

bool TransactionLink::refuseOwnCall(ISC_STATUS* vector) const
{
    if (!bound_) {
        return false;
    }
    report(vector, isc_random,
           "a Query bound to a Transaction does not begin, commit or roll back: "
           "the Transaction's own calls do");
    return true;
}

bool TransactionLink::refuseEndingStatement(ISC_STATUS* vector, bool endsTransaction) const
{
    // SET TRANSACTION never gets this far (Query::screenTransactionStatement).
    if (!bound_ || !endsTransaction) {
        return false;
    }
    report(vector, isc_random, refusedOnBoundQuery);
    return true;
}

}  // namespace fbquery::detail
