// A range-for's step: one fetch, its failure thrown.
#include "query/query_internal.h"

#include <fbquery/error.h>

namespace fbquery {

Query* Rows::next(Query& query)
{
    if (query.fetch()) {
        return &query;
    }
    // Status word 1 is 0 at the end of the rows, the error code otherwise.
    const ISC_STATUS* const vector = query.statusWords();
    if (vector[1] != 0) {
        throw Error(vector);
    }
    return nullptr;
}

}  // namespace fbquery
