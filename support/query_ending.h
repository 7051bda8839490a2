/**
 * @file query_ending.h
 * @brief Ending what a Query leaves to its owner.
 *
 * A Query keeps its statement allocated and its last transaction open (see
 * README.md); either would keep the attachment from detaching cleanly and its
 * database from being dropped. Tests roll that transaction back, so that a
 * test's work never outlives it; the benchmarks commit it, as a program would.
 */
#pragma once

#include "query/query.h"

namespace support {

/// How the open transaction of a Query ends.
enum class TransactionEnd { Commit, Rollback };

/// Drops the Query's statement, then commits or rolls back its open transaction;
/// each handle is 0 afterwards where its call succeeded. Makes no call for a
/// handle that is 0. True when every call made succeeded.
bool endQuery(Query& query, TransactionEnd end);

}  // namespace support
