/**
 * @file query_ending.h
 * @brief Ending what a Query leaves to its owner.
 *
 * A Query keeps its statement allocated and its last transaction open until it
 * is destroyed, which drops the one and commits the other (see README.md).
 * Tests roll that transaction back first, so that a test's work never outlives
 * it; the benchmarks commit it, as the destructor would.
 */
#pragma once

#include <fbquery/query.h>

using namespace fbquery;

namespace support {

/// How the open transaction of a Query ends.
enum class TransactionEnd { Commit, Rollback };

/// Drops the Query's statement, then commits or rolls back its open transaction;
/// each handle is 0 afterwards where its call succeeded. Makes no call for a
/// handle that is 0. True when every call made succeeded.
bool endQuery(Query& query, TransactionEnd end);

}  // namespace support
