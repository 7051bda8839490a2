/**
 * @file expect_index_rejected.h
 * @brief The check that no index-taking operation of a Query accepts an index
 *        outside its laid-out columns.
 */
#pragma once

#include <fbquery/query.h>

#include <string>

using namespace fbquery;

namespace fbtest {

/// Expects every index-taking operation (support::indexOperations) to refuse
/// `index` with std::out_of_range whose message names the index and the column
/// count.
void expectIndexRejected(Query& query, int index);

/// As expectIndexRejected(query, index), and the message gives `reason`.
void expectIndexRejected(Query& query, int index, const std::string& reason);

}  // namespace fbtest
