// Per-value cases: asString on one numeric column against std::to_chars plus
// one string construction.
#pragma once

#include <string>
#include <vector>

namespace bench {

/// The two benchmarks measuring one column, for the ratio line.
struct ValueCase {
    std::string column;
    std::string toChars;   ///< benchmark name of the hand-written conversion
    std::string asString;  ///< benchmark name of Query::asString
};

/// Registers value_to_chars/COLUMN and value_asString/COLUMN for every numeric
/// kind of the fixture and returns them paired.
std::vector<ValueCase> registerValueCases();

}  // namespace bench
