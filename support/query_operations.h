/**
 * @file query_operations.h
 * @brief Query's column operations as tables that checks iterate, and the text
 *        its text getters throw for a column without a value.
 */
#pragma once

#include <fbquery/query.h>

#include <cstddef>
#include <string>

using namespace fbquery;

namespace support {

/// What text getters and asString throw (std::logic_error) for a column with no
/// value: arrays, unknown kinds, a blob that cannot be read.
inline constexpr const char* noValueMessage = "attempt to create string with null pointer";

/// A getter that gives a column's text.
struct TextGetter {
    const char* name;
    std::string (Query::*get)(int);
};

/// The six text getters, each giving any column's text as getVarchar does.
inline constexpr std::size_t textGetterCount = 6;
extern const TextGetter textGetters[textGetterCount];

/// The text getters and asString.
extern const TextGetter textGettersAndAsString[textGetterCount + 1];

/// An operation of Query that takes a column index, its result dropped.
struct IndexOperation {
    const char* name;
    void (*call)(Query& query, int index);
};

/// Every index-taking operation: the metadata, each getter, asString, isNull,
/// text and getBoolean. Each throws std::out_of_range for an index outside the
/// laid-out columns.
inline constexpr std::size_t indexOperationCount = 22;
extern const IndexOperation indexOperations[indexOperationCount];

}  // namespace support
