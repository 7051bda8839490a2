// Binding, running statements in the Query's transaction, fetching and closing.
//
// Resource      | acquired by                    | released by                  | on failure
// --------------+--------------------------------+------------------------------+-----------------------------
// transaction   | first execute() finding none,  | automatic: commit of a       | stays open; an automatic one
//               | or begin() (query_transaction) | statement without output     | is never rolled back
//               |                                | columns; commit()/rollback();|
//               |                                | destructor: commit, or roll- |
//               |                                | back of an explicit one      |
// statement     | init()                         | destructor: drop (close()    | init() leaves the handle 0
//               |                                | only closes its cursor)      |
// descriptor    | init() malloc; execute()       | close(), destructor: free    | a failed init() or realloc
//               | realloc when it needs entries  |                              | frees nothing it did not take
// input         | execute with parameters:       | destructor: free             | realloc keeps the old block
// descriptor    | realloc (query_parameters)     |                              |
// row buffer    | first execute() laying out a   | destructor: free             | not laid out; execute()
//               | row: calloc                    |                              | reports isc_virmemexh
// blob handle   | readBlob() open; a text        | before the call returns      | released with a scratch vector
//               | parameter's blob: create       |                              |
// blob chunks   | readBlob() past 64 KiB: mmap   | readBlob(): munmap each as   | unmapped as the exception
//               |                                | it is appended               | leaves readBlob()
//
// A Query bound to a Transaction has no transaction of its own: its statements
// run in the Transaction's and commit nothing (src/transactions/bound_query.cpp).
//
// A statement that delivers its row at execute commits its work with a commit
// retaining: the transaction stays open, as after a select. Inside an explicit
// transaction nothing is committed until commit().
#include "cancel/call_timer.h"
#include "query/query_internal.h"
#include "status/status_words.h"

#include <fbquery/database.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fbquery {

using detail::descriptorVersion;

namespace {

int alignUp(int offset, int alignment) { return (offset + alignment - 1) & ~(alignment - 1); }

}  // namespace

Query::~Query()
{
    // Never the Database's vector: the Database may be gone.
    leaveTransaction();
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (stmtHandle != 0) {
        isc_dsql_free_statement(scratch, &stmtHandle, DSQL_drop);
    }
    if (trHandle != 0 && explicitTransaction) {
        // Its work was never asked to commit.
        isc_rollback_transaction(scratch, &trHandle);
    } else if (trHandle != 0) {
        // As the next statement without output columns would have done.
        isc_commit_transaction(scratch, &trHandle);
    }
    releaseDescriptor();
    releaseInput();
    std::free(rowBuffer);
}

void Query::clientCallStarts()
{
    if (callTimer != nullptr) {
        callTimer->clientCallStarts();
    }
}

ISC_STATUS* Query::statusWords() { return statusVector != nullptr ? statusVector : unboundStatus; }

void Query::reportFailure(ISC_STATUS code) { detail::reportCode(statusWords(), code); }

void Query::forgetLastResult(LastStep step)
{
    lastStep = step;
    laidOutColumns = 0;
    rowSource = RowSource::Cursor;
    countsReadable = false;
    batchChanged = -1;
    failedRow = -1;
}

void Query::releaseDescriptor()
{
    std::free(sqlda);
    sqlda = nullptr;
    laidOutColumns = 0;
    rowSource = RowSource::Cursor;
}

bool Query::newDescriptor()
{
    sqlda = static_cast<XSQLDA*>(std::malloc(XSQLDA_LENGTH(1)));
    if (sqlda == nullptr) {
        reportFailure(isc_virmemexh);
        return false;
    }
    // Zeroed so that no entry ever holds a stray data pointer.
    std::memset(sqlda, 0, XSQLDA_LENGTH(1));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = 1;
    return true;
}

bool Query::growDescriptor(short columns)
{
    auto* grown = static_cast<XSQLDA*>(std::realloc(sqlda, XSQLDA_LENGTH(columns)));
    if (grown == nullptr) {
        reportFailure(isc_virmemexh);
        return false;
    }
    std::memset(&grown->sqlvar[grown->sqln], 0,
                static_cast<std::size_t>(columns - grown->sqln) * sizeof(XSQLVAR));
    sqlda = grown;
    sqlda->sqln = columns;
    sqlda->version = SQLDA_VERSION1;
    return true;
}

bool Query::takeRowBuffer()
{
    // calloc: a fresh mapping is zero already, so the pages no row reaches are
    // never made resident.
    rowBuffer = static_cast<char*>(std::calloc(1, rowBufferSize));
    if (rowBuffer == nullptr) {
        reportFailure(isc_virmemexh);
        return false;
    }
    return true;
}

int Query::rowLayout(bool assignSlots)
{
    if (numColumns > sqlda->sqln) {
        return -1;
    }
    int offset = 0;
    for (int i = 0; i < numColumns; ++i) {
        XSQLVAR& column = sqlda->sqlvar[i];
        const int length = column.sqllen > 0 ? column.sqllen : 0;
        int size = length;
        int alignment = length > 0 ? length : 1;
        switch (detail::typeCode(column)) {
        case SQL_TEXT: alignment = 1; break;
        case SQL_VARYING:
            size = length + 3;
            alignment = 2;
            break;
        default: break;
        }
        offset = alignUp(offset, alignment);
        const int dataOffset = offset;
        offset = alignUp(offset + size, 2);
        const int indicatorOffset = offset;
        offset += 2;
        if (offset > rowBufferSize) {
            return -1;
        }
        if (assignSlots) {
            column.sqldata = rowBuffer + dataOffset;
            column.sqlind = reinterpret_cast<ISC_SHORT*>(rowBuffer + indicatorOffset);
        }
    }
    return offset;
}

void Query::rejectIndex(int index)
{
    const std::string count = std::to_string(columnCount());
    const char* why = nullptr;
    if (laidOutColumns == 0 && lastStep == LastStep::Close) {
        why = "the Query was closed";
    } else if (laidOutColumns == 0 && lastStep == LastStep::Execute && !countsReadable) {
        why = "the last execute failed";
    } else if (laidOutColumns == 0 && lastStep == LastStep::Batch) {
        why = "the last call was executeBatch, which returns no rows";
    }
    if (why == nullptr) {
        throw std::out_of_range("column index " + std::to_string(index)
                                + " is outside the result's " + count + " columns");
    }
    // columnCount() still gives the statement's columns; say why none can be read.
    throw std::out_of_range("column index " + std::to_string(index) + " names no column: " + why
                            + ", so no result is laid out (columnCount() gives " + count + ")");
}

bool Query::init(ISC_STATUS* vector, Database& database)
{
    if (stmtHandle != 0 || sqlda != nullptr) {
        ISC_STATUS* const target = vector != nullptr ? vector : statusWords();
        detail::reportText(target, "the query is already bound");
        return true;
    }
    statusVector = vector;
    dbHandle = database.dbHandle;
    if (!newDescriptor()) {
        return true;
    }
    if (isc_dsql_allocate_statement(statusWords(), &database.dbHandle, &stmtHandle) != 0) {
        releaseDescriptor();
        return true;
    }
    return false;
}

bool Query::askDeliversRowAtExecute(bool& deliversRow)
{
    static const char items[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    if (isc_dsql_sql_info(statusWords(), &stmtHandle, sizeof items, items, sizeof answer, answer)
        != 0) {
        return false;
    }
    deliversRow = detail::statementType(answer, sizeof answer) == isc_info_sql_stmt_exec_procedure;
    return true;
}

bool Query::layOutOutput(bool& deliversRow)
{
    if (!askDeliversRowAtExecute(deliversRow)) {
        return true;
    }
    if (sqlda->sqln < numColumns) {
        if (!growDescriptor(numColumns)) {
            return true;
        }
        if (isc_dsql_describe(statusWords(), &stmtHandle, descriptorVersion, sqlda) != 0) {
            return true;
        }
        numColumns = sqlda->sqld;
    }
    // Checked before the cursor opens, so that no fetch can write through slots
    // that were never laid out.
    if (rowLayout(false) < 0) {
        reportFailure(isc_imp_exc);
        return true;
    }
    return rowBuffer == nullptr && !takeRowBuffer();
}

bool Query::executeDeliveringRow(const XSQLDA* input)
{
    ISC_STATUS* const vector = statusWords();
    rowLayout(true);
    clientCallStarts();
    if (isc_dsql_execute2(vector, transactionHandle(), &stmtHandle, descriptorVersion, input, sqlda)
        != 0) {
        return true;
    }
    // No cursor follows whose end would commit this work. A full commit would
    // make the delivered row's blob ids unreadable (isc_bad_segstr_id).
    clientCallStarts();
    if (commitsItsWork() && isc_commit_retaining(vector, &trHandle) != 0) {
        return true;
    }
    laidOutColumns = numColumns;
    rowSource = RowSource::Delivered;
    countsReadable = true;
    return false;
}

bool Query::finishStatement()
{
    clientCallStarts();
    if (commitsItsWork() && isc_commit_transaction(statusWords(), &trHandle) != 0) {
        return true;
    }
    countsReadable = true;
    return false;
}

void Query::openedCursor()
{
    rowLayout(true);
    laidOutColumns = numColumns;
    cursorOpen = true;
    countsReadable = true;
}

bool Query::execute(const std::string& sql)
{
    if (callTimer != nullptr) {
        const detail::TimedCall timed(*callTimer, dbHandle, statusWords());
        return executeText(sql);
    }
    return executeText(sql);
}

bool Query::executeText(const std::string& sql)
{
    ISC_STATUS* const vector = statusWords();
    forgetLastResult(LastStep::Execute);
    // Closing a cursor that is not open fails harmlessly; the next calls overwrite it.
    isc_dsql_free_statement(vector, &stmtHandle, DSQL_close);
    cursorOpen = false;
    bool candidate = false;
    if (detail::refuseZeroByte(vector, sql) || screenTransactionStatement(sql, candidate)) {
        return true;
    }

    if (enterTransaction()) {
        return true;
    }
    // A closed Query keeps its statement and may run again with a fresh descriptor.
    if (sqlda == nullptr && stmtHandle != 0 && !newDescriptor()) {
        return true;
    }
    preparedText.clear();
    clientCallStarts();
    if (isc_dsql_prepare(vector, transactionHandle(), &stmtHandle, 0, sql.c_str(), SQL_DIALECT_V6,
                         sqlda)
        != 0) {
        return true;
    }
    numColumns = sqlda->sqld;
    if (typeTransactionStatement(candidate) || refuseTransactionStatement()) {
        return true;
    }
    bool deliversRow = false;
    if (numColumns > 0 && layOutOutput(deliversRow)) {
        return true;
    }
    return runPrepared(nullptr, deliversRow);
}

bool Query::runPrepared(const XSQLDA* input, bool deliversRow)
{
    ISC_STATUS* const vector = statusWords();
    if (numColumns == 0) {
        clientCallStarts();
        if (isc_dsql_execute(vector, transactionHandle(), &stmtHandle, descriptorVersion, input)
            != 0) {
            return true;
        }
        return preparedEndsTransaction ? finishTransactionStatement() : finishStatement();
    }
    if (deliversRow) {
        return executeDeliveringRow(input);
    }
    clientCallStarts();
    if (isc_dsql_execute(vector, transactionHandle(), &stmtHandle, descriptorVersion, input) != 0) {
        return true;
    }
    openedCursor();
    return false;
}

bool Query::fetch()
{
    if (callTimer != nullptr) {
        const detail::TimedCall timed(*callTimer, dbHandle, statusWords());
        return fetchRow();
    }
    return fetchRow();
}

bool Query::fetchRow()
{
    if (rowSource == RowSource::Cursor) {
        clientCallStarts();
        return isc_dsql_fetch(statusWords(), &stmtHandle, descriptorVersion, sqlda) == 0;
    }
    return fetchDeliveredRow();
}

bool Query::fetchDeliveredRow()
{
    // The client refuses a fetch on these statements; report as its fetch
    // does a row and then the end: status word 1 is 0.
    detail::reportCode(statusWords(), 0);
    const bool delivered = rowSource == RowSource::Delivered;
    rowSource = RowSource::Fetched;
    return delivered;
}

bool Query::close()
{
    lastStep = LastStep::Close;
    releaseDescriptor();
    cursorOpen = false;
    return isc_dsql_free_statement(statusWords(), &stmtHandle, DSQL_close) != 0;
}

int Query::columnCount() { return numColumns; }

}  // namespace fbquery
