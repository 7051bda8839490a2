/**
 * @file committed_scalar.h
 * @brief What other sessions see: a single integer read through an attachment
 *        and a transaction of its own.
 */
#pragma once

#include "scratch_database.h"

#include <optional>
#include <string>

namespace fbtest {

/**
 * @brief The single integer that `sql` yields on `database`, as any other
 *        session sees it committed.
 *
 * Fails the current test and yields nothing when a call fails or the value is
 * NULL. Its client calls bypass the fault seam (faults::Untracked).
 */
std::optional<long long> committedScalar(const ScratchDatabase& database, const std::string& sql);

}  // namespace fbtest
