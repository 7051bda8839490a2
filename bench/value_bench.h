// Per-value cases: asString on one numeric column against std::to_chars plus
// one string construction, with the same digits and, for two floating kinds,
// in to_chars's shortest form.
#pragma once

#include <string>
#include <vector>

namespace bench {

/// The benchmarks measuring one column, for the ratio lines.
struct ValueCase {
    std::string column;
    std::string toChars;   ///< benchmark name of the hand-written conversion
    std::string asString;  ///< benchmark name of Query::asString
    /// Benchmark name of std::to_chars's shortest form plus one string, for the
    /// floating kinds it is compared with; empty for the others.
    std::string shortest;
};

/// Registers value_to_chars/COLUMN and value_asString/COLUMN for every numeric
/// kind of the fixture, and value_shortest/COLUMN for DOUBLE PRECISION and
/// NUMERIC(15,2), and returns them grouped by column.
std::vector<ValueCase> registerValueCases();

}  // namespace bench
