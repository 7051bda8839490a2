// The library's own refusals around shared transactions.
#include "transactions/transaction_report.h"

namespace fbquery {
namespace detail {

void report(ISC_STATUS* vector, ISC_STATUS code, const char* why)
{
    int word = 0;
    if (code != isc_random) {
        vector[word++] = isc_arg_gds;
        vector[word++] = code;
    }
    vector[word++] = isc_arg_gds;
    vector[word++] = isc_random;
    vector[word++] = isc_arg_string;
    vector[word++] = reinterpret_cast<ISC_STATUS>(why);
    vector[word] = isc_arg_end;
}

}  // namespace detail
}  // namespace fbquery
