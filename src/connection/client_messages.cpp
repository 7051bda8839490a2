#include "connection/client_messages.h"

namespace fbquery {

std::string clientMessages(const ISC_STATUS* status)
{
    std::string text;
    if (status[1] == 0) {
        return text;
    }
    // fb_interpret advances the pointer it is given: a copy of it, so that the
    // vector itself stays as it is.
    const ISC_STATUS* cursor = status;
    char message[1024];
    while (fb_interpret(message, sizeof message, &cursor) > 0) {
        if (!text.empty()) {
            text += '\n';
        }
        text += message;
    }
    return text;
}

}  // namespace fbquery
