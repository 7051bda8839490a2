// Attaching, the health round trip, and what a lease leaves behind.
#include "pool/pooled_attachment.h"

#include "pool/pool_access.h"
#include "status/status_words.h"

#include <fbquery/query.h>

namespace fbquery::detail {

bool attach(PooledAttachment& attachment, const PoolOptions& options)
{
    Database& database = attachment.database;
    if (options.characterSet.empty()) {
        return database.connect(options.user.c_str(), options.password.c_str(),
                                options.path.c_str());
    }
    return database.connect(options.user.c_str(), options.password.c_str(), options.path.c_str(),
                            options.characterSet.c_str());
}

bool answers(PooledAttachment& attachment)
{
    // Never the Database's vector: what the user's last call reported stays.
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    static const ISC_SCHAR items[] = {isc_info_attachment_id, isc_info_end};
    ISC_SCHAR answer[32] = {};
    return isc_database_info(status, &attachment.database.dbHandle, sizeof items, items,
                             sizeof answer, answer)
           == 0;
}

namespace {

bool isConnectionCode(ISC_STATUS code)
{
    for (const ISC_STATUS lost :
         {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
          isc_lost_db_connection, isc_shutdown, isc_att_shutdown, isc_bad_db_handle}) {
        if (code == lost) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool lostConnection(const ISC_STATUS* status)
{
    return visitStatus(status, [](ISC_STATUS kind, ISC_STATUS value, int) {
        return kind == isc_arg_gds && isConnectionCode(value);
    });
}

TransactionsEnded endTransactions(PooledAttachment& attachment)
{
    TransactionsEnded ended;
    for (Query* const query : attachment.statements.used()) {
        if (query->trHandle == 0) {
            continue;
        }
        const bool explicitOne = PoolAccess::explicitTransaction(*query);
        // Kept for the next lease: no start and end per request.
        if (!explicitOne && PoolAccess::startsReadOnlyReadCommitted(*query)) {
            continue;
        }
        ended.userTransaction = ended.userTransaction || explicitOne;
        // An automatic one is ended as the Query ends it: committed, holding
        // only what the select did.
        ended.failed = (explicitOne ? query->rollback() : query->commit()) || ended.failed;
    }
    ended.userTransaction
        = PoolAccess::endTransactions(attachment.database) || ended.userTransaction;
    return ended;
}

}  // namespace fbquery::detail
