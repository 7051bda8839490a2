// Starting, making explicit and ending the Query's transaction, with its
// options; and the statements that end or start one themselves.
#include "query/query_internal.h"
#include "query/statement_kind.h"

namespace fbquery {

namespace {

using Isolation = TransactionOptions::Isolation;

/// isc_tpb_version3, up to two isolation items, access, wait, and a lock
/// timeout of a four-byte value.
constexpr std::size_t longestTransactionBlock = 1 + 2 + 1 + 1 + 2 + 4;

bool isDefault(const TransactionOptions& options)
{
    return options.isolation == Isolation::Snapshot && !options.readOnly
           && options.lockTimeoutSeconds == -1;
}

/// The parameter block of the options; no bytes for the defaults, which are
/// Firebird's default transaction. False for an isolation the enum does not name.
bool transactionBlock(const TransactionOptions& options, char (&block)[longestTransactionBlock],
                      short& length)
{
    length = 0;
    if (isDefault(options)) {
        return true;
    }
    const auto put = [&block, &length](int item) { block[length++] = static_cast<char>(item); };
    put(isc_tpb_version3);
    switch (options.isolation) {
    case Isolation::Snapshot: put(isc_tpb_concurrency); break;
    case Isolation::ReadCommitted:
        // Readers never wait for writers: they read the last committed version.
        put(isc_tpb_read_committed);
        put(isc_tpb_rec_version);
        break;
    case Isolation::Consistency: put(isc_tpb_consistency); break;
    default: return false;
    }
    put(options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.lockTimeoutSeconds == 0) {
        put(isc_tpb_nowait);
        return true;
    }
    put(isc_tpb_wait);
    if (options.lockTimeoutSeconds != -1) {
        // Firebird itself refuses values outside 1..32767 (isc_bad_tpb_content).
        put(isc_tpb_lock_timeout);
        put(4);
        const auto seconds = static_cast<unsigned int>(options.lockTimeoutSeconds);
        for (int shift = 0; shift < 32; shift += 8) {
            put(static_cast<int>((seconds >> shift) & 0xFFu));
        }
    }
    return true;
}

}  // namespace

bool Query::startTransaction()
{
    char block[longestTransactionBlock];
    short length = 0;
    if (!transactionBlock(transactionOptions, block, length)) {
        reportFailure(isc_bad_tpb_content);
        return true;
    }
    return isc_start_transaction(status(), &trHandle, 1, &dbHandle, length,
                                 length > 0 ? block : nullptr)
           != 0;
}

bool Query::begin()
{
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

bool Query::screenTransactionStatement(const std::string& sql, bool& candidate)
{
    using query_internal::StatementKind;
    const StatementKind kind = query_internal::statementKind(sql);
    candidate = kind == StatementKind::Commit || kind == StatementKind::Rollback;
    if (kind != StatementKind::SetTransaction) {
        return false;
    }
    // Its options would hold only for the one transaction it starts, beside
    // the options the Query starts every other with.
    ISC_STATUS* const vector = status();
    vector[0] = isc_arg_gds;
    vector[1] = isc_random;
    vector[2] = isc_arg_string;
    vector[3] = reinterpret_cast<ISC_STATUS>(
        "SET TRANSACTION is not run by execute(): use setTransactionOptions() and begin()");
    vector[4] = isc_arg_end;
    return true;
}

bool Query::typeTransactionStatement(bool candidate)
{
    preparedEndsTransaction = false;
    if (!candidate) {
        return false;
    }
    static const char items[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    if (isc_dsql_sql_info(status(), &stmtHandle, sizeof items, items, sizeof answer, answer) != 0) {
        return true;
    }
    const std::uint32_t type = query_internal::statementType(answer, sizeof answer);
    preparedEndsTransaction
        = type == isc_info_sql_stmt_commit || type == isc_info_sql_stmt_rollback;
    return false;
}

bool Query::finishTransactionStatement()
{
    // The client sets the handle to 0 when the statement ended the transaction;
    // a retaining one keeps it open, and the Query's mode with it.
    if (trHandle == 0) {
        explicitTransaction = false;
        cursorOpen = false;
    }
    countsReadable = true;
    return false;
}

}  // namespace fbquery
