// Transaction options as the parameter block Firebird reads.
#include "transactions/transaction_block.h"

#include "parameter_block/block_builder.h"

#include <ibase.h>

namespace fbquery {
namespace detail {

namespace {

using Isolation = TransactionOptions::Isolation;

// True for a read-write snapshot that waits without limit, which are also Firebird's own defaults.
bool isDefault(const TransactionOptions& options)
{
    return options.isolation == Isolation::Snapshot && !options.readOnly
           && options.lockTimeoutSeconds == -1;
}

}  // namespace

// Returns false for an isolation outside the enum or a block the builder refuses; the caller then
// reports isc_bad_tpb_content and starts nothing. True with length 0 is a success too: the caller
// passes a null block.
bool transactionBlock(const TransactionOptions& options, char (&block)[longestTransactionBlock],
                      short& length)
{
    length = 0;
    if (isDefault(options)) {
        return true;
    }
    BlockBuilder builder(BlockKind::Transaction, block, sizeof block);
    switch (options.isolation) {
    case Isolation::Snapshot: builder.tag(isc_tpb_concurrency); break;
    case Isolation::ReadCommitted:
        // Readers never wait for writers: they read the last committed version.
        builder.tag(isc_tpb_read_committed);
        builder.tag(isc_tpb_rec_version);
        break;
    case Isolation::Consistency: builder.tag(isc_tpb_consistency); break;
    default: return false;
    }
    builder.tag(options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.lockTimeoutSeconds == 0) {
        builder.tag(isc_tpb_nowait);
    } else {
        builder.tag(isc_tpb_wait);
        // Here -1 means no limit, so the wait tag stands alone. Another negative is still written:
        // -5 is cast to 4294967291.
        if (options.lockTimeoutSeconds != -1) {
            // Firebird itself refuses values outside 1..32767 (isc_bad_tpb_content).
            builder.number(isc_tpb_lock_timeout,
                           static_cast<std::uint32_t>(options.lockTimeoutSeconds));
        }
    }
    // Checked before length is set, so a refusal leaves it 0 rather than the size of a partial
    // block.
    if (builder.refused()) {
        return false;
    }
    length = static_cast<short>(builder.length());
    return true;
}

}  // namespace detail
}  // namespace fbquery
