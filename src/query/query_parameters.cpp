// Statements with `?` markers: prepared once per text, described by the
// server, bound afresh for each execute; and the rows the last one changed.
#include "calls/client_calls.h"
#include "query/query_internal.h"
#include "statement/parameter_binding.h"
#include "statement/statement_input.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace fbquery {

using detail::descriptorVersion;

bool Query::execute(const std::string& sql, const std::vector<Parameter>& parameters)
{
    statementText_ = sql;
    return detail::boundCall(
        callBound_.get(),
        [this] {
            return detail::CallPlace{dbHandle, statusWords()};
        },
        [&] { return executeWithParameters(sql, parameters); });
}

bool Query::executeWithParameters(const std::string& sql, const std::vector<Parameter>& parameters)
{
    ISC_STATUS* const vector = statusWords();
    forgetLastResult(LastStep::Execute);
    if (cursorOpen_) {
        // Only with a cursor: the call costs about as much as a whole insert.
        isc_dsql_free_statement(vector, &stmtHandle, DSQL_close);
        cursorOpen_ = false;
    }
    const bool prepared = input_ != nullptr && !preparedText_.empty() && sql == preparedText_;
    // The prepared text held no zero byte and was no SET TRANSACTION, or it
    // would not have been prepared.
    bool candidate = false;
    if (!prepared
        && (detail::refuseZeroByte(vector, sql) || screenTransactionStatement(sql, candidate))) {
        return true;
    }
    if (link_.enter(statusWords(), dbHandle, transactionOptions_)) {
        return true;
    }
    if (prepared ? restoreOutput() : prepareWithParameters(sql, parameters.size(), candidate)) {
        return true;
    }
    return bindAndRun(parameters);
}

bool Query::prepareWithParameters(const std::string& sql, std::size_t given, bool candidate)
{
    preparedDeliversRow_ = false;
    if (prepareStatement(sql, candidate) || describeMarkers(given)
        || (numColumns > 0 && layOutOutput(preparedDeliversRow_))) {
        return true;
    }
    preparedText_ = sql;
    return false;
}

bool Query::describeMarkers(std::size_t given)
{
    if (input_ == nullptr) {
        input_.reset(new (std::nothrow) detail::StatementInput());
        if (input_ == nullptr) {
            reportFailure(isc_virmemexh);
            return true;
        }
    }
    // Room for as many markers as values, so that one describe does when they match.
    const auto wanted = static_cast<short>(given < 1 ? 1 : given < SHRT_MAX ? given : SHRT_MAX);
    return input_->describe(statusWords(), &stmtHandle, wanted);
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
    detail::StatementInput& input = *input_;
    if (detail::bindParameters(vector, input.descriptor(), input.slots(), parameters,
                               input.varyingText(), blobs)
        || (blobs > 0
            && detail::writeBlobParameters(vector, &dbHandle, transactionHandle(), input.slots(),
                                           parameters))) {
        return true;
    }
    return runPrepared(input.forExecute(), preparedDeliversRow_);
}

long long Query::affectedRows()
{
    if (batchChanged_ >= 0) {
        return batchChanged_;
    }
    if (!countsReadable_) {
        return 0;
    }
    static const char items[] = {isc_info_sql_stmt_type, isc_info_sql_records};
    // The type (7 bytes), the four counts (3 + 4 * 7) and the ends.
    char answer[64] = {};
    if (isc_dsql_sql_info(statusWords(), &stmtHandle, sizeof items, items, sizeof answer, answer)
        != 0) {
        return 0;
    }
    return detail::changedRows(answer, sizeof answer, returnsChangedRows_);
}

}  // namespace fbquery
