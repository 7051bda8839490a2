// The status vector as the client library words it: messages and SQLSTATE.
#include "status/status_text.h"

#include <cstring>

namespace fbquery::detail {

std::string messages(const ISC_STATUS* vector)
{
    std::string text;
    if (vector[1] == 0) {
        return text;
    }
    // fb_interpret advances the pointer it is given: a copy of it, so that the
    // vector itself stays as it is.
    const ISC_STATUS* cursor = vector;
    char message[1024];
    while (fb_interpret(message, sizeof message, &cursor) > 0) {
        if (!text.empty()) {
            text += '\n';
        }
        text += message;
    }
    return text;
}

void sqlState(const ISC_STATUS* vector, char (&state)[6])
{
    static_assert(sizeof state == FB_SQLSTATE_SIZE, "five characters and a terminator");
    if (vector[1] == 0) {
        std::memcpy(state, "00000", sizeof state);
        return;
    }
    FB_SQLSTATE_STRING given{};
    fb_sqlstate(given, vector);
    const std::size_t length = strnlen(given, FB_SQLSTATE_LENGTH);
    std::memcpy(state, given, length);
    state[length] = '\0';
}

}  // namespace fbquery::detail
