// The kinds Firebird 4 added (INT128 and NUMERIC of 19 to 38 digits, DECFLOAT,
// TIME and TIMESTAMP WITH TIME ZONE and their EXTENDED forms) through every
// read call of Query: each value beside the server's own CAST to VARCHAR,
// compared byte for byte, its NULL, the numeric getters, get<T> and the
// column's metadata. A Firebird 3 server has none of these kinds: those tests
// skip there, saying so; the type names of Firebird 3's kinds run on both.
#include "database_fixtures.h"
#include "firebird_version.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// Reads one value of each newer Firebird kind through the calls of Query and compares the results
// with the text the server itself produces. A row of a table gives an SQL expression and what is
// expected of it; select() fetches the value, its server text and a NULL in one row, and
// checkReads() goes through the read calls on that row. The same two steps serve the parameterised
// test and the one for the extended zoned forms. The remaining tests cover expressions that yield
// the new kinds from older types, and the type names of the older kinds, which need no version
// check.
constexpr long long int64Max = std::numeric_limits<long long>::max();
constexpr long long int64Min = std::numeric_limits<long long>::min();

/// What a number's column gives get<std::int64_t>: its value, or a refusal.
enum class Whole { Value, OutOfRange, WrongKind };

// One row of the table: an expression and the answers Query must give for it. The lenient getter
// and the strict get<T> are listed apart because they differ: -12.5 as NUMERIC(20,2) gives -12
// from getInt64() but a range error from get<std::int64_t>().
struct KindCase {
    const char* name;
    const char* expression;  ///< SQL giving one value of the kind
    const char* typeName;    ///< columnTypeName()
    // Digits after the point as a positive number: 6 for NUMERIC(38,6). It stays 0 for DECFLOAT,
    // whose exponent belongs to each value.
    int scale;               ///< columnScale()
    bool number;             ///< isNumeric(), quoteFor() empty
    // The fraction is cut off toward zero and values beyond 64 bits stop at the nearer limit:
    // 123.4500 gives 123, and -4294967296 * 4294967296 gives int64Min. Infinities go to the limits
    // too, and NaN gives 0.
    long long int64;         ///< getInt64() (0 for the zoned kinds)
    // Value needs a whole number within 64 bits, so 42 as DECIMAL(25,3) qualifies. A fraction
    // counts as OutOfRange just as a too large number does. DECFLOAT is WrongKind even for a value
    // such as -0, because the kind decides and not the value.
    Whole whole;             ///< get<std::int64_t>()
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

/// What getFloat gives of a double: past the float range an infinity.
float nearestFloat(double value)
{
    // Converting a finite double beyond the float range is undefined in C++, so it is answered
    // here before the cast: 1.5E+300 gives infinity. Infinities themselves pass on to the cast,
    // which keeps them.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::signbit(value) ? -std::numeric_limits<float>::infinity()
                                   : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

class NewKindReads : public SessionTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the version is asked for only if it succeeded. A skip
        // raised in SetUp keeps the test body from running.
        SessionTest::SetUp();
        if (!HasFatalFailure() && serverMajorVersion(path()) < 4) {
            GTEST_SKIP() << "Firebird 3 has no INT128, DECFLOAT or zoned kinds";
        }
    }

    /// The value, the server's text of it and a NULL of its kind, in one row.
    void select(Query& q, const std::string& expression)
    {
        // Column 0 is the value, column 1 the server's text of it, column 2 a NULL. The CASE has
        // no ELSE and its condition is false, so it yields NULL while still taking its type from
        // the expression. RDB$DATABASE holds one row, so one fetch is enough. The expression is
        // pasted in three times and must therefore give the same value each time.
        ASSERT_FALSE(q.execute("SELECT " + expression + ", CAST(" + expression
                               + " AS VARCHAR(80)), CASE WHEN 1 = 0 THEN " + expression
                               + " END FROM RDB$DATABASE"))
            << expression << ": " << statusText(status());
        ASSERT_TRUE(q.fetch()) << statusText(status());
    }

    /// Every read call of column 0 against the server's text in column 1, and
    /// of the NULL in column 2.
    void checkReads(Query& q, const KindCase& c)
    {
        // The reference for all that follows. It is copied into a string of its own, so later
        // reads cannot change it.
        const std::string server = q.getVarchar(1);
        EXPECT_EQ(q.text(0), server);
        EXPECT_EQ(q.asString(0), server);
        EXPECT_EQ(q.getText(0), server);
        EXPECT_EQ(q.get<std::string>(0), server);
        // rawValue() takes the column's descriptor instead of its index, and its result is
        // compared as a zero-terminated string. lastLength is looked at directly afterwards,
        // before another value is read.
        EXPECT_STREQ(static_cast<const char*>(q.rawValue(&q.sqlda->sqlvar[0])), server.c_str());
        EXPECT_EQ(q.lastLength, q.displaySize(0));
        // The display size is a width for the column, so it may exceed this value's text but must
        // not fall short of it.
        EXPECT_GE(q.displaySize(0), static_cast<int>(server.size()));

        // ColumnType has no member for these kinds, so callers must tell them apart by
        // columnTypeName().
        EXPECT_EQ(q.columnType(0), ColumnType::Unknown);
        EXPECT_EQ(q.columnTypeName(0), c.typeName);
        EXPECT_EQ(q.columnScale(0), c.scale);
        EXPECT_EQ(q.isNumeric(0), c.number);
        // Numbers go into SQL bare, while the zoned kinds need single quotes around their text.
        EXPECT_EQ(q.quoteFor(0), c.number ? "" : "'");

        EXPECT_FALSE(q.isNull(0));
        EXPECT_TRUE(q.isNull(2));
        // A NULL comes back as an empty optional, which differs from an optional holding an empty
        // string.
        EXPECT_EQ(q.text(2), std::nullopt);
        EXPECT_EQ(q.get<std::string>(2), std::nullopt);

        EXPECT_EQ(q.getInt64(0), c.int64);
        // The zoned kinds end here. The plain getters answer 0, whereas get<T> throws, even for
        // Timestamp, which has no place for a zone. The return skips the checks below, which parse
        // the text as a number.
        if (!c.number) {
            // Numbers of no kind, as for a TIMESTAMP column.
            EXPECT_EQ(q.getShort(0), 0);
            EXPECT_EQ(q.getLong(0), 0);
            EXPECT_EQ(q.getDouble(0), 0.0);
            EXPECT_EQ(q.getFloat(0), 0.0f);
            EXPECT_THROW(q.get<double>(0), std::invalid_argument);
            EXPECT_THROW(q.get<std::int64_t>(0), std::invalid_argument);
            EXPECT_THROW(q.get<Timestamp>(0), std::invalid_argument);
            return;
        }
        // The nearest double of the exact text.
        const double nearest = std::strtod(server.c_str(), nullptr);
        // NaN is unequal to itself, so EXPECT_EQ could never pass for it. Searching for "NaN"
        // inside the text finds the signalling form "sNaN" as well, which strtod would not parse.
        const bool nan = server.find("NaN") != std::string::npos;
        if (nan) {
            EXPECT_TRUE(std::isnan(q.getDouble(0)));
            EXPECT_TRUE(std::isnan(*q.get<double>(0)));
        } else {
            EXPECT_EQ(q.getDouble(0), nearest);
            EXPECT_EQ(q.get<double>(0), nearest);
            // The sign is checked apart because -0.0 equals 0.0. It matters for '-0' and for
            // -1E-6176, which is too small for a double and becomes a zero.
            EXPECT_EQ(std::signbit(*q.get<double>(0)), server.front() == '-');
            EXPECT_EQ(q.getFloat(0), nearestFloat(nearest));
        }
        EXPECT_EQ(q.get<double>(2), std::nullopt);
        switch (c.whole) {
        case Whole::Value:
            EXPECT_EQ(q.get<std::int64_t>(0), c.int64);
            // getLong() keeps the low 32 bits rather than stopping at a limit: for
            // -9223372036854775808 those are all zero, so 0 is expected. Small values such as -123
            // come through unchanged.
            EXPECT_EQ(q.getLong(0), static_cast<int>(c.int64));
            break;
        case Whole::OutOfRange:
            EXPECT_THROW(q.get<std::int64_t>(0), std::range_error);
            // What does not fit 64 bits, or has a fraction, must be refused for the narrower type
            // too.
            EXPECT_THROW(q.get<std::int32_t>(0), std::range_error);
            break;
        case Whole::WrongKind: EXPECT_THROW(q.get<std::int64_t>(0), std::invalid_argument); break;
        }
    }
};

// Adds the table parameter to the fixture in a class of its own, so that NewKindReads stays usable
// with plain TEST_F.
class EveryReadCall : public NewKindReads, public ::testing::WithParamInterface<KindCase> {};

TEST_P(EveryReadCall, GivesTheServersText)
{
    Query& q = session.bind();
    select(q, GetParam().expression);
    // Relies on the row that select() has just fetched: checkReads() neither executes nor fetches.
    checkReads(q, GetParam());
}

// clang-format off
const KindCase kindCases[] = {
    {"Int128Least", "CAST('-170141183460469231731687303715884105728' AS INT128)", "INT128", 0, true, int64Min, Whole::OutOfRange},
    {"Int128Greatest", "CAST('170141183460469231731687303715884105727' AS INT128)", "INT128", 0, true, int64Max, Whole::OutOfRange},
    {"Int128Small", "CAST(-123 AS INT128)", "INT128", 0, true, -123, Whole::Value},
    {"Int128LeastBigint", "CAST('-9223372036854775808' AS INT128)", "INT128", 0, true, int64Min, Whole::Value},
    {"Int128PastBigint", "CAST('9223372036854775808' AS INT128)", "INT128", 0, true, int64Max, Whole::OutOfRange},
    {"Int128Zero", "CAST(0 AS INT128)", "INT128", 0, true, 0, Whole::Value},
    {"Numeric38Digits", "CAST('99999999999999999999999999999999999999' AS NUMERIC(38))", "NUMERIC(38,0)", 0, true, int64Max, Whole::OutOfRange},
    {"Numeric38Places", "CAST('-0.12345678901234567890123456789012345678' AS NUMERIC(38,38))", "NUMERIC(38,38)", 38, true, 0, Whole::OutOfRange},
    {"Numeric38Scale6", "CAST('12345678901234567890123456789012.345678' AS NUMERIC(38,6))", "NUMERIC(38,6)", 6, true, int64Max, Whole::OutOfRange},
    {"Numeric20Fraction", "CAST(-12.5 AS NUMERIC(20,2))", "NUMERIC(38,2)", 2, true, -12, Whole::OutOfRange},
    {"Decimal25Whole", "CAST(42 AS DECIMAL(25,3))", "DECIMAL(38,3)", 3, true, 42, Whole::Value},
    {"SumOfNumeric18", "(SELECT SUM(CAST(90000000000000000.01 AS NUMERIC(18,2))) FROM (SELECT 1 A FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE) AS D)", "NUMERIC(38,2)", 2, true, 180000000000000000, Whole::OutOfRange},
    {"ProductOfBigints", "CAST(4294967296 AS BIGINT) * CAST(-4294967296 AS BIGINT)", "INT128", 0, true, int64Min, Whole::OutOfRange},
    {"DecFloat34Digits", "CAST('1.000000000000000000000000000000001' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, 1, Whole::WrongKind},
    {"DecFloat34Big", "CAST('1.5E+300' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, int64Max, Whole::WrongKind},
    {"DecFloat34Greatest", "CAST('9.999999999999999999999999999999999E+6144' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, int64Max, Whole::WrongKind},
    {"DecFloat34Least", "CAST('-1E-6176' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, 0, Whole::WrongKind},
    {"DecFloat34NegativeZero", "CAST('-0' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, 0, Whole::WrongKind},
    {"DecFloat34TrailingZeros", "CAST('123.4500' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, 123, Whole::WrongKind},
    {"DecFloat34Infinity", "CAST('Infinity' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, int64Max, Whole::WrongKind},
    {"DecFloat34MinusInfinity", "CAST('-Infinity' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, int64Min, Whole::WrongKind},
    {"DecFloat34NaN", "CAST('NaN' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, 0, Whole::WrongKind},
    {"DecFloat34SignalingNaN", "CAST('sNaN' AS DECFLOAT(34))", "DECFLOAT(34)", 0, true, 0, Whole::WrongKind},
    {"DecFloat16Least", "CAST('-1.234567890123456E-383' AS DECFLOAT(16))", "DECFLOAT(16)", 0, true, 0, Whole::WrongKind},
    {"DecFloat16Greatest", "CAST('9.999999999999999E+384' AS DECFLOAT(16))", "DECFLOAT(16)", 0, true, int64Max, Whole::WrongKind},
    {"DecFloat16NaN", "CAST('NaN' AS DECFLOAT(16))", "DECFLOAT(16)", 0, true, 0, Whole::WrongKind},
    {"TimestampInARegion", "CAST('2024-06-01 12:34:56.7890 America/New_York' AS TIMESTAMP WITH TIME ZONE)", "TIMESTAMP WITH TIME ZONE", 0, false, 0, Whole::WrongKind},
    {"TimestampAtAnOffset", "CAST('2024-06-01 12:34:56.7890 +05:30' AS TIMESTAMP WITH TIME ZONE)", "TIMESTAMP WITH TIME ZONE", 0, false, 0, Whole::WrongKind},
    {"TimestampPastTheDateLine", "CAST('2024-01-01 00:00:00.0000 Pacific/Kiritimati' AS TIMESTAMP WITH TIME ZONE)", "TIMESTAMP WITH TIME ZONE", 0, false, 0, Whole::WrongKind},
    {"TimestampBeforeTheDateLine", "CAST('2023-12-31 23:59:59.9999 -12:00' AS TIMESTAMP WITH TIME ZONE)", "TIMESTAMP WITH TIME ZONE", 0, false, 0, Whole::WrongKind},
    {"TimeInARegion", "CAST('12:34:56.7890 Europe/Prague' AS TIME WITH TIME ZONE)", "TIME WITH TIME ZONE", 0, false, 0, Whole::WrongKind},
    {"TimeAtAnOffset", "CAST('23:59:59.9999 -11:00' AS TIME WITH TIME ZONE)", "TIME WITH TIME ZONE", 0, false, 0, Whole::WrongKind},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Kinds, EveryReadCall, ::testing::ValuesIn(kindCases), RowName{});

// SET BIND OF TIME ZONE TO EXTENDED gives the zoned kinds with their offset:
// the same text.
TEST_F(NewKindReads, TheExtendedZonedFormsReadAsThePlainOnes)
{
    Query& q = session.bind();
    // The setting belongs to the session, so it has to run before the selects below and on the
    // same attachment.
    ASSERT_FALSE(q.execute("SET BIND OF TIME ZONE TO EXTENDED")) << statusText(status());
    for (const KindCase& c : kindCases) {
        // The binding concerns time zones only, so the numeric rows would merely repeat the
        // parameterised test.
        if (c.number) {
            continue;
        }
        SCOPED_TRACE(c.name);
        select(q, c.expression);
        const std::string plain = c.typeName;
        KindCase extended = c;
        // typeName is a bare pointer into this string, so the string must live until checkReads()
        // returns. Only the name differs from the plain row; the remaining expectations are reused
        // from the copy.
        const std::string name = "EXTENDED " + plain;
        extended.typeName = name.c_str();
        checkReads(q, extended);
    }
}

// Ordinary statements of Firebird 5 give the new kinds even over tables of
// Firebird 3's types.
TEST_F(NewKindReads, CurrentTimestampAndSumsOfBigintsRead)
{
    Query& q = session.bind();
    // CURRENT_TIMESTAMP keeps one value throughout a statement, so the value and its cast can be
    // compared. The sum has a single row to add and comes to the largest 64-bit integer.
    ASSERT_FALSE(q.execute("SELECT CURRENT_TIMESTAMP, CAST(CURRENT_TIMESTAMP AS VARCHAR(80)), "
                           "SUM(CAST(9223372036854775807 AS BIGINT)) FROM RDB$DATABASE"))
        << statusText(status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.columnTypeName(0), "TIMESTAMP WITH TIME ZONE");
    EXPECT_EQ(q.asString(0), q.getVarchar(1));
    EXPECT_EQ(q.columnTypeName(2), "INT128");
    EXPECT_EQ(q.asString(2), "9223372036854775807");
    EXPECT_EQ(q.getInt64(2), int64Max);
    // The strict read shows that int64Max is the true value here: had the sum been larger,
    // getInt64() would still give int64Max but this call would throw.
    EXPECT_EQ(q.get<std::int64_t>(2), int64Max);
}

using ColumnTypeNames = SessionTest;

// Firebird 3's kinds, on every version: columnTypeName names them as declared
// (a scaled integer by the digits of its storage), columnType as before.
TEST_F(ColumnTypeNames, NameFirebird3sKinds)
{
    // Two columns come back under other names than declared. NUMERIC(5,2) is stored in a 32-bit
    // integer and so reads NUMERIC(9,2), and a BLOB without a subtype reads as BINARY. The UTF8
    // column is there to show that the length counts characters, 7, and not bytes.
    ASSERT_TRUE(exec({"CREATE TABLE K (S SMALLINT, I INTEGER, B BIGINT, N NUMERIC(5,2), "
                      "D DECIMAL(18,4), F FLOAT, P DOUBLE PRECISION, DA DATE, TI TIME, "
                      "TS TIMESTAMP, BO BOOLEAN, C CHAR(3), V VARCHAR(7) CHARACTER SET UTF8, "
                      "T BLOB SUB_TYPE TEXT, BI BLOB)"}));
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT * FROM K")) << statusText(status());
    const std::vector<std::string> names = {"SMALLINT",
                                            "INTEGER",
                                            "BIGINT",
                                            "NUMERIC(9,2)",
                                            "DECIMAL(18,4)",
                                            "FLOAT",
                                            "DOUBLE PRECISION",
                                            "DATE",
                                            "TIME",
                                            "TIMESTAMP",
                                            "BOOLEAN",
                                            "CHAR(3)",
                                            "VARCHAR(7)",
                                            "BLOB SUB_TYPE TEXT",
                                            "BLOB SUB_TYPE BINARY"};
    // Must be an ASSERT: the loop uses the column number as an index into names.
    ASSERT_EQ(q.columnCount(), static_cast<int>(names.size()));
    for (int i = 0; i < q.columnCount(); ++i) {
        EXPECT_EQ(q.columnTypeName(i), names[static_cast<std::size_t>(i)]) << "column " << i;
    }
    EXPECT_EQ(q.columnType(10), ColumnType::Unknown) << "BOOLEAN keeps its kind";
    // The scaled NUMERIC column still reports the integer type it is stored in; its scale, a
    // positive 2, has to be asked for separately.
    EXPECT_EQ(q.columnType(3), ColumnType::Long);
    EXPECT_EQ(q.columnScale(3), 2);
    // The table has 15 columns, numbered 0 to 14, so 15 is the first index past the end.
    EXPECT_THROW(q.columnTypeName(15), std::out_of_range);
}

}  // namespace
}  // namespace fbtest
