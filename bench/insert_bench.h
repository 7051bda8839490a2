// The insert cases: insertRows() parameterised inserts in one transaction, by
// the raw client loop, the library and (when built in) SOCI, on the embedded
// engine and over TCP.
#pragma once

#include "fixture.h"

#include <string>
#include <vector>

namespace bench {

/// The benchmark names of one mode's insert cases, for the summary; `soci`
/// is empty when SOCI is not built in.
struct InsertCases {
    Mode mode;
    std::string raw;
    std::string library;       ///< the values in a vector kept across rows
    std::string libraryList;   ///< the values in a braced list per row
    std::string alternating;   ///< two inserts alternating on two Queries of one Transaction
    std::string libraryBatch;  ///< every row in one executeBatch
    std::string soci;
};

/// Registers insert/raw/MODE, insert/library/MODE, insert/library_list/MODE,
/// insert/alternating/MODE, insert/library_batch/MODE and insert/soci/MODE. Each
/// iteration recreates the table, then, timed, inserts the rows and commits;
/// after it the table's summary must be the same for every case of the mode.
std::vector<InsertCases> registerInsertCases();

}  // namespace bench
