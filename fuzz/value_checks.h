/**
 * @file value_checks.h
 * @brief Checks of the operations that take a descriptor entry (rawValue,
 *        scaledValue, arrayValue, the date, time and blob text), which every
 *        placement runs on its slot.
 */
#pragma once

#include "session.h"
#include "snapshot.h"

#include <fbquery/query.h>

#include <cstddef>

using namespace fbquery;

namespace fuzz {

/// The one slot byte the operations may write: the VARYING terminator;
/// Snapshot::noChange for the other kinds.
std::size_t writableOffset(const XSQLVAR& column);

/// Runs the operations twice on a slot that `snapshot` covers (a second round
/// must find the same bytes: the terminator is written again in place), then
/// verifies the snapshot.
void checkSlot(Session& session, Query& query, XSQLVAR* column, const Snapshot& snapshot);

}  // namespace fuzz
