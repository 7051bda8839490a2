// A status vector's report as an exception.
#include "status/status_text.h"

#include <fbquery/database.h>
#include <fbquery/error.h>

namespace fbquery {

namespace {

std::string whatOf(const ISC_STATUS* vector)
{
    return vector[1] != 0 ? detail::messages(vector)
                          : "the call failed, and the status vector holds no error";
}

}  // namespace

Error::Error(const ISC_STATUS* statusVector)
    : std::runtime_error(whatOf(statusVector)), code_(statusVector[1]), sqlState_{}
{
    detail::sqlState(statusVector, sqlState_);
}

void check(bool failed, const Database& database)
{
    if (failed) {
        throw Error(database.statusVector);
    }
}

}  // namespace fbquery
