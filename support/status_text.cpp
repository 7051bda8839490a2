// Status vector text through fb_interpret.
#include "status_text.h"

namespace support {

// Collects the client's messages one at a time, since each fb_interpret call moves the cursor past
// the message it wrote and returns 0 at the end.
std::string statusText(const ISC_STATUS* status)
{
    std::string text;
    if (status == nullptr || status[1] == 0) {
        return text;
    }
    // The walk moves this copy, leaving status in place for the fallback below.
    const ISC_STATUS* cursor = status;
    char message[1024];
    while (fb_interpret(message, sizeof message, &cursor) > 0) {
        if (!text.empty()) {
            text += "; ";
        }
        text += message;
    }
    return text.empty() ? "error " + std::to_string(status[1]) : text;
}

}  // namespace support
