// Starting, making explicit and ending the Query's transaction, with its options.
#include "query/query_internal.h"
#include "transactions/transaction_block.h"

namespace fbquery {

bool Query::startTransaction()
{
    char block[transaction_internal::longestTransactionBlock];
    short length = 0;
    if (!transaction_internal::transactionBlock(transactionOptions, block, length)) {
        reportFailure(isc_bad_tpb_content);
        return true;
    }
    return isc_start_transaction(status(), &trHandle, 1, &dbHandle, length,
                                 length > 0 ? block : nullptr)
           != 0;
}

bool Query::begin()
{
    if (refuseOwnTransactionCall()) {
        return true;
    }
    // An open transaction, such as the one a select left, becomes the explicit
    // one as it is, so that the work before and after begin ends together.
    if (trHandle == 0 && startTransaction()) {
        return true;
    }
    explicitTransaction = true;
    return false;
}

bool Query::commit() { return endTransaction(true); }

bool Query::rollback() { return endTransaction(false); }

bool Query::endTransaction(bool commitIt)
{
    if (refuseOwnTransactionCall()) {
        return true;
    }
    if (trHandle == 0) {
        explicitTransaction = false;
        return false;
    }
    ISC_STATUS* const vector = status();
    if ((commitIt ? isc_commit_transaction(vector, &trHandle)
                  : isc_rollback_transaction(vector, &trHandle))
        != 0) {
        return true;
    }
    // The transaction's end closed its cursors.
    explicitTransaction = false;
    cursorOpen = false;
    return false;
}

void Query::setTransactionOptions(const TransactionOptions& options)
{
    transactionOptions = options;
}

}  // namespace fbquery
