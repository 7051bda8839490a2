// The status vector as the client library words it: messages and SQLSTATE.
#include "connection/client_messages.h"

#include <fbquery/database.h>

#include <cstring>

namespace fbquery {

std::string Database::errorText() const { return clientMessages(statusVector); }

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
