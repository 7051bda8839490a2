/**
 * @file status_codes.h
 * @brief The error codes a status vector carries, in order, for tests that
 *        expect a code after the first one.
 */
#pragma once

#include <ibase.h>

#include <algorithm>
#include <vector>

namespace fbtest {

/// The isc_arg_gds codes of the vector, skipping numbers and strings (an
/// isc_arg_cstring takes a length word besides its pointer).
inline std::vector<ISC_STATUS> errorCodes(const ISC_STATUS* vector)
{
    std::vector<ISC_STATUS> codes;
    for (int i = 0; i + 1 < ISC_STATUS_LENGTH && vector[i] != isc_arg_end;
         i += vector[i] == isc_arg_cstring ? 3 : 2) {
        if (vector[i] == isc_arg_gds) {
            codes.push_back(vector[i + 1]);
        }
    }
    return codes;
}

/// True when `code` is among the vector's error codes.
inline bool reports(const ISC_STATUS* vector, ISC_STATUS code)
{
    const std::vector<ISC_STATUS> codes = errorCodes(vector);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace fbtest
