// Text too long to be sent as SQL text, bound to a marker that is not a BLOB;
// not installed.
#pragma once

#include "statement/parameter_binding.h"

#include <ibase.h>

#include <string_view>

namespace fbquery {

namespace detail {

/// True when the text cannot reach the marker: it is longer than SQL text can
/// carry, and only a BLOB marker takes it as a blob. Inline: every text bound
/// is checked.
inline bool isOversizedText(const Marker& marker, std::string_view text)
{
    return text.size() > longestSentText && (marker.type & ~1) != SQL_BLOB;
}

/**
 * @brief Fills the vector with the server's report for a value too long for
 *        the marker, as it gives it for one character too many.
 *
 * isc_dsql_error, isc_sqlerr -303, then isc_arith_except, isc_string_truncation
 * and isc_trunc_limits with the marker's length and the text's, both counted
 * in characters of the marker's character set (bytes for a set whose
 * characters this does not count; for a number, a date, a time or a boolean
 * marker, the longest text the server converts to one, as it reports it; for
 * another kind, the longest SQL text). Text that is not UTF-8 for a UTF-8
 * marker gets the server's isc_malformed_string instead.
 */
void reportOversizedText(ISC_STATUS* vector, const Marker& marker, std::string_view text);

}  // namespace detail

}  // namespace fbquery
