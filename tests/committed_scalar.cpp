// A scalar read on an attachment apart from the test's own.
#include "committed_scalar.h"

#include "client_faults.h"
#include "database_admin.h"

#include <gtest/gtest.h>
#include <ibase.h>

namespace fbtest {

// Attaches, starts a transaction, runs the statement once with its output sent straight into
// `value`, then rolls back and detaches. Work the test has not committed is invisible here.
std::optional<long long> committedScalar(const ScratchDatabase& database, const std::string& sql)
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    std::optional<long long> result;
    if (!support::attachDatabase(database.path(), database.user(), database.password(), db,
                                 status)) {
        ADD_FAILURE() << "cannot attach for " << sql << ": " << statusText(status);
        return result;
    }
    ISC_INT64 value = 0;
    short indicator = 0;
    XSQLDA out{};
    out.version = SQLDA_VERSION1;
    out.sqln = 1;
    out.sqld = 1;
    // The engine converts the column to the kind asked for here.
    out.sqlvar[0].sqltype = SQL_INT64 + 1;
    out.sqlvar[0].sqllen = sizeof value;
    out.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&value);
    // The odd type code marks the value as nullable, so a NULL shows up as a non-zero indicator.
    out.sqlvar[0].sqlind = &indicator;
    // If the start fails, the statement is skipped and tr stays 0.
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr) != 0
        || isc_dsql_exec_immed2(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr, &out)
               != 0) {
        ADD_FAILURE() << "cannot run " << sql << ": " << statusText(status);
    } else if (indicator != 0) {
        ADD_FAILURE() << sql << " yields NULL";
    } else {
        result = value;
    }
    // A vector apart from `status`; errors during cleanup are ignored.
    ISC_STATUS_ARRAY scratch{};
    // Must come before the detach, which the client refuses while a transaction is active.
    if (tr != 0) {
        isc_rollback_transaction(scratch, &tr);
    }
    isc_detach_database(scratch, &db);
    return result;
}

}  // namespace fbtest
