// The Database's status vector as the client library words it.
#include "status/status_text.h"

#include <fbquery/database.h>

namespace fbquery {

std::string Database::errorText() const { return detail::messages(statusVector); }

std::string Database::sqlState() const
{
    char state[FB_SQLSTATE_SIZE];
    detail::sqlState(statusVector, state);
    return state;
}

}  // namespace fbquery
