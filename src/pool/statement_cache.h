// The Queries an attachment of a pool keeps, by their text, least recently
// used last. Not installed.
#pragma once

#include <fbquery/query.h>

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace fbquery {
class Database;
}

namespace fbquery::detail {

class StatementCache {
public:
    /// The kept Query for `sql`, made and bound to `database` when there is
    /// none (`made` then true); it stays kept at least until endLease().
    /// @throws Error when the new Query's init() fails (nothing is kept).
    Query& find(const std::string& sql, Database& database, bool& made);

    /// The Queries find() gave since the last endLease().
    const std::vector<Query*>& used() const { return used_; }

    /// Forgets the lease's uses and drops the least recently used Queries
    /// beyond `bound`; returns how many it dropped.
    std::size_t endLease(std::size_t bound);

    /// Queries kept now.
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string sql;
        std::unique_ptr<Query> query;
    };
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> bySql_;
    std::vector<Query*> used_;
};

}  // namespace fbquery::detail
