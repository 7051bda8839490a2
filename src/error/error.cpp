// A status vector's report as an exception.
#include "status/status_text.h"

#include <fbquery/database.h>
#include <fbquery/error.h>
#include <fbquery/query.h>

namespace fbquery {

namespace {

std::string whatOf(const ISC_STATUS* vector)
{
    return vector[1] != 0 ? detail::messages(vector)
                          : "the call failed, and the status vector holds no error";
}

std::string whatOf(const ISC_STATUS* vector, const std::string& context)
{
    return vector[1] != 0 ? context + ": " + detail::messages(vector) : context;
}

}  // namespace

Error::Error(const ISC_STATUS* statusVector) : Error(StatusView(statusVector)) {}

Error::Error(StatusView status)
    : std::runtime_error(whatOf(status.words())), code_(status.code()), sqlState_{}
{
    detail::sqlState(status.words(), sqlState_);
}

Error::Error(StatusView status, const std::string& context)
    : std::runtime_error(whatOf(status.words(), context)), code_(status.code()), sqlState_{}
{
    detail::sqlState(status.words(), sqlState_);
}

void check(bool failed, const Database& database)
{
    if (failed) {
        throw Error(database.statusVector);
    }
}

void check(bool failed, StatusView status)
{
    if (failed) {
        throw Error(status);
    }
}

void check(bool failed, const Query& query)
{
    if (failed && query.statementText().empty()) {
        throw Error(query.status());
    }
    if (failed) {
        throw Error(query.status(), "while executing \"" + query.statementText() + '"');
    }
}

}  // namespace fbquery
