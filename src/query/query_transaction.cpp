// Starting, making explicit and ending the Query's transaction, with its
// options; and the statements that end or start one themselves.
#include "calls/cancel_raises.h"
#include "coding/statement_kind.h"
#include "query/query_internal.h"
#include "status/status_words.h"

#include <fbquery/transaction.h>

namespace fbquery {

bool Query::init(ISC_STATUS* vector, Database& database, Transaction& transaction)
{
    if (init(vector, database)) {
        return true;
    }
    link_.bind(transaction.share_);
    return false;
}

bool Query::begin()
{
    if (link_.refuseOwnCall(statusWords())) {
        return true;
    }
    // An open transaction, such as the one a select left, becomes the explicit
    // one as it is, so that the work before and after begin ends together.
    if (trHandle == 0 && link_.startOwn(statusWords(), dbHandle, transactionOptions_)) {
        return true;
    }
    link_.setExplicit(true);
    return false;
}

bool Query::commit() { return endTransaction(true); }

bool Query::rollback() { return endTransaction(false); }

bool Query::endTransaction(bool commitIt)
{
    if (link_.refuseOwnCall(statusWords())) {
        return true;
    }
    if (trHandle == 0) {
        link_.setExplicit(false);
        return false;
    }
    ISC_STATUS* const vector = statusWords();
    const bool failed = (commitIt ? isc_commit_transaction(vector, &trHandle)
                                  : isc_rollback_transaction(vector, &trHandle))
                        != 0;
    detail::dropUnmetRaise(dbHandle, vector);
    if (failed) {
        return true;
    }
    // The transaction's end closed its cursors.
    link_.setExplicit(false);
    cursorOpen_ = false;
    return false;
}

void Query::setTransactionOptions(const TransactionOptions& options)
{
    transactionOptions_ = options;
}

bool Query::screenTransactionStatement(const std::string& sql, bool& candidate)
{
    using detail::StatementKind;
    const StatementKind kind = detail::statementKind(sql);
    candidate = kind == StatementKind::Commit || kind == StatementKind::Rollback;
    if (kind != StatementKind::SetTransaction) {
        return false;
    }
    // Its options would hold only for the one transaction it starts, beside
    // the options the Query starts every other with; on a bound Query it
    // would replace the shared transaction.
    ISC_STATUS* const vector = statusWords();
    detail::reportText(vector, link_.bound() ? detail::refusedOnBoundQuery
                                             : "SET TRANSACTION is not run by execute(): use "
                                               "setTransactionOptions() and begin()");
    return true;
}

bool Query::typeTransactionStatement(bool candidate)
{
    preparedEndsTransaction_ = false;
    if (!candidate) {
        return false;
    }
    static const char items[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    if (isc_dsql_sql_info(statusWords(), &stmtHandle, sizeof items, items, sizeof answer, answer)
        != 0) {
        return true;
    }
    const std::uint32_t type = detail::statementType(answer, sizeof answer);
    preparedEndsTransaction_
        = type == isc_info_sql_stmt_commit || type == isc_info_sql_stmt_rollback;
    return false;
}

bool Query::finishTransactionStatement()
{
    // The client sets the handle to 0 when the statement ended the transaction;
    // a retaining one keeps it open, and the Query's mode with it.
    if (trHandle == 0) {
        link_.setExplicit(false);
        cursorOpen_ = false;
    }
    countsReadable_ = true;
    return false;
}

}  // namespace fbquery
