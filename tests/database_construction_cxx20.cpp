// The construction forms of database_construction.h compiled as C++20, where a
// class with user-declared constructors is no longer an aggregate.
#include "database_construction.h"

#include <memory>

using namespace fbquery;

static_assert(__cplusplus >= 202002L, "compile this file as C++20");

namespace fbtest {

bool databaseZeroFilledInCxx20()
{
    Database automatic{};
    const std::unique_ptr<Database> heap(new Database());
    return automatic.dbHandle == 0 && heap->dbHandle == 0 && heap->statusVector[1] == 0
           && zeroFilledDatabase([](void* at) { return ::new (at) Database{}; })
           && zeroFilledDatabase([](void* at) { return ::new (at) Database(); });
}

}  // namespace fbtest
