// The transaction parameter block of a TransactionOptions: one builder for the
// transactions a Query starts and for those a Transaction starts.
#pragma once

#include <fbquery/parameter.h>

#include <cstddef>

namespace fbquery {
namespace detail {

/// isc_tpb_version3, up to two isolation items, access, wait, and a lock
/// timeout of a four-byte value.
inline constexpr std::size_t longestTransactionBlock = 1 + 2 + 1 + 1 + 2 + 4;

/// The parameter block of the options; no bytes for the defaults, which are
/// Firebird's default transaction. False for an isolation the enum does not name.
bool transactionBlock(const TransactionOptions& options, char (&block)[longestTransactionBlock],
                      short& length);

}  // namespace detail
}  // namespace fbquery
