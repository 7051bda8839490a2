// Statement text refused before it reaches the client library.
#include "query/query_internal.h"

#include <algorithm>

namespace fbquery {

namespace detail {

bool refuseZeroByte(ISC_STATUS* vector, const std::string& sql)
{
    const std::size_t zero = sql.find('\0');
    if (zero == std::string::npos) {
        return false;
    }
    // Where the server would place a token it does not know: lines end at line
    // feeds, columns count bytes from 1.
    const auto before = sql.begin() + static_cast<std::ptrdiff_t>(zero);
    const auto line = 1 + std::count(sql.begin(), before, '\n');
    const auto lineStart = std::find(std::make_reverse_iterator(before), sql.rend(), '\n').base();
    const auto column = before - lineStart + 1;
    // The server's own report of an unknown token, its text spelt as C would.
    const ISC_STATUS report[] = {isc_arg_gds,    isc_dsql_error,
                                 isc_arg_gds,    isc_sqlerr,
                                 isc_arg_number, -104,
                                 isc_arg_gds,    isc_dsql_token_unk_err,
                                 isc_arg_number, static_cast<ISC_STATUS>(line),
                                 isc_arg_number, static_cast<ISC_STATUS>(column),
                                 isc_arg_gds,    isc_random,
                                 isc_arg_string, reinterpret_cast<ISC_STATUS>("\\0"),
                                 isc_arg_end};
    static_assert(sizeof report / sizeof report[0] <= ISC_STATUS_LENGTH);
    std::memcpy(vector, report, sizeof report);
    return true;
}

}  // namespace detail

}  // namespace fbquery
