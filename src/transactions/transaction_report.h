// The library's own refusals around shared transactions, worded for people and
// coded for programs.
#pragma once

#include <ibase.h>

namespace fbquery {
namespace detail {

/// Why a bound Query does not run COMMIT, ROLLBACK or SET TRANSACTION.
inline constexpr const char* refusedOnBoundQuery
    = "COMMIT, ROLLBACK and SET TRANSACTION do not run on a Query bound to a Transaction: the "
      "Transaction's own calls end it";

/// Fills `vector` with {isc_arg_gds, code, isc_arg_gds, isc_random,
/// isc_arg_string, why, isc_arg_end}, or with the isc_random pair alone when
/// `code` is isc_random: status word 1 is `code`, errorText() ends with `why`
/// (a string literal: the vector keeps its address).
void report(ISC_STATUS* vector, ISC_STATUS code, const char* why);

}  // namespace detail
}  // namespace fbquery
