// The failing line of a block, read out of the server's stack trace.
#include "batch/block_line.h"

#include "status/status_words.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fbquery::detail {
namespace {

/// L of the last "At block line: L" in the text; -1 without one.
long lastBlockLine(std::string_view text)
{
    static constexpr std::string_view marker = "At block line: ";
    const std::size_t at = text.rfind(marker);
    if (at == std::string_view::npos) {
        return -1;
    }
    long line = 0;
    std::size_t i = at + marker.size();
    if (i >= text.size() || text[i] < '0' || text[i] > '9') {
        return -1;
    }
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && line < 100000000; ++i) {
        line = line * 10 + (text[i] - '0');
    }
    return line;
}

}  // namespace

long blockLine(const ISC_STATUS* vector)
{
    long line = -1;
    bool traceFollows = false;
    visitStatus(vector, [&](ISC_STATUS kind, ISC_STATUS value, int at) {
        long found = -1;
        if (kind == isc_arg_cstring && traceFollows) {
            const auto* text = reinterpret_cast<const char*>(vector[at + 2]);
            found = lastBlockLine(std::string_view(text, static_cast<std::size_t>(value)));
        } else if ((kind == isc_arg_string || kind == isc_arg_interpreted) && traceFollows) {
            found = lastBlockLine(reinterpret_cast<const char*>(value));
        }
        line = found >= 0 ? found : line;
        traceFollows = kind == isc_arg_gds && value == isc_stack_trace;
        return false;
    });
    return line;
}

}  // namespace fbquery::detail
