// Preparing, binding and running one EXECUTE BLOCK of a batch.
#include "batch/block_statement.h"
#include "calls/client_calls.h"
#include "status/status_words.h"

#include "query/query_internal.h"

#include <cstdlib>
#include <cstring>

namespace fbquery::detail {

using detail::descriptorVersion;

BlockStatement::~BlockStatement()
{
    // Never the Database's vector: the Database may be gone.
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    // The handle is still 0 when nothing was ever allocated, and then there is nothing to drop.
    if (handle_ != 0) {
        isc_dsql_free_statement(scratch, &handle_, DSQL_drop);
    }
}

bool BlockStatement::allocate(ISC_STATUS* vector, isc_db_handle* database)
{
    // True only when an allocation was needed and failed; a handle already held is reused for the
    // next text.
    return handle_ == 0 && isc_dsql_allocate_statement(vector, database, &handle_) != 0;
}

bool BlockStatement::prepareText(const ClientCalls& calls, ISC_STATUS* vector,
                                 isc_db_handle* database, isc_tr_handle* transaction,
                                 const std::string& sql, int& columns)
{
    // Cleared before anything can fail, so a prepare that stops halfway never leaves the old row
    // count standing for a block that is gone.
    rows_ = 0;
    XSQLDA output{};
    output.version = SQLDA_VERSION1;
    // Room for one column is enough, because only sqld is read, and the server sets it to the full
    // number of columns even when they do not fit.
    output.sqln = 1;
    if (allocate(vector, database)
        || calls.prepare(vector, transaction, &handle_, sql.c_str(), &output) != 0
        || input_.describe(vector, &handle_, 1)) {
        return true;
    }
    columns = output.sqld;
    return false;
}

bool BlockStatement::describe(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                              isc_tr_handle* transaction, const std::string& sql,
                              StatementDescription& description)
{
    // This takes the handle over and leaves rows() at 0, so prepareBlocks sees that the full block
    // has to be prepared before it can run.
    if (prepareText(calls, vector, database, transaction, sql, description.columns)) {
        return true;
    }
    static const char items[] = {isc_info_sql_stmt_type};
    char answer[16] = {};
    if (isc_dsql_sql_info(vector, &handle_, sizeof items, items, sizeof answer, answer) != 0) {
        return true;
    }
    description.type = detail::statementType(answer, sizeof answer);
    description.markers.clear();
    // Copied out because the next prepare describes its own parameters into the same input_.
    for (int i = 0; i < input_.markers(); ++i) {
        const XSQLVAR& entry = input_.descriptor().sqlvar[i];
        description.markers.push_back(
            {entry.sqltype, entry.sqllen, entry.sqlscale, entry.sqlsubtype});
    }
    return false;
}

bool BlockStatement::prepare(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                             isc_tr_handle* transaction, const std::string& sql, int rows)
{
    int columns = 0;
    if (prepareText(calls, vector, database, transaction, sql, columns)) {
        return true;
    }
    const auto entries = static_cast<std::size_t>(input_.markers());
    // The block repeats the statement's markers for each row, so 96 entries for 32 rows make 3 per
    // row. `rows` must be at least 1.
    markersPerRow_ = entries / static_cast<std::size_t>(rows);
    rows_ = rows;
    return false;
}

bool BlockStatement::run(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                         isc_tr_handle* transaction,
                         const std::vector<std::vector<Parameter>>& values, std::size_t first,
                         long long& blobRow, long long& changed)
{
    // Both results are reset first, so after a failure a blobRow of -1 tells the caller to look
    // for the row in the status vector instead.
    blobRow = -1;
    changed = 0;
    XSQLVAR* const entries = input_.descriptor().sqlvar;
    ParameterSlot* const slots = input_.slots();
    for (std::size_t row = 0; row < static_cast<std::size_t>(rows_); ++row) {
        // Rows lie one after the other in the descriptor: with 3 markers per row, row 2 starts at
        // entry 6.
        const std::size_t offset = row * markersPerRow_;
        const std::vector<Parameter>& rowValues = values[first + row];
        if (detail::bindValues(entries + offset, slots + offset, rowValues, input_.varyingText())
                > 0
            && detail::writeBlobParameters(vector, database, transaction, slots + offset,
                                           rowValues)) {
            // Counted from the start of `values`, not of the block, so runBlocks takes it as it
            // is, whereas a row found by line still needs `first` added.
            blobRow = static_cast<long long>(first + row);
            return true;
        }
    }
    // Runs once every row is bound, with the blobs already written in the same transaction.
    if (calls.execute(vector, transaction, &handle_, input_.forExecute()) != 0) {
        return true;
    }
    static const char items[] = {isc_info_sql_stmt_type, isc_info_sql_records};
    // The type (7 bytes), the four counts (3 + 4 * 7) and the ends.
    char answer[64] = {};
    // Asked after the execute, since the record counts describe what the statement has just done.
    if (isc_dsql_sql_info(vector, &handle_, sizeof items, items, sizeof answer, answer) != 0) {
        return true;
    }
    changed = detail::changedRows(answer, sizeof answer);
    return false;
}

}  // namespace fbquery::detail
