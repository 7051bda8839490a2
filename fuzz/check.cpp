// The failure report of the fuzz target.
#include "check.h"

#include "session.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(const char* what, const char* detail)
{
    // Without a detail both the separator and the text become empty strings, because a null
    // pointer must not reach %s.
    std::fprintf(stderr, "invariant broken: %s%s%s\n", what, detail != nullptr ? ": " : "",
                 detail != nullptr ? detail : "");
    // A check can fail while no Session is active; then only the first line is printed.
    if (const Session* const session = Session::current()) {
        const Input& input = session->input();
        std::fprintf(stderr, "  placement %s, sqltype %d, sqlscale %d, sqllen %d, indicator %d\n",
                     session->placement(), input.sqltype, input.sqlscale, input.sqllen,
                     input.indicator);
    }
    std::abort();
}

}  // namespace fuzz
