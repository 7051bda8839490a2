// A range-for's step: one fetch, its failure thrown.
#include "query/query_internal.h"

#include <fbquery/error.h>

namespace fbquery {

Query* Rows::next(Query& query)
{
    // Past the end the client would refuse the fetch (request synchronization
    // error): a loop over rows already read runs zero times.
    if (query.lastFetch_ == Query::FetchOutcome::End) {
        return nullptr;
    }
    if (query.fetch()) {
        return &query;
    }
    if (query.fetchFailed() && query.statementText().empty()) {
        throw Error(query.status());
    }
    if (query.fetchFailed()) {
        throw Error(query.status(), "while fetching the rows of \"" + query.statementText() + '"');
    }
    return nullptr;
}

}  // namespace fbquery
