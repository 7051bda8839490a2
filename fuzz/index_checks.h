/**
 * @file index_checks.h
 * @brief Checks of the index-taking operations (metadata, getters, asString)
 *        on an executed statement's one column, and of their std::out_of_range
 *        for indexes that name no laid-out column.
 */
#pragma once

#include "input.h"

#include <fbquery/query.h>

using namespace fbquery;

namespace fuzz {

/// columnType, quoteFor, isNumeric, displaySize and columnName of column 0.
void checkMetadata(Query& query, const XSQLVAR& column);

/// The six text getters of column 0 agree, and yield the documented text or throw.
void checkTextGetters(Query& query, const XSQLVAR& column, const Input& input);

/// The numeric getters of column 0 yield the slot's value.
void checkNumberGetters(Query& query, XSQLVAR* column);

/// asString of column 0: getVarchar's text, or a number's documented text.
void checkAsString(Query& query, XSQLVAR* column);

/// Every index-taking operation throws std::out_of_range for `index`.
void checkOutOfRange(Query& query, int index);

/// Column 0 when nothing is laid out; a metadata operation, a getter and
/// asString stand for the rest, since every throw costs an unwind.
void checkNoColumn(Query& query);

}  // namespace fuzz
