// Binding, running statements in the Query's transaction, fetching and closing.
//
// Resource      | acquired by                    | released by                  | on failure
// --------------+--------------------------------+------------------------------+-----------------------------
// transaction   | first execute() finding none,  | automatic: commit of a       | stays open; an automatic one
//               | or begin() (query_transaction) | statement without output     | is rolled back only when its
//               |                                | columns; commit()/rollback();| commit failed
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
// run in the Transaction's and commit nothing (src/transaction/bound_query.cpp).
//
// A statement that delivers its row at execute commits its work with a commit
// retaining: the transaction stays open, as after a select. Inside an explicit
// transaction nothing is committed until commit().
#include "calls/client_calls.h"
#include "coding/statement_kind.h"
#include "query/query_internal.h"
#include "statement/owned_statements.h"
#include "statement/row_layout.h"
#include "statement/statement_input.h"
#include "status/status_words.h"

#include <fbquery/database.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fbquery {

using detail::descriptorVersion;

Query::Query() = default;

Query::~Query()
{
    // Never the Database's vector: the Database may be gone.
    link_.leave();
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (stmtHandle != 0) {
        isc_dsql_free_statement(scratch, &stmtHandle, DSQL_drop);
    }
    if (trHandle != 0 && link_.isExplicit()) {
        // Its work was never asked to commit.
        isc_rollback_transaction(scratch, &trHandle);
    } else if (trHandle != 0) {
        // As the next statement without output columns would have done.
        isc_commit_transaction(scratch, &trHandle);
    }
    releaseDescriptor();
    std::free(rowBuffer);
}

void Query::reportFailure(ISC_STATUS code) { detail::reportCode(statusWords(), code); }

void Query::forgetLastResult(LastStep step)
{
    lastStep_ = step;
    laidOutColumns_ = 0;
    rowSource_ = RowSource::Cursor;
    lastFetch_ = FetchOutcome::None;
    countsReadable_ = false;
    batchChanged_ = -1;
    failedRow_ = -1;
}

void Query::releaseDescriptor()
{
    std::free(sqlda);
    sqlda = nullptr;
    laidOutColumns_ = 0;
    rowSource_ = RowSource::Cursor;
}

bool Query::newDescriptor()
{
    sqlda = detail::newOutputDescriptor();
    if (sqlda == nullptr) {
        reportFailure(isc_virmemexh);
        return false;
    }
    return true;
}

bool Query::growDescriptor(short columns)
{
    if (!detail::growOutputDescriptor(sqlda, columns)) {
        reportFailure(isc_virmemexh);
        return false;
    }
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
    return detail::layOutRow(*sqlda, numColumns, assignSlots ? rowBuffer : nullptr, rowBufferSize);
}

void Query::rejectIndex(int index)
{
    const std::string count = std::to_string(columnCount());
    const char* why = nullptr;
    if (laidOutColumns_ == 0 && lastStep_ == LastStep::Close) {
        why = "the Query was closed";
    } else if (laidOutColumns_ == 0 && lastStep_ == LastStep::Execute && !countsReadable_) {
        why = "the last execute failed";
    } else if (laidOutColumns_ == 0 && lastStep_ == LastStep::Batch) {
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
    const std::uint32_t type = detail::statementType(answer, sizeof answer);
    deliversRow = type == isc_info_sql_stmt_exec_procedure;
    returnsChangedRows_ = preparedChangesRows_ && type == isc_info_sql_stmt_select;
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
    if (calls().executeDelivering(vector, transactionHandle(), &stmtHandle, input, sqlda) != 0) {
        return true;
    }
    // No cursor follows whose end would commit this work. A full commit would
    // make the delivered row's blob ids unreadable (isc_bad_segstr_id).
    if (commitsItsWork() && calls().commitRetaining(vector, &trHandle) != 0) {
        link_.rollBackFailedCommit();
        return true;
    }
    laidOutColumns_ = numColumns;
    rowSource_ = RowSource::Delivered;
    countsReadable_ = true;
    return false;
}

bool Query::finishStatement()
{
    if (commitsItsWork() && calls().commit(statusWords(), &trHandle) != 0) {
        // A statement reported failed leaves no work behind for the next
        // statement's commit (or the destructor's) to take in.
        link_.rollBackFailedCommit();
        return true;
    }
    countsReadable_ = true;
    return false;
}

void Query::openedCursor()
{
    rowLayout(true);
    laidOutColumns_ = numColumns;
    cursorOpen_ = true;
    countsReadable_ = true;
}

bool Query::prepareStatement(const std::string& sql, bool candidate)
{
    preparedText_.clear();
    releaseBatchBefore(sql);
    preparedChangesRows_ = detail::changesRows(sql);
    returnsChangedRows_ = false;
    // A closed Query keeps its statement and may run again with a fresh descriptor.
    if (sqlda == nullptr && stmtHandle != 0 && !newDescriptor()) {
        return true;
    }
    if (calls().prepare(statusWords(), transactionHandle(), &stmtHandle, sql.c_str(), sqlda) != 0) {
        return true;
    }
    numColumns = sqlda->sqld;
    return typeTransactionStatement(candidate)
           || link_.refuseEndingStatement(statusWords(), preparedEndsTransaction_);
}

bool Query::execute(const std::string& sql)
{
    statementText_ = sql;
    return detail::boundCall(
        callBound_.get(),
        [this] {
            return detail::CallPlace{dbHandle, statusWords()};
        },
        [&] { return executeText(sql); });
}

bool Query::executeText(const std::string& sql)
{
    ISC_STATUS* const vector = statusWords();
    forgetLastResult(LastStep::Execute);
    // Closing a cursor that is not open fails harmlessly; the next calls overwrite it.
    isc_dsql_free_statement(vector, &stmtHandle, DSQL_close);
    cursorOpen_ = false;
    bool candidate = false;
    if (detail::refuseZeroByte(vector, sql) || screenTransactionStatement(sql, candidate)) {
        return true;
    }

    if (link_.enter(statusWords(), dbHandle, transactionOptions_)) {
        return true;
    }
    if (prepareStatement(sql, candidate)) {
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
        if (calls().execute(vector, transactionHandle(), &stmtHandle, input) != 0) {
            return true;
        }
        return preparedEndsTransaction_ ? finishTransactionStatement() : finishStatement();
    }
    if (deliversRow) {
        return executeDeliveringRow(input);
    }
    if (returnsChangedRows_) {
        return executeReturningCursor(input);
    }
    if (calls().execute(vector, transactionHandle(), &stmtHandle, input) != 0) {
        return true;
    }
    openedCursor();
    return false;
}

bool Query::fetch()
{
    const bool row = detail::boundCall(
        callBound_.get(),
        [this] {
            return detail::CallPlace{dbHandle, statusWords()};
        },
        [this] { return fetchRow(); });
    // Status word 1 is 0 at the end of the rows, the error code otherwise.
    lastFetch_ = row                     ? FetchOutcome::Row
                 : statusWords()[1] == 0 ? FetchOutcome::End
                                         : FetchOutcome::Failed;
    return row;
}

bool Query::fetchRow()
{
    if (rowSource_ == RowSource::Cursor) {
        return calls().fetch(statusWords(), &stmtHandle, sqlda) == 0;
    }
    if (rowSource_ == RowSource::Held) {
        return fetchHeldRow();
    }
    return fetchDeliveredRow();
}

bool Query::fetchDeliveredRow()
{
    // The client refuses a fetch on these statements; report as its fetch
    // does a row and then the end: status word 1 is 0.
    detail::reportCode(statusWords(), 0);
    const bool delivered = rowSource_ == RowSource::Delivered;
    rowSource_ = RowSource::Fetched;
    return delivered;
}

bool Query::close()
{
    lastStep_ = LastStep::Close;
    lastFetch_ = FetchOutcome::None;
    releaseDescriptor();
    cursorOpen_ = false;
    return isc_dsql_free_statement(statusWords(), &stmtHandle, DSQL_close) != 0;
}

int Query::columnCount() { return numColumns; }

}  // namespace fbquery
