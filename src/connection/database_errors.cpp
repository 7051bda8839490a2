// The status vector as the client library words it: messages and SQLSTATE.
#include <fbquery/database.h>

#include <cstring>

namespace fbquery {

std::string Database::errorText() const
{
    std::string text;
    if (statusVector[1] == 0) {
        return text;
    }
    // fb_interpret advances the pointer it is given: a copy of it, so that the
    // vector itself stays as it is.
    const ISC_STATUS* cursor = statusVector;
    char message[1024];
    while (fb_interpret(message, sizeof message, &cursor) > 0) {
        if (!text.empty()) {
            text += '\n';
        }
        text += message;
    }
    return text;
}

std::string Database::sqlState() const
{
    if (statusVector[1] == 0) {
        return "00000";
    }
    FB_SQLSTATE_STRING state{};
    fb_sqlstate(state, statusVector);
    return std::string(state, strnlen(state, FB_SQLSTATE_LENGTH));
}

}  // namespace fbquery
