// Query::executeBatch: a statement run for many rows of values through
// EXECUTE BLOCKs of as many rows as the server takes, all or nothing.
//
// Resource         | acquired by                       | released by
// -----------------+-----------------------------------+-------------------------------
// batch statements | the first executeBatch (new)      | the Query's destructor
// block handles    | their first prepare (allocate)    | BlockStatement: drop
// savepoint        | a call that runs several blocks   | the same call: release, or
//                  |                                   | rollback to it and release
#include "batch/batch_statements.h"
#include "batch/block_line.h"
#include "batch/block_parameters.h"
#include "batch/block_text.h"
#include "calls/client_calls.h"
#include "coding/statement_kind.h"
#include "query/query_internal.h"
#include "statement/oversized_text.h"
#include "statement/parameter_binding.h"
#include "status/status_words.h"

#include <algorithm>

namespace fbquery {

namespace {

using detail::BatchStatements;
using detail::BlockStatement;

/// Table contexts the server takes per statement.
constexpr int contextLimit = 256;
/// Parameters the server takes per statement.
constexpr int parameterLimit = 32767;
/// Bytes of statement text the server takes (10 MiB), less room for the ends.
constexpr std::size_t textLimit = (std::size_t{10} << 20) - 64;
/// Bytes of a block's input message: the server refused one of about 10.4 MB.
constexpr std::size_t messageLimit = std::size_t{8} << 20;
/// Rows per block wanted over the network, where each block costs a round
/// trip: as many as the limits allow.
constexpr int remoteRowsPerBlock = 256;
/// Rows per block wanted in this process, where big blocks run slower than
/// small ones (measured: 8 to 32 rows 1.5x row by row, 256 rows 0.9x).
constexpr int localRowsPerBlock = 32;

const char* const savepointSql = "SAVEPOINT FBQUERY_BATCH";
const char* const releaseSql = "RELEASE SAVEPOINT FBQUERY_BATCH ONLY";
const char* const undoSql = "ROLLBACK TO SAVEPOINT FBQUERY_BATCH";

/// Bytes a marker's value takes in the input message, at most.
std::size_t messageBytes(const detail::Marker& marker)
{
    const std::size_t length = marker.length > 0 ? static_cast<std::size_t>(marker.length) : 0;
    // The length word of a VARCHAR, the indicator, and alignment.
    return length + 2 + 2 + 8;
}

bool runsRows(std::uint32_t type)
{
    return type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update
           || type == isc_info_sql_stmt_delete;
}

/// Rows per block within every limit the server sets, as far as the text tells.
int rowsPerBlock(const BatchStatements& batch, const std::vector<detail::Marker>& markers,
                 bool local)
{
    std::size_t rows = local ? localRowsPerBlock : remoteRowsPerBlock;
    rows = std::min(rows,
                    static_cast<std::size_t>(contextLimit / std::max(1, batch.statement.contexts)));
    if (!markers.empty()) {
        rows = std::min(rows, static_cast<std::size_t>(parameterLimit) / markers.size());
    }
    rows = std::min(rows, textLimit / blockBytesPerRow(batch.statement, batch.types));
    std::size_t message = 0;
    for (const auto& marker : markers) {
        message += messageBytes(marker);
    }
    if (message > 0) {
        rows = std::min(rows, messageLimit / message);
    }
    return static_cast<int>(std::max<std::size_t>(rows, 1));
}

/// The batch's statements a Query owns; made by prepareBatch() before any use.
BatchStatements& batchOf(const std::unique_ptr<detail::OwnedStatements>& owned)
{
    return static_cast<BatchStatements&>(*owned);
}

}  // namespace

bool Query::refuseBatch(const char* why)
{
    detail::reportText(statusWords(), why);
    return true;
}

bool Query::executeBatch(const std::string& sql, const std::vector<std::vector<Parameter>>& rows)
{
    statementText_ = sql;
    return detail::boundCall(
        callBound_.get(),
        [this] {
            return detail::CallPlace{dbHandle, statusWords()};
        },
        [&] { return runBatch(sql, rows); });
}

void Query::releaseBatchBefore(const std::string& sql)
{
    // Kept across other statements, so that a batch of the same text prepares
    // nothing again; only a definition needs them gone.
    if (batch_ != nullptr && detail::changesDefinitions(sql)) {
        batch_.reset();
    }
}

bool Query::runBatch(const std::string& sql, const std::vector<std::vector<Parameter>>& rows)
{
    ISC_STATUS* const vector = statusWords();
    forgetLastResult(LastStep::Batch);
    if (cursorOpen_) {
        isc_dsql_free_statement(vector, &stmtHandle, DSQL_close);
        cursorOpen_ = false;
    }
    if (rows.empty()) {
        batchChanged_ = 0;
        return false;
    }
    const bool prepared
        = batch_ != nullptr && !batchOf(batch_).sql.empty() && batchOf(batch_).sql == sql;
    if (!prepared && detail::refuseZeroByte(vector, sql)) {
        return true;
    }
    if (link_.enter(statusWords(), dbHandle, transactionOptions_)) {
        return true;
    }
    if (!prepared && prepareBatch(sql)) {
        return true;
    }
    if (refuseRows(rows)) {
        return true;
    }
    long long changed = 0;
    if (prepareBlocks(rows.size()) || runBlocks(rows, changed)) {
        return true;
    }
    if (commitsItsWork() && calls().commit(vector, &trHandle) != 0) {
        // Cancelled or refused, the rows must not stay in the open
        // transaction for the next statement to commit.
        link_.rollBackFailedCommit();
        return true;
    }
    batchChanged_ = changed;
    return false;
}

bool Query::refuseRows(const std::vector<std::vector<Parameter>>& rows)
{
    ISC_STATUS* const vector = statusWords();
    const std::vector<detail::Marker>& markers = batchOf(batch_).markers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<Parameter>& row = rows[i];
        if (row.size() != markers.size()) {
            detail::reportWrongCount(vector, markers.size(), row.size());
            failedRow_ = static_cast<long long>(i);
            return true;
        }
        // As execute refuses it: text too long for SQL text and its marker no BLOB.
        for (std::size_t k = 0; k < row.size(); ++k) {
            using Access = detail::ParameterAccess;
            if (Access::kind(row[k]) == Access::Kind::Text
                && detail::isOversizedText(markers[k], Access::text(row[k]))) {
                detail::reportOversizedText(vector, markers[k], Access::text(row[k]));
                failedRow_ = static_cast<long long>(i);
                return true;
            }
        }
    }
    return false;
}

bool Query::prepareBatch(const std::string& sql)
{
    ISC_STATUS* const vector = statusWords();
    if (batch_ == nullptr) {
        batch_ = std::make_unique<BatchStatements>();
    }
    BatchStatements& statements = batchOf(batch_);
    statements.sql.clear();
    detail::StatementDescription description;
    if (statements.full.describe(calls(), vector, &dbHandle, transactionHandle(), sql,
                                 description)) {
        return true;
    }
    if (!runsRows(description.type) || description.columns > 0) {
        return refuseBatch("executeBatch runs one INSERT, UPDATE, DELETE, MERGE or UPDATE OR"
                           " INSERT statement without RETURNING");
    }
    statements.markers = description.markers;
    statements.statement = detail::rowStatement(sql);
    if (statements.statement.markers() != description.markers.size()) {
        return refuseBatch("executeBatch could not find the statement's markers in its text");
    }
    detail::CharacterSets sets;
    if (detail::loadCharacterSets(calls(), vector, &dbHandle, transactionHandle(),
                                  detail::characterSetsOf(description.markers), sets)) {
        return true;
    }
    statements.types.clear();
    for (const auto& marker : description.markers) {
        statements.types.push_back(detail::declaredType(marker, sets));
        if (statements.types.back().empty()) {
            return refuseBatch("executeBatch cannot pass a value of this marker's type through"
                               " a block parameter");
        }
    }
    statements.rowsPerBlock = rowsPerBlock(statements, description.markers, attachedLocally());
    // Its block was another text's.
    statements.tail.forget();
    statements.sql = sql;
    return false;
}

bool Query::prepareBlocks(std::size_t count)
{
    ISC_STATUS* const vector = statusWords();
    BatchStatements& statements = batchOf(batch_);
    for (;;) {
        const auto perBlock = static_cast<std::size_t>(statements.rowsPerBlock);
        const int tailRows = static_cast<int>(count % perBlock);
        BlockStatement* block = nullptr;
        int wanted = 0;
        if (count >= perBlock && statements.full.rows() != statements.rowsPerBlock) {
            block = &statements.full;
            wanted = statements.rowsPerBlock;
        } else if (tailRows > 0 && statements.tail.rows() != tailRows) {
            block = &statements.tail;
            wanted = tailRows;
        } else {
            return false;
        }
        const auto prepare = [&](int rows) {
            return block->prepare(calls(), vector, &dbHandle, transactionHandle(),
                                  detail::blockText(statements.statement, statements.types, rows),
                                  rows);
        };
        if (!prepare(wanted)) {
            continue;
        }
        if (!detail::holdsCode(vector, isc_too_many_contexts)) {
            return true;
        }
        // The text took fewer contexts than the statement does: the most rows
        // that the server takes lie below `wanted`.
        int fits = 0;
        int refused = wanted;
        while (refused - fits > 1) {
            const int middle = fits + (refused - fits) / 2;
            if (!prepare(middle)) {
                fits = middle;
            } else if (detail::holdsCode(vector, isc_too_many_contexts)) {
                refused = middle;
            } else {
                return true;
            }
        }
        if (fits == 0) {
            return true;
        }
        // Planned again: the blocks may now split the rows otherwise.
        statements.rowsPerBlock = fits;
    }
}

bool Query::runBlocks(const std::vector<std::vector<Parameter>>& rows, long long& changed)
{
    ISC_STATUS* const vector = statusWords();
    BatchStatements& statements = batchOf(batch_);
    const auto perBlock = static_cast<std::size_t>(statements.rowsPerBlock);
    const std::size_t blocks = (rows.size() + perBlock - 1) / perBlock;
    const bool several = blocks > 1;
    const detail::ClientCalls client = calls();
    if (several
        && client.executeImmediate(vector, &dbHandle, transactionHandle(), savepointSql) != 0) {
        return true;
    }
    // Undoing reports into a vector of its own: the status vector keeps the failure.
    const auto undo = [this, vector]() {
        // Out of the bound first, so that no cancel can stop the undo halfway.
        if (callBound_ != nullptr) {
            callBound_->disarm(vector);
        }
        const detail::ClientCalls unbounded(nullptr);
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        unbounded.executeImmediate(scratch, &dbHandle, transactionHandle(), undoSql);
        unbounded.executeImmediate(scratch, &dbHandle, transactionHandle(), releaseSql);
    };
    changed = 0;
    for (std::size_t first = 0; first < rows.size(); first += perBlock) {
        BlockStatement& block = rows.size() - first >= perBlock ? statements.full : statements.tail;
        long long blobRow = -1;
        long long blockChanged = 0;
        bool failed = false;
        try {
            failed = block.run(client, vector, &dbHandle, transactionHandle(), rows, first, blobRow,
                               blockChanged);
        } catch (...) {
            // A BlobSource threw: the blocks run before go with it.
            if (several) {
                undo();
            }
            throw;
        }
        if (failed) {
            const long long rowOfBlock
                = detail::rowAtLine(statements.statement, block.rows(), detail::blockLine(vector));
            if (blobRow >= 0) {
                failedRow_ = blobRow;
            } else if (rowOfBlock >= 0) {
                failedRow_ = static_cast<long long>(first) + rowOfBlock;
            }
            if (several) {
                undo();
            }
            return true;
        }
        changed += blockChanged;
    }
    if (several
        && client.executeImmediate(vector, &dbHandle, transactionHandle(), releaseSql) != 0) {
        undo();
        return true;
    }
    return false;
}

}  // namespace fbquery
