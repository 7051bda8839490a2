// The statement and transaction a Query leaves open.
#include "query_ending.h"

using namespace fbquery;

namespace support {

bool endQuery(Query& query, TransactionEnd end)
{
    ISC_STATUS_ARRAY status{};
    bool ended = true;
    if (query.stmtHandle != 0) {
        ended = isc_dsql_free_statement(status, &query.stmtHandle, DSQL_drop) == 0;
    }
    if (query.trHandle != 0) {
        const ISC_STATUS result = end == TransactionEnd::Commit
                                      ? isc_commit_transaction(status, &query.trHandle)
                                      : isc_rollback_transaction(status, &query.trHandle);
        // Whatever becomes of the drop above, the transaction is still ended, and a successful
        // commit or rollback does not hide a refused drop: ended is then already false and stays
        // false here.
        ended = result == 0 && ended;
    }
    return ended;
}

}  // namespace support
