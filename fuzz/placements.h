/**
 * @file placements.h
 * @brief The three places an input's column slot is read in:
 *   1. at an input-chosen offset of a Query's rowBuffer, which must not change
 *      outside the slot;
 *   2. in a heap block of exactly the slot's size, so that the sanitizer
 *      reports any access past it;
 *   in both the executed statement's column 0, described as the input says,
 *   is pointed at the slot and at an indicator in a block of its own, so that
 *   the index-taking operations read there too;
 *   3. in the row of an executed statement: init, execute, fetch and close run
 *      against the stubs, every index-taking operation runs on column 0, and
 *      -1 and 1 must throw std::out_of_range.
 */
#pragma once

#include "session.h"

using namespace fbquery;

namespace fuzz {

/// Placements 1 and 2: a slot of the input's, read through a statement that
/// lays out its column whatever the input's path.
void runSlotPlacements(Session& session);

/// Placement 3, along the input's statement path.
void runExecutedStatement(Session& session);

}  // namespace fuzz
