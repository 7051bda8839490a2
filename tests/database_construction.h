/**
 * @file database_construction.h
 * @brief What the construction of a Database promises, checked in each
 *        translation unit that includes this: the tests' C++17 and, through
 *        database_construction_cxx20.cpp, C++20.
 */
#pragma once

#include <fbquery/database.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

using namespace fbquery;

// Bound queries keep the address of the status vector: no copy, no move.
static_assert(!std::is_copy_constructible_v<Database>);
static_assert(!std::is_copy_assignable_v<Database>);
static_assert(!std::is_move_constructible_v<Database>);
static_assert(!std::is_move_assignable_v<Database>);
static_assert(std::is_default_constructible_v<Database>);
static_assert(std::is_nothrow_destructible_v<Database>);

namespace fbtest {

/**
 * @brief Constructs a Database with `construct(storage)` in storage filled
 *        with a pattern; true when its handle and status vector are all zero.
 *
 * Example: zeroFilledDatabase([](void* at) { return ::new (at) Database{}; })
 */
template <typename Construct>
bool zeroFilledDatabase(Construct construct)
{
    alignas(Database) unsigned char storage[sizeof(Database)];
    std::memset(storage, 0xA5, sizeof storage);
    Database* const database = construct(static_cast<void*>(storage));
    const bool zero
        = database->dbHandle == 0
          && std::all_of(std::begin(database->statusVector), std::end(database->statusVector),
                         [](ISC_STATUS word) { return word == 0; });
    database->~Database();
    return zero;
}

/// The checks of zeroFilledDatabase, `Database db{}` and `new Database()`,
/// compiled as C++20.
bool databaseZeroFilledInCxx20();

}  // namespace fbtest
