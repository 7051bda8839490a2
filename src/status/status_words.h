// The library's own words in a status vector: the one place that fills one
// without a client call, and the one walker that reads its codes.
#pragma once

#include <ibase.h>

namespace fbquery::detail {

/// Why a bound Query does not run COMMIT, ROLLBACK or SET TRANSACTION.
inline constexpr const char* refusedOnBoundQuery
    = "COMMIT, ROLLBACK and SET TRANSACTION do not run on a Query bound to a Transaction: the "
      "Transaction's own calls end it";

/// Why create() makes nothing for a CreateOptions::pageSize Firebird has no pages of.
inline constexpr const char* refusedCreatePageSize
    = "CreateOptions::pageSize must be 0 (Firebird's default, 8192), 4096, 8192, 16384 or 32768";

/// Why create() dropped again a database whose pages Firebird made of another size.
inline constexpr const char* refusedServerPageSize
    = "CreateOptions::pageSize is larger than this Firebird makes (Firebird 3 makes at most "
      "16384): the database it made was dropped";

/// Why backup() and restore() start nothing for a request too long to send.
inline constexpr const char* refusedServiceRequest
    = "the service request is too long: its paths and options take at most 65535 bytes together";

/// Why restore() starts nothing for a RestoreOptions::pageSize Firebird has no pages of.
inline constexpr const char* refusedRestorePageSize
    = "RestoreOptions::pageSize must be 0 (the backup's page size), 4096, 8192, 16384 or 32768";

/// Fills `vector` with {isc_arg_gds, code, isc_arg_end}, as a client call
/// failing with `code` alone does (0 reports "no failure").
void reportCode(ISC_STATUS* vector, ISC_STATUS code);

/// Fills `vector` with {isc_arg_gds, isc_random, isc_arg_string, why,
/// isc_arg_end}: errorText() gives `why` (a string literal or other text that
/// outlives the vector's use: the vector keeps its address).
void reportText(ISC_STATUS* vector, const char* why);

/// Fills `vector` with {isc_arg_gds, code, isc_arg_gds, isc_random,
/// isc_arg_string, why, isc_arg_end}, or as reportText() when `code` is
/// isc_random: status word 1 is `code`, errorText() ends with `why`.
void report(ISC_STATUS* vector, ISC_STATUS code, const char* why);

/// Calls `visit(kind, value, at)` for each argument of the vector up to its
/// end, `at` the index of the argument's first word; an isc_arg_cstring
/// argument is visited once with its length as `value`. Stops early when
/// `visit` returns true, and then returns true.
template <typename Visit>
bool visitStatus(const ISC_STATUS* vector, Visit visit)
{
    for (int i = 0; i < ISC_STATUS_LENGTH - 1 && vector[i] != isc_arg_end;) {
        const bool counted = vector[i] == isc_arg_cstring;
        if (counted && i + 2 >= ISC_STATUS_LENGTH) {
            return false;
        }
        if (visit(vector[i], vector[i + 1], i)) {
            return true;
        }
        i += counted ? 3 : 2;
    }
    return false;
}

/// True when one of the vector's codes (an isc_arg_gds argument) is `code`.
bool holdsCode(const ISC_STATUS* vector, ISC_STATUS code);

}  // namespace fbquery::detail
