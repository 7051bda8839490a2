// Statements with `?` markers: prepared once per text, described by the
// server, bound afresh for each execute; and the rows the last one changed.
#include "cancel/call_timer.h"
#include "query/parameter_binding.h"
#include "query/query_internal.h"

#include <climits>
#include <cstdlib>

namespace fbquery {

using detail::descriptorVersion;

bool Query::execute(const std::string& sql, const std::vector<Parameter>& parameters)
{
    if (callTimer != nullptr) {
        const detail::TimedCall timed(*callTimer, dbHandle, statusWords());
        return executeWithParameters(sql, parameters);
    }
    return executeWithParameters(sql, parameters);
}

bool Query::executeWithParameters(const std::string& sql, const std::vector<Parameter>& parameters)
{
    ISC_STATUS* const vector = statusWords();
    forgetLastResult(LastStep::Execute);
    if (cursorOpen) {
        // Only with a cursor: the call costs about as much as a whole insert.
        isc_dsql_free_statement(vector, &stmtHandle, DSQL_close);
        cursorOpen = false;
    }
    const bool prepared = inputSqlda != nullptr && !preparedText.empty() && sql == preparedText;
    // The prepared text held no zero byte and was no SET TRANSACTION, or it
    // would not have been prepared.
    bool candidate = false;
    if (!prepared
        && (detail::refuseZeroByte(vector, sql) || screenTransactionStatement(sql, candidate))) {
        return true;
    }
    if (enterTransaction()) {
        return true;
    }
    if (prepared ? restoreOutput() : prepareWithParameters(sql, parameters.size(), candidate)) {
        return true;
    }
    return bindAndRun(parameters);
}

bool Query::prepareWithParameters(const std::string& sql, std::size_t given, bool candidate)
{
    ISC_STATUS* const vector = statusWords();
    preparedText.clear();
    if (sqlda == nullptr && stmtHandle != 0 && !newDescriptor()) {
        return true;
    }
    clientCallStarts();
    if (isc_dsql_prepare(vector, transactionHandle(), &stmtHandle, 0, sql.c_str(), SQL_DIALECT_V6,
                         sqlda)
        != 0) {
        return true;
    }
    numColumns = sqlda->sqld;
    preparedDeliversRow = false;
    if (typeTransactionStatement(candidate) || refuseTransactionStatement()
        || describeMarkers(given) || (numColumns > 0 && layOutOutput(preparedDeliversRow))) {
        return true;
    }
    preparedText = sql;
    return false;
}

bool Query::describeMarkers(std::size_t given)
{
    ISC_STATUS* const vector = statusWords();
    // Room for as many markers as values, so that one describe does when they match.
    const auto wanted = static_cast<short>(given < 1 ? 1 : given < SHRT_MAX ? given : SHRT_MAX);
    if ((inputSqlda == nullptr || inputSqlda->sqln < wanted) && !growInput(wanted)) {
        return true;
    }
    if (isc_dsql_describe_bind(vector, &stmtHandle, descriptorVersion, inputSqlda) != 0) {
        return true;
    }
    if (inputSqlda->sqld > inputSqlda->sqln
        && (!growInput(inputSqlda->sqld)
            || isc_dsql_describe_bind(vector, &stmtHandle, descriptorVersion, inputSqlda) != 0)) {
        return true;
    }
    detail::keepMarkers(*inputSqlda, parameterSlots, varyingText);
    return false;
}

bool Query::growInput(short markers)
{
    const short had = inputSqlda != nullptr ? inputSqlda->sqln : 0;
    // The slots first: there are never fewer of them than entries.
    auto* const slots = static_cast<detail::ParameterSlot*>(std::realloc(
        parameterSlots, static_cast<std::size_t>(markers) * sizeof(detail::ParameterSlot)));
    if (slots == nullptr) {
        reportFailure(isc_virmemexh);
        return false;
    }
    parameterSlots = slots;
    auto* const grown = static_cast<XSQLDA*>(std::realloc(inputSqlda, XSQLDA_LENGTH(markers)));
    if (grown == nullptr) {
        reportFailure(isc_virmemexh);
        return false;
    }
    if (had == 0) {
        std::memset(grown, 0, XSQLDA_LENGTH(markers));
    } else {
        std::memset(&grown->sqlvar[had], 0,
                    static_cast<std::size_t>(markers - had) * sizeof(XSQLVAR));
    }
    grown->version = SQLDA_VERSION1;
    grown->sqln = markers;
    inputSqlda = grown;
    return true;
}

void Query::releaseInput()
{
    // Only blocks taken: a Query that never ran parameters frees what it did before.
    if (inputSqlda != nullptr) {
        std::free(inputSqlda);
        inputSqlda = nullptr;
    }
    if (parameterSlots != nullptr) {
        std::free(parameterSlots);
        parameterSlots = nullptr;
    }
    preparedText.clear();
}

bool Query::restoreOutput()
{
    // close() freed the descriptor; the statement still knows its columns.
    if (sqlda != nullptr || numColumns == 0) {
        return false;
    }
    const short columns = numColumns;
    if (!newDescriptor() || (columns > sqlda->sqln && !growDescriptor(columns))) {
        return true;
    }
    return isc_dsql_describe(statusWords(), &stmtHandle, descriptorVersion, sqlda) != 0;
}

bool Query::bindAndRun(const std::vector<Parameter>& parameters)
{
    ISC_STATUS* const vector = statusWords();
    std::size_t blobs = 0;
    if (detail::bindParameters(vector, *inputSqlda, parameterSlots, parameters, varyingText, blobs)
        || (blobs > 0
            && detail::writeBlobParameters(vector, &dbHandle, transactionHandle(), parameterSlots,
                                           parameters))) {
        return true;
    }
    return runPrepared(inputSqlda->sqld > 0 ? inputSqlda : nullptr, preparedDeliversRow);
}

long long Query::affectedRows()
{
    if (batchChanged >= 0) {
        return batchChanged;
    }
    if (!countsReadable) {
        return 0;
    }
    static const char items[] = {isc_info_sql_stmt_type, isc_info_sql_records};
    // The type (7 bytes), the four counts (3 + 4 * 7) and the ends.
    char answer[64] = {};
    if (isc_dsql_sql_info(statusWords(), &stmtHandle, sizeof items, items, sizeof answer, answer)
        != 0) {
        return 0;
    }
    return detail::changedRows(answer, sizeof answer);
}

}  // namespace fbquery
