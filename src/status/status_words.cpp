// The library's own words in a status vector.
#include "status/status_words.h"

namespace fbquery::detail {

void reportCode(ISC_STATUS* vector, ISC_STATUS code)
{
    vector[0] = isc_arg_gds;
    vector[1] = code;
    vector[2] = isc_arg_end;
}

void reportText(ISC_STATUS* vector, const char* why) { report(vector, isc_random, why); }

// With a code other than isc_random this takes seven words, `code` in word 1 and isc_random in
// word 3; with isc_random it takes five.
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

bool holdsCode(const ISC_STATUS* vector, ISC_STATUS code)
{
    // The kind is compared too, so a number or string address that happens to equal `code` does
    // not match.
    return visitStatus(vector, [code](ISC_STATUS kind, ISC_STATUS value, int) {
        return kind == isc_arg_gds && value == code;
    });
}

}  // namespace fbquery::detail
