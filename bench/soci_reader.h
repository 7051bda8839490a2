// SOCI's Firebird backend reading a benchmark table as text, written the way a
// SOCI user gets its fastest path: one prepared statement, a static into() of
// each column's own C++ type with an indicator, every value written as text
// into a string reused from row to row.
#pragma once

#include "fixture.h"
#include "typed_row.h"

#include <soci/soci.h>

#include <array>
#include <ctime>
#include <memory>
#include <string>

namespace bench {

/// SOCI's connection string for a login: service, user and (when set) the
/// password, each in double quotes. False when a value holds a double quote,
/// which SOCI cannot take (its parse error would quote the whole string,
/// password included).
bool sociConnectString(const FixtureLogin& login, std::string& text);

/// What a column's text stands for, so that it can be compared with another
/// client's text of the same value.
enum class SociValue { Text, Integer, Scaled, Double, Float, Date, Time, Timestamp };

class SociReader {
public:
    /// Columns of the blob table; the plain table has all but the last.
    static constexpr int maxColumns = 18;

    /// Prepares the table's select * with its bindings; SOCI throws on failure.
    SociReader(soci::session& session, Table table);

    /// Executes the statement (again); false with a reason when SOCI threw.
    bool execute(std::string& error);
    /// What fetch() does with a row besides fetching it.
    enum class Rows {
        Text,   ///< writes each column's text
        Values  ///< nothing: addValues() reads the bound variables
    };
    /// Fetches the next row; false at the end or on an error (then error()
    /// says why).
    bool fetch(Rows rows = Rows::Text);
    /// Adds up the fetched row's values as the library's typed reader does
    /// (bench/typed_row.h): text lengths, integers and the fields of dates and
    /// times, floating values; the scaled ones as the doubles SOCI gives.
    void addValues(TypedSums& sums) const;

    int columns() const { return columns_; }
    /// Column i of the fetched row as text; empty for NULL.
    const std::string& text(int i) const { return texts_[static_cast<std::size_t>(i)]; }
    /// What column i's text stands for, in the fixture's column order.
    static SociValue valueOf(int i);
    const std::string& error() const { return error_; }

private:
    // One variable per column, of the type SOCI gives that kind.
    struct Values {
        std::string varchar40, char10;
        short smallint = 0;
        int integer = 0;
        // NUMERIC and DECIMAL: SOCI divides the stored integer by the power of ten.
        double num9_2 = 0, num18_4 = 0, num4_1 = 0, double1 = 0, num15_2 = 0, dec9_3 = 0;
        std::string varchar20;
        std::tm date{}, time{}, timestamp{};
        long long bigint = 0;
        double floatValue = 0;  // SOCI has no float: FLOAT arrives widened
        double double2 = 0;
        soci::long_string blob;  // a text blob does not go into std::string
    };

    void writeRow();

    int columns_;
    Values values_;
    std::array<soci::indicator, maxColumns> indicators_{};
    std::array<std::string, maxColumns> texts_;
    std::unique_ptr<soci::statement> statement_;
    std::string error_;
};

}  // namespace bench
