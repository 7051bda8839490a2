// Kept Queries by text: a list in order of use and an index into it.
#include "pool/statement_cache.h"

#include <fbquery/database.h>
#include <fbquery/error.h>

#include <algorithm>

namespace fbquery::detail {

// Keeps prepared Queries in a list ordered by use, with a map from text to list position. find()
// moves a hit to the front or makes a new Query there, and notes it once in the list of this
// lease's uses. Nothing is dropped during a lease, so the references given out stay valid until
// endLease() trims the tail.
Query& StatementCache::find(const std::string& sql, Database& database, bool& made)
{
    const auto found = bySql_.find(sql);
    if (found != bySql_.end()) {
        made = false;
        // Splicing relinks the node without copying, so the iterator kept in the index stays
        // valid.
        entries_.splice(entries_.begin(), entries_, found->second);
    } else {
        auto query = std::make_unique<Query>();
        if (query->init(database.statusVector, database)) {
            throw Error(database.statusVector);
        }
        made = true;
        entries_.push_front(Entry{sql, std::move(query)});
        bySql_.emplace(sql, entries_.begin());
    }
    Query* const query = entries_.front().query.get();
    if (std::find(used_.begin(), used_.end(), query) == used_.end()) {
        used_.push_back(query);
    }
    return *query;
}

std::size_t StatementCache::endLease(std::size_t bound)
{
    // Cleared first, since the loop may destroy Queries these pointers refer to.
    used_.clear();
    std::size_t dropped = 0;
    while (entries_.size() > bound) {
        // The index entry goes while the text that finds it still exists. With 5 kept and a bound
        // of 2, the last 3 go.
        bySql_.erase(entries_.back().sql);
        entries_.pop_back();
        ++dropped;
    }
    return dropped;
}

}  // namespace fbquery::detail
