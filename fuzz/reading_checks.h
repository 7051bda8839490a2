/**
 * @file reading_checks.h
 * @brief Checks of the calls that read what a row really holds (isNull, text,
 *        getBoolean, columnLabel) on column 0, which every placement runs.
 */
#pragma once

#include "session.h"

#include <fbquery/query.h>

using namespace fbquery;

namespace fuzz {

/// Runs the calls on column 0, which is `column`, against reading_oracle.h;
/// none of them may touch lastLength or the conversion storage.
void checkRowReads(Session& session, Query& query, const XSQLVAR& column);

}  // namespace fuzz
