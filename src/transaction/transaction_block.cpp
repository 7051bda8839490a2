// Transaction options as the parameter block Firebird reads.
#include "transaction/transaction_block.h"

#include <ibase.h>

namespace fbquery {
namespace detail {

namespace {

using Isolation = TransactionOptions::Isolation;

bool isDefault(const TransactionOptions& options)
{
    // A timeout of -1 means waiting without a limit, which is why it counts as a default here.
    return options.isolation == Isolation::Snapshot && !options.readOnly
           && options.lockTimeoutSeconds == -1;
}

}  // namespace

bool transactionBlock(const TransactionOptions& options, char (&block)[longestTransactionBlock],
                      short& length)
{
    length = 0;
    if (isDefault(options)) {
        return true;
    }
    // Nothing checks the bound: the array is sized for the longest case, read committed with a
    // timeout, 1 + 2 + 1 + 1 + 2 + 4 = 11 bytes.
    const auto put = [&block, &length](int item) { block[length++] = static_cast<char>(item); };
    put(isc_tpb_version3);
    switch (options.isolation) {
    case Isolation::Snapshot: put(isc_tpb_concurrency); break;
    case Isolation::ReadCommitted:
        // Readers never wait for writers: they read the last committed version.
        put(isc_tpb_read_committed);
        put(isc_tpb_rec_version);
        break;
    case Isolation::Consistency: put(isc_tpb_consistency); break;
    // The version byte is already counted in `length` here, so the block is not usable after
    // false.
    default: return false;
    }
    put(options.readOnly ? isc_tpb_read : isc_tpb_write);
    if (options.lockTimeoutSeconds == 0) {
        put(isc_tpb_nowait);
        return true;
    }
    put(isc_tpb_wait);
    if (options.lockTimeoutSeconds != -1) {
        // Firebird itself refuses values outside 1..32767 (isc_bad_tpb_content).
        put(isc_tpb_lock_timeout);
        put(4);
        // The value goes low byte first whatever the machine's byte order: 300 becomes 44, 1, 0,
        // 0. Unsigned, so that a negative value shifts as plain bits.
        const auto seconds = static_cast<unsigned int>(options.lockTimeoutSeconds);
        for (int shift = 0; shift < 32; shift += 8) {
            put(static_cast<int>((seconds >> shift) & 0xFFu));
        }
    }
    return true;
}

}  // namespace detail
}  // namespace fbquery
