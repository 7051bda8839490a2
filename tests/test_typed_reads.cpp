// Query::get<T> over real values of every kind a Firebird 3 select returns:
// each kind into each T (the value, or the refusal and its message), NULL of
// every kind, the edges of each range, columns by name, their scale and
// nullability, and what get<T> leaves alone.
#include "database_fixtures.h"
#include "row_names.h"
#include "shared_query.h"

#include <fbquery/query.h>
#include <fbquery/values.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

/// The types get<T> reads, in the order of the expectation strings below.
enum class Target {
    Bool,
    Int16,
    Int32,
    Int64,
    Float,
    Double,
    String,
    Date,
    Time,
    Timestamp,
    Decimal
};

// Position i here stands for outcome i of a KindRow, so a type added to Target needs a place in
// this list and an outcome at the same place in each row of kindRows(). The size check in the
// first test catches a missing outcome; swapped ones show only as failed reads.
constexpr Target allTargets[] = {Target::Bool,  Target::Int16,     Target::Int32,  Target::Int64,
                                 Target::Float, Target::Double,    Target::String, Target::Date,
                                 Target::Time,  Target::Timestamp, Target::Decimal};

// The spelling of T that a refusal must contain: expectOutcome searches the exception's message
// for it. A new Target needs its own case, because the empty name after the switch would be found
// in any message and the check on the name would then prove nothing.
const char* targetName(Target target)
{
    switch (target) {
    case Target::Bool: return "bool";
    case Target::Int16: return "std::int16_t";
    case Target::Int32: return "std::int32_t";
    case Target::Int64: return "std::int64_t";
    case Target::Float: return "float";
    case Target::Double: return "double";
    case Target::String: return "std::string";
    case Target::Date: return "fbquery::Date";
    case Target::Time: return "fbquery::Time";
    case Target::Timestamp: return "fbquery::Timestamp";
    case Target::Decimal: return "fbquery::Decimal";
    }
    return "";
}

// Without a precision, std::to_chars writes the fewest digits that read back to the same value of
// the same type, and picks fixed or scientific notation by length, fixed on a tie. So 100000 comes
// out as 1e+05, five characters against six, and the expectations below are spelled that way. The
// type matters: the float 0.1 gives 0.1, but widened to double it gives 0.10000000149011612.
template <typename Number>
std::string shortest(Number value)
{
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no look. to_chars writes no terminating zero, hence the string is built
    // from the start and end pointers.
    char buffer[64];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Calls get<T> once and hands a present value to show. A NULL stays std::nullopt, so it cannot be
// mistaken for an empty string, and an exception from get<T> passes through to the caller, which
// is where refusals are judged.
template <typename T, typename Show>
std::optional<std::string> shown(Query& query, int index, Show show)
{
    const std::optional<T> value = query.get<T>(index);
    // The explicit optional gives both branches of the conditional a common type; a bare string or
    // const char* beside std::nullopt would not compile. It also lets show return a literal, as
    // the bool case does.
    return value ? std::optional<std::string>(show(*value)) : std::nullopt;
}

/// get<T> of the column as text that shows every bit of the value: integers
/// and booleans as they are, floating values in their shortest form (a float
/// as a float), the value types as toText() writes them (a Decimal's scale
/// included); std::nullopt for NULL.
std::optional<std::string> readAs(Query& query, int index, Target target)
{
    // Overload resolution on the argument picks the toText for Date, Time, Timestamp or Decimal,
    // so one generic lambda serves all four.
    const auto asText = [](const auto& value) { return toText(value); };
    // An std::int16_t promotes to int here, so the same lambda writes all three integer widths as
    // numbers.
    const auto asNumber = [](auto value) { return std::to_string(value); };
    switch (target) {
    case Target::Bool:
        return shown<bool>(query, index, [](bool value) { return value ? "true" : "false"; });
    case Target::Int16: return shown<std::int16_t>(query, index, asNumber);
    case Target::Int32: return shown<std::int32_t>(query, index, asNumber);
    case Target::Int64: return shown<std::int64_t>(query, index, asNumber);
    case Target::Float: return shown<float>(query, index, shortest<float>);
    case Target::Double: return shown<double>(query, index, shortest<double>);
    case Target::String:
        return shown<std::string>(query, index, [](const std::string& value) { return value; });
    case Target::Date: return shown<Date>(query, index, asText);
    case Target::Time: return shown<Time>(query, index, asText);
    case Target::Timestamp: return shown<Timestamp>(query, index, asText);
    case Target::Decimal: return shown<Decimal>(query, index, asText);
    }
    return std::nullopt;
}

/// What one get<T> must do: give `text` (as readAs shows it), or throw.
struct Outcome {
    // Value means the read succeeds and gives the text. Range means std::range_error: the kind
    // converts to T, but this value does not fit it. Invalid means std::invalid_argument: the kind
    // does not convert to T at all, whatever the value. The NULL test relies on that difference.
    enum class Kind { Value, Range, Invalid } kind;
    std::string text;
};

Outcome value(std::string text) { return {Outcome::Kind::Value, std::move(text)}; }
// The text is empty because it is not compared for a refusal; expectOutcome checks the exception
// type and the names in its message instead.
const Outcome range{Outcome::Kind::Range, ""};
const Outcome invalid{Outcome::Kind::Invalid, ""};

/// Checks one read of column `index` (labelled `label`, of kind `kind` as the
/// messages write it) as T.
void expectOutcome(Query& query, int index, const std::string& label, const std::string& kind,
                   Target target, const Outcome& outcome, const std::string& where)
{
    // The column as a refusal must write it, index first and label in brackets: index 0 with the
    // label V gives "column 0 (V)".
    const std::string column = "column " + std::to_string(index) + " (" + label + ")";
    // Run for either type of refusal, with three separate EXPECTs so that one message lacking
    // several names reports them all. The kind is matched with its scale where it has one, as in
    // "NUMERIC of scale 2".
    const auto namesBoth = [&](const std::string& message) {
        EXPECT_NE(message.find(column), std::string::npos) << where << ": " << message;
        EXPECT_NE(message.find(kind), std::string::npos) << where << ": " << message;
        EXPECT_NE(message.find(targetName(target)), std::string::npos) << where << ": " << message;
    };
    // The read is made once and its result or exception is judged here. The two handlers cannot
    // take each other's exceptions, since std::range_error is a runtime_error and
    // std::invalid_argument a logic_error. An exception of another type is left to leave the
    // function, and GoogleTest reports it as a failure of the test.
    try {
        const std::optional<std::string> read = readAs(query, index, target);
        if (outcome.kind != Outcome::Kind::Value) {
            ADD_FAILURE() << where << ": read " << read.value_or("NULL") << " where "
                          << (outcome.kind == Outcome::Kind::Range ? "std::range_error"
                                                                   : "std::invalid_argument")
                          << " was due";
        } else {
            // Compares an optional with a string, so a NULL read fails even where the expected
            // text is empty.
            EXPECT_EQ(read, outcome.text) << where;
        }
    } catch (const std::range_error& e) {
        // A refusal that came where a value was due, or of the wrong type, fails on this line; the
        // message is checked in either case, so one run shows both problems.
        EXPECT_EQ(outcome.kind, Outcome::Kind::Range) << where << ": " << e.what();
        namesBoth(e.what());
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(outcome.kind, Outcome::Kind::Invalid) << where << ": " << e.what();
        namesBoth(e.what());
    }
}

// ---------------------------------------------------------------------------
// Each kind into each T

struct KindRow {
    const char* name;
    // Used to cast a NULL to the kind, so it must declare the same type, with the same scale, as
    // the cast in expression. Otherwise the NULL test would check another kind than the one the
    // row names.
    std::string type;        ///< the kind as SQL declares it
    std::string expression;  ///< a select list item of the kind
    std::string kind;        ///< the kind as a refusal names it
    /// One outcome per Target, in allTargets' order.
    std::vector<Outcome> outcomes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindRow. It makes a failing parameter print as its short name and not as a dump of the whole
// structure.
void PrintTo(const KindRow& row, std::ostream* out) { *out << row.name; }

// The reads follow one pattern: integers and Float take only values they hold exactly, while a
// NUMERIC goes into Double as the nearest one. So 12.34 is refused by Float but read as 12.34 by
// Double. A BIGINT is held to exactness in both: 9007199254740993 is 2^53 + 1, which no double
// holds, and is refused, whereas 4611686018427387904 is 2^62, a power of two that even a float
// holds.
std::vector<KindRow> kindRows()
{
    // For a kind that has no conversion to T, such as text into a number: '12' is not parsed,
    // although its characters are digits.
    const Outcome I = invalid;
    // For a value that T cannot hold. A double 0.1 is refused by Decimal, because the binary
    // fraction behind it has 55 decimal places, while 0.25 and -2.5 go through. A timestamp at
    // 13:05:09.5 is refused by Date, which would lose the time of day, while one at midnight is
    // read.
    const Outcome R = range;
    // The text includes what the kind itself adds: char(4) pads 'ab' to "ab  ", and numeric(9,2)
    // keeps both places of 12.00 as a string and as a Decimal, though the integers read plain 12.
    const auto v = value;
    // bool, int16, int32, int64, float, double, string, Date, Time, Timestamp, Decimal
    return {
        {"Char",
         "char(4)",
         "cast('ab' as char(4))",
         "CHAR",
         {I, I, I, I, I, I, v("ab  "), I, I, I, I}},
        {"VarcharOfDigits",
         "varchar(10)",
         "cast('12' as varchar(10))",
         "VARCHAR",
         {I, I, I, I, I, I, v("12"), I, I, I, I}},
        {"Smallint",
         "smallint",
         "cast(-5 as smallint)",
         "SMALLINT",
         {I, v("-5"), v("-5"), v("-5"), v("-5"), v("-5"), v("-5"), I, I, I, v("-5")}},
        {"IntegerPastSmallint",
         "integer",
         "cast(100000 as integer)",
         "INTEGER",
         {I, R, v("100000"), v("100000"), v("1e+05"), v("1e+05"), v("100000"), I, I, I,
          v("100000")}},
        {"BigintPastTheDoubles",
         "bigint",
         "cast(9007199254740993 as bigint)",
         "BIGINT",
         {I, R, R, v("9007199254740993"), R, R, v("9007199254740993"), I, I, I,
          v("9007199254740993")}},
        {"BigintAFloatHolds",
         "bigint",
         "cast(4611686018427387904 as bigint)",
         "BIGINT",
         {I, R, R, v("4611686018427387904"), v("4.611686e+18"), v("4611686018427387904"),
          v("4611686018427387904"), I, I, I, v("4611686018427387904")}},
        {"NumericWhole",
         "numeric(9,2)",
         "cast(12.00 as numeric(9,2))",
         "NUMERIC of scale 2",
         {I, v("12"), v("12"), v("12"), v("12"), v("12"), v("12.00"), I, I, I, v("12.00")}},
        {"NumericWithAFraction",
         "numeric(9,2)",
         "cast(12.34 as numeric(9,2))",
         "NUMERIC of scale 2",
         {I, R, R, R, R, v("12.34"), v("12.34"), I, I, I, v("12.34")}},
        {"NumericOfAFloat",
         "numeric(4,1)",
         "cast(-0.5 as numeric(4,1))",
         "NUMERIC of scale 1",
         {I, R, R, R, v("-0.5"), v("-0.5"), v("-0.5"), I, I, I, v("-0.5")}},
        {"Numeric18_4",
         "numeric(18,4)",
         "cast(123456789012.3456 as numeric(18,4))",
         "NUMERIC of scale 4",
         {I, R, R, R, R, v("123456789012.3456"), v("123456789012.3456"), I, I, I,
          v("123456789012.3456")}},
        {"Decimal9_3",
         "decimal(9,3)",
         "cast(-1.5 as decimal(9,3))",
         "DECIMAL of scale 3",
         {I, R, R, R, v("-1.5"), v("-1.5"), v("-1.500"), I, I, I, v("-1.500")}},
        {"FloatWhole",
         "float",
         "cast(3 as float)",
         "FLOAT",
         {I, v("3"), v("3"), v("3"), v("3"), v("3"), v("3"), I, I, I, v("3")}},
        {"FloatWithAFraction",
         "float",
         "cast(0.1 as float)",
         "FLOAT",
         {I, R, R, R, v("0.1"), v("0.10000000149011612"), v("0.1"), I, I, I, R}},
        {"FloatOfFewPlaces",
         "float",
         "cast(0.25 as float)",
         "FLOAT",
         {I, R, R, R, v("0.25"), v("0.25"), v("0.25"), I, I, I, v("0.25")}},
        {"DoubleWithAFraction",
         "double precision",
         "cast(0.1 as double precision)",
         "DOUBLE PRECISION",
         {I, R, R, R, R, v("0.1"), v("0.1"), I, I, I, R}},
        {"DoublePastTheIntegers",
         "double precision",
         "cast(1e20 as double precision)",
         "DOUBLE PRECISION",
         {I, R, R, R, R, v("1e+20"), v("1e+20"), I, I, I, R}},
        {"DoubleOfFewPlaces",
         "double precision",
         "cast(-2.5 as double precision)",
         "DOUBLE PRECISION",
         {I, R, R, R, v("-2.5"), v("-2.5"), v("-2.5"), I, I, I, v("-2.5")}},
        {"DoubleWhole",
         "double precision",
         "cast(-7 as double precision)",
         "DOUBLE PRECISION",
         {I, v("-7"), v("-7"), v("-7"), v("-7"), v("-7"), v("-7"), I, I, I, v("-7")}},
        {"Date",
         "date",
         "date '2024-02-29'",
         "DATE",
         {I, I, I, I, I, I, v("2024-02-29"), v("2024-02-29"), I, v("2024-02-29 00:00:00.0000"), I}},
        {"Time",
         "time",
         "time '14:05:09.1234'",
         "TIME",
         {I, I, I, I, I, I, v("14:05:09.1234"), I, v("14:05:09.1234"), I, I}},
        {"TimestampAtMidnight",
         "timestamp",
         "timestamp '2024-02-29 00:00:00'",
         "TIMESTAMP",
         {I, I, I, I, I, I, v("2024-02-29 00:00:00.0000"), v("2024-02-29"), I,
          v("2024-02-29 00:00:00.0000"), I}},
        {"Timestamp",
         "timestamp",
         "timestamp '2024-02-29 13:05:09.5'",
         "TIMESTAMP",
         {I, I, I, I, I, I, v("2024-02-29 13:05:09.5000"), R, I, v("2024-02-29 13:05:09.5000"), I}},
        {"Boolean",
         "boolean",
         "true",
         "BOOLEAN",
         {v("true"), I, I, I, I, I, v("true"), I, I, I, I}},
        {"BooleanFalse",
         "boolean",
         "false",
         "BOOLEAN",
         {v("false"), I, I, I, I, I, v("false"), I, I, I, I}},
        {"TextBlob",
         "blob sub_type text",
         "cast('blob text' as blob sub_type text)",
         "BLOB",
         {I, I, I, I, I, I, v("blob text"), I, I, I, I}},
        {"BinaryBlobWithZeroBytes",
         "blob sub_type binary",
         "cast(x'0041FF00' as blob sub_type binary)",
         "BLOB",
         {I, I, I, I, I, I, v(std::string("\0A\xff\0", 4)), I, I, I, I}},
    };
}

// The shared fixture supplies selectRow() and query(), and WithParamInterface adds only
// GetParam(). TestWithParam would not do here, since it brings in ::testing::Test a second time.
class KindIntoEachType : public fbtest::SharedQueryTest,
                         public ::testing::WithParamInterface<KindRow> {};

// One row is selected and its single column is then read as each type in turn. A refusal must
// therefore leave the column readable: for a SMALLINT the refused bool comes first and the integer
// reads after it still have to give -5.
TEST_P(KindIntoEachType, GivesTheValueExactlyOrRefusesIt)
{
    const KindRow& row = GetParam();
    // An ASSERT and not an EXPECT, because the loop runs to the size of outcomes and indexes
    // allTargets with the same i; a longer row would read past the end of the array.
    ASSERT_EQ(row.outcomes.size(), std::size(allTargets));
    // rdb$database is Firebird's system table of one row, so the select gives exactly one value.
    // The alias V is the label that expectOutcome looks for in a refusal.
    selectRow("select " + row.expression + " as V from rdb$database");
    for (std::size_t i = 0; i < row.outcomes.size(); ++i) {
        expectOutcome(query(), 0, "V", row.kind, allTargets[i], row.outcomes[i],
                      std::string(row.name) + " into " + targetName(allTargets[i]));
    }
}

// Reuses the outcomes written for real values. Invalid stays a refusal, while Value and Range both
// turn into std::nullopt, because a NULL has no value that could fail to fit: a double 0.1 into
// Decimal is a range error, a NULL double into Decimal is not.
TEST_P(KindIntoEachType, NullIsNulloptIntoEveryTypeTheKindConvertsTo)
{
    const KindRow& row = GetParam();
    selectRow("select cast(null as " + row.type + ") as V from rdb$database");
    for (std::size_t i = 0; i < row.outcomes.size(); ++i) {
        const std::string where = std::string(row.name) + " NULL into " + targetName(allTargets[i]);
        // A kind that does not convert is refused on a NULL too; the rest give nullopt.
        const Outcome nullOutcome = row.outcomes[i].kind == Outcome::Kind::Invalid
                                        ? invalid
                                        : Outcome{Outcome::Kind::Value, ""};
        // The two cases part here because an Outcome cannot stand for NULL: expectOutcome compares
        // with a text, which std::nullopt does not equal. The empty text of the Value outcome
        // above only marks the case and is not compared.
        if (nullOutcome.kind == Outcome::Kind::Invalid) {
            expectOutcome(query(), 0, "V", row.kind, allTargets[i], nullOutcome, where);
        } else {
            EXPECT_EQ(readAs(query(), 0, allTargets[i]), std::nullopt) << where;
        }
    }
}

// Each row becomes one test under each of the two TEST_P bodies above, so a new row in kindRows()
// is checked both with its value and as NULL.
INSTANTIATE_TEST_SUITE_P(Kinds, KindIntoEachType, ::testing::ValuesIn(kindRows()),
                         fbtest::RowName{});

// ---------------------------------------------------------------------------
// Edges

struct EdgeRow {
    const char* name;
    std::string expression;
    std::string kind;
    // The single type this expression is read into; a value at the edge of one type says little
    // about the others, so there is no list of outcomes as in KindRow.
    Target target;
    Outcome outcome;
};

void PrintTo(const EdgeRow& row, std::ostream* out) { *out << row.name; }

// Most limits come in pairs, the last value that fits and the first that does not, such as 32767
// and 32768 for std::int16_t. The lowest BIGINT is written as a subtraction because
// 9223372036854775808 alone does not fit the type. Into Double that lowest value is -2^63 and
// exact, but the highest, 2^63 - 1, needs 63 significant bits where a double has 53, and is
// refused.
std::vector<EdgeRow> edgeRows()
{
    // In the NUMERIC rows 922337203685477.5807 is 9223372036854775807 units of scale 4. Doubles of
    // that size are 0.125 apart, so the nearest is 922337203685477.625, whose shortest text ends
    // in .6. The double 9.223372036854775808e18 is 2^63, one past the highest std::int64_t;
    // converting that highest integer to double rounds to the same number, so a plain "greater
    // than" check would let it through.
    return {
        {"Int16Lowest", "cast(-32768 as smallint)", "SMALLINT", Target::Int16, value("-32768")},
        {"Int16Highest", "cast(32767 as smallint)", "SMALLINT", Target::Int16, value("32767")},
        {"Int16PastLowest", "cast(-32769 as integer)", "INTEGER", Target::Int16, range},
        {"Int16PastHighest", "cast(32768 as integer)", "INTEGER", Target::Int16, range},
        {"Int32Lowest", "cast(-2147483648 as integer)", "INTEGER", Target::Int32,
         value("-2147483648")},
        {"Int32Highest", "cast(2147483647 as integer)", "INTEGER", Target::Int32,
         value("2147483647")},
        {"Int32PastLowest", "cast(-2147483649 as bigint)", "BIGINT", Target::Int32, range},
        {"Int32PastHighest", "cast(2147483648 as bigint)", "BIGINT", Target::Int32, range},
        {"Int64Lowest", "cast(-9223372036854775807 - 1 as bigint)", "BIGINT", Target::Int64,
         value("-9223372036854775808")},
        {"Int64Highest", "cast(9223372036854775807 as bigint)", "BIGINT", Target::Int64,
         value("9223372036854775807")},
        {"Int64LowestIntoDouble", "cast(-9223372036854775807 - 1 as bigint)", "BIGINT",
         Target::Double, value("-9223372036854775808")},
        {"Int64HighestIntoDouble", "cast(9223372036854775807 as bigint)", "BIGINT", Target::Double,
         range},
        {"Numeric18_4Highest", "cast(922337203685477.5807 as numeric(18,4))", "NUMERIC of scale 4",
         Target::Decimal, value("922337203685477.5807")},
        {"Numeric18_4Lowest", "cast(-922337203685477.5808 as numeric(18,4))", "NUMERIC of scale 4",
         Target::Decimal, value("-922337203685477.5808")},
        {"Numeric18_4HighestAsText", "cast(922337203685477.5807 as numeric(18,4))",
         "NUMERIC of scale 4", Target::String, value("922337203685477.5807")},
        // Past 2^53 units: the nearest double all the same.
        {"Numeric18_4HighestIntoDouble", "cast(922337203685477.5807 as numeric(18,4))",
         "NUMERIC of scale 4", Target::Double, value("922337203685477.6")},
        {"Numeric18_4LowestIntoDouble", "cast(-922337203685477.5808 as numeric(18,4))",
         "NUMERIC of scale 4", Target::Double, value("-922337203685477.6")},
        {"Numeric18_4HighestIntoInt64", "cast(922337203685477.5807 as numeric(18,4))",
         "NUMERIC of scale 4", Target::Int64, range},
        {"Numeric18_4WholeIntoInt64", "cast(922337203685477.0000 as numeric(18,4))",
         "NUMERIC of scale 4", Target::Int64, value("922337203685477")},
        {"Numeric18_4WholeIntoInt32", "cast(922337203685477.0000 as numeric(18,4))",
         "NUMERIC of scale 4", Target::Int32, range},
        {"Numeric18_4SmallestFraction", "cast(-0.0001 as numeric(18,4))", "NUMERIC of scale 4",
         Target::Double, value("-1e-04")},
        {"FirstDate", "date '0001-01-01'", "DATE", Target::Date, value("0001-01-01")},
        {"LastDate", "date '9999-12-31'", "DATE", Target::Date, value("9999-12-31")},
        {"FirstDateAsTimestamp", "date '0001-01-01'", "DATE", Target::Timestamp,
         value("0001-01-01 00:00:00.0000")},
        {"LastTimestamp", "timestamp '9999-12-31 23:59:59.9999'", "TIMESTAMP", Target::Timestamp,
         value("9999-12-31 23:59:59.9999")},
        {"LastTimestampIntoDate", "timestamp '9999-12-31 23:59:59.9999'", "TIMESTAMP", Target::Date,
         range},
        {"FirstTimestamp", "timestamp '0001-01-01 00:00:00'", "TIMESTAMP", Target::Date,
         value("0001-01-01")},
        {"LeapDay2000", "dateadd(1 day to date '2000-02-28')", "DATE", Target::Date,
         value("2000-02-29")},
        {"NoLeapDay1900", "dateadd(1 day to date '1900-02-28')", "DATE", Target::Date,
         value("1900-03-01")},
        {"LeapDay2024AsTimestamp", "dateadd(1 day to timestamp '2024-02-28 23:59:59.9999')",
         "TIMESTAMP", Target::Timestamp, value("2024-02-29 23:59:59.9999")},
        {"LastTime", "time '23:59:59.9999'", "TIME", Target::Time, value("23:59:59.9999")},
        {"Midnight", "time '00:00:00'", "TIME", Target::Time, value("00:00:00.0000")},
        {"DoubleOfTwoTo53", "cast(9007199254740992 as double precision)", "DOUBLE PRECISION",
         Target::Int64, value("9007199254740992")},
        {"DoublePastInt64", "cast(9.223372036854775808e18 as double precision)", "DOUBLE PRECISION",
         Target::Int64, range},
        {"DoubleMinusZero", "-cast(0 as double precision)", "DOUBLE PRECISION", Target::Int64,
         value("0")},
        // 2^-18 has 18 places, 2^-19 has 19.
        {"DoubleOfEighteenPlaces", "cast(3.814697265625e-6 as double precision)",
         "DOUBLE PRECISION", Target::Decimal, value("0.000003814697265625")},
        {"DoubleOfNineteenPlaces", "cast(1.9073486328125e-6 as double precision)",
         "DOUBLE PRECISION", Target::Decimal, range},
        {"FloatHighest", "cast(3.4e38 as float)", "FLOAT", Target::Float, value("3.4e+38")},
        {"FloatHighestIntoDecimal", "cast(3.4e38 as float)", "FLOAT", Target::Decimal, range},
        {"DoubleNotAFloat", "cast(1e300 as double precision)", "DOUBLE PRECISION", Target::Float,
         range},
    };
}

class Edges : public fbtest::SharedQueryTest, public ::testing::WithParamInterface<EdgeRow> {};

TEST_P(Edges, AreReadExactlyOrRefused)
{
    const EdgeRow& row = GetParam();
    selectRow("select " + row.expression + " as V from rdb$database");
    // An edge that must be refused has its message checked as well, so these rows also need the
    // exact kind and scale.
    expectOutcome(query(), 0, "V", row.kind, row.target, row.outcome, row.name);
}

INSTANTIATE_TEST_SUITE_P(Ranges, Edges, ::testing::ValuesIn(edgeRows()), fbtest::RowName{});

// A floating value refused for its value is named exactly when its shortest
// text is not what it holds: a double 0.1 is not 0.1.
struct FloatingRefusalRow {
    const char* name;
    std::string expression;
    Target target;
    // Matched as a part of the message, so it can leave out the column; it must still agree in
    // each character, digits included.
    std::string words;  ///< what the refusal says of the value
};

void PrintTo(const FloatingRefusalRow& row, std::ostream* out) { *out << row.name; }

class FloatingRefusals : public fbtest::SharedQueryTest,
                         public ::testing::WithParamInterface<FloatingRefusalRow> {};

TEST_P(FloatingRefusals, SayWhatTheBinaryValueIs)
{
    const FloatingRefusalRow& row = GetParam();
    selectRow("select " + row.expression + " as V from rdb$database");
    try {
        (void)readAs(query(), 0, row.target);
        // Non-fatal, and reached only when the read returns. Only std::range_error is caught here,
        // so an std::invalid_argument would leave the body and fail the test too.
        ADD_FAILURE() << row.name << ": read where std::range_error was due";
    } catch (const std::range_error& e) {
        EXPECT_NE(std::string(e.what()).find(row.words), std::string::npos) << e.what();
    }
}

// A fraction over 2^n has n decimal places when written out in full. The double 0.1 is
// 3602879701896397 / 2^55 and shows 55 places, the float 0.1 is 13421773 / 2^27 and shows 27, so
// the expansion must come from the column's own type. 2.5 is exact in binary, and its refusal
// therefore carries no bracket.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatingRefusals,
    ::testing::Values(
        FloatingRefusalRow{"DoubleTenthAsDecimal", "cast(0.1 as double precision)", Target::Decimal,
                           "DOUBLE PRECISION 0.1 (exactly "
                           "0.1000000000000000055511151231257827021181583404541015625: a binary "
                           "fraction, not 0.1), which fbquery::Decimal cannot hold exactly"},
        FloatingRefusalRow{"FloatTenthAsInt", "cast(0.1 as float)", Target::Int32,
                           "FLOAT 0.1 (exactly 0.100000001490116119384765625: a binary "
                           "fraction, not 0.1), which std::int32_t cannot hold exactly"},
        FloatingRefusalRow{"ExactHalfAsInt", "cast(2.5 as double precision)", Target::Int64,
                           "DOUBLE PRECISION 2.5, which std::int64_t cannot hold exactly"}),
    fbtest::RowName{});

}  // namespace
