// Parameters made from Date, Time, Timestamp, Decimal, unsigned integers and
// std::optional: each into each column kind, read back through RETURNING;
// the value types back through get<T> unchanged; what construction refuses;
// copies and moves keeping every field.
#include "row_names.h"
#include "shared_query.h"

#include <fbquery/parameter.h>
#include <fbquery/query.h>
#include <fbquery/values.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace fbquery;

namespace {

using fbtest::statusText;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

/// One column of each kind a parameter may go into; rows are inserted and
/// read back through RETURNING, in a transaction never committed.
class TypedParameters : public fbtest::SharedQueryTest {
protected:
    // Runs once for the whole suite, so all tests share table K. Its columns allow NULL, which
    // lets a row fill one column and leave the rest empty.
    static void SetUpTestSuite()
    {
        setUpSuite({"create table K (C_SMALLINT smallint, C_INTEGER integer, C_BIGINT bigint, "
                    "C_NUM4_1 numeric(4,1), C_NUM9_2 numeric(9,2), C_NUM18_4 numeric(18,4), "
                    "C_DEC9_3 decimal(9,3), C_FLOAT float, C_DOUBLE double precision, "
                    "C_VARCHAR varchar(40), C_BLOB blob sub_type text, C_DATE date, C_TIME time, "
                    "C_TIMESTAMP timestamp, C_BOOLEAN boolean)"});
    }

    void SetUp() override
    {
        SharedQueryTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only, so without this
        // check begin would run on a Query that was never set up.
        if (!HasFatalFailure()) {
            ASSERT_FALSE(query().begin()) << statusText(status());
        }
    }

    // Discards every row the test inserted, so the shared table is empty again for the next one.
    void TearDown() override { EXPECT_FALSE(query().rollback()) << statusText(status()); }

    /// Inserts the value into the column and fetches it back: false, with
    /// the row's failure added, when the execute or the fetch failed.
    bool insertReturning(const std::string& column, const Parameter& value)
    {
        // The column name goes into the SQL text, as target and as returned column; only the value
        // travels as a parameter. This way the server converts the value to the column's type and
        // hands back what it stored.
        const std::string sql
            = "insert into K (" + column + ") values (?) returning " + column + " as V";
        // execute returns true on failure and then the fetch is skipped. The caller decides what
        // false means: a failure for most rows, the expected result for refused ones.
        return !query().execute(sql, {value}) && query().fetch();
    }
};

/// What a column gives back: its text(), or the insert refused.
struct ParameterRow {
    const char* name;
    // A function rather than a finished Parameter, so the value is constructed while its test runs
    // and not while the table is built.
    std::function<Parameter()> value;
    std::string column;
    std::optional<std::string> text;  ///< what text() reads back; nullopt for NULL
    // False unless given, so rows that are stored can leave it out.
    bool refused = false;
};

void PrintTo(const ParameterRow& row, std::ostream* out) { *out << row.name; }

// For a value that can be constructed but that the server must not accept for this column. The
// text stays empty because the test returns before comparing it.
ParameterRow refusedRow(const char* name, std::function<Parameter()> value, std::string column)
{
    return {name, std::move(value), std::move(column), std::nullopt, true};
}

std::vector<ParameterRow> parameterRows()
{
    const auto leapDay = [] { return Parameter(Date{2024, 2, 29}); };
    // The last field counts ten-thousandths of a second, Firebird's finest step: 1234 reads back
    // as .1234, and the 5000 in `stamp` as .5000.
    const auto time = [] { return Parameter(Time{14, 5, 9, 1234}); };
    const auto stamp = [] { return Parameter(Timestamp{{2024, 2, 29}, {13, 5, 9, 5000}}); };
    // Units and decimal places: 1234 with 2 places is 12.34.
    const auto cents = [] { return Parameter(Decimal{1234, 2}); };
    return {
        {"DateIntoDate", leapDay, "C_DATE", "2024-02-29"},
        {"DateIntoTimestamp", leapDay, "C_TIMESTAMP", "2024-02-29 00:00:00.0000"},
        {"DateIntoVarchar", leapDay, "C_VARCHAR", "2024-02-29"},
        {"DateIntoBlob", leapDay, "C_BLOB", "2024-02-29"},
        refusedRow("DateIntoTime", leapDay, "C_TIME"),
        refusedRow("DateIntoInteger", leapDay, "C_INTEGER"),
        refusedRow("DateIntoDouble", leapDay, "C_DOUBLE"),
        refusedRow("DateIntoBoolean", leapDay, "C_BOOLEAN"),
        {"FirstDate",
         [] {
             // The years 1 and 9999 are the two ends of what a Firebird DATE can hold.
             return Parameter(Date{1, 1, 1});
         },
         "C_DATE", "0001-01-01"},
        {"LastDate",
         [] {
             return Parameter(Date{9999, 12, 31});
         },
         "C_DATE", "9999-12-31"},
        {"TimeIntoTime", time, "C_TIME", "14:05:09.1234"},
        {"TimeIntoVarchar", time, "C_VARCHAR", "14:05:09.1234"},
        refusedRow("TimeIntoDate", time, "C_DATE"),
        refusedRow("TimeIntoInteger", time, "C_INTEGER"),
        {"LastTime",
         [] {
             return Parameter(Time{23, 59, 59, 9999});
         },
         "C_TIME", "23:59:59.9999"},
        {"TimestampIntoTimestamp", stamp, "C_TIMESTAMP", "2024-02-29 13:05:09.5000"},
        {"TimestampIntoDate", stamp, "C_DATE", "2024-02-29"},
        {"TimestampIntoTime", stamp, "C_TIME", "13:05:09.5000"},
        // Firebird writes a TIMESTAMP into text in a form of its own.
        {"TimestampIntoVarchar", stamp, "C_VARCHAR", "29-FEB-2024 13:05:09.5000"},
        refusedRow("TimestampIntoBigint", stamp, "C_BIGINT"),
        {"LastTimestamp",
         [] {
             return Parameter(Timestamp{{9999, 12, 31}, {23, 59, 59, 9999}});
         },
         "C_TIMESTAMP", "9999-12-31 23:59:59.9999"},
        {"DecimalIntoItsScale", cents, "C_NUM9_2", "12.34"},
        {"DecimalIntoALargerScale", cents, "C_NUM18_4", "12.3400"},
        {"DecimalIntoADecimal", cents, "C_DEC9_3", "12.340"},
        // Firebird rounds a value of more places, as it rounds a literal.
        {"DecimalIntoASmallerScale", cents, "C_NUM4_1", "12.3"},
        {"DecimalIntoAnInteger", cents, "C_INTEGER", "12"},
        {"DecimalIntoDouble", cents, "C_DOUBLE", "12.34"},
        {"DecimalIntoFloat", cents, "C_FLOAT", "12.34"},
        {"DecimalIntoVarchar", cents, "C_VARCHAR", "12.34"},
        refusedRow("DecimalIntoDate", cents, "C_DATE"),
        {"DecimalWholeIntoSmallint",
         [] {
             // 500 with 2 places is 5.00, so it loses nothing on its way into a whole-number
             // column.
             return Parameter(Decimal{500, 2});
         },
         "C_SMALLINT", "5"},
        refusedRow(
            "DecimalPastSmallint",
            [] {
                // Valid as a Decimal but above 32767, the highest SMALLINT, so the refusal comes
                // from the server and not from the constructor.
                return Parameter(Decimal{40000, 0});
            },
            "C_SMALLINT"),
        {"DecimalHighest",
         [] {
             // NUMERIC(18,4) is stored as a 64-bit integer counting ten-thousandths, so the
             // highest integer with 4 places is also the highest value of the column. The row
             // after it does the same for the lowest.
             return Parameter(Decimal{int64Max, 4});
         },
         "C_NUM18_4", "922337203685477.5807"},
        {"DecimalLowest",
         [] {
             return Parameter(Decimal{int64Min, 4});
         },
         "C_NUM18_4", "-922337203685477.5808"},
        {"DecimalOfZerosPastTheScale",
         [] {
             // Dividing and multiplying by 10 turns the last digit into 0 and gives
             // 9223372036854775800. With 5 places that is 92233720368547.75800, and the fifth
             // place can be dropped without loss for a column of 4.
             return Parameter(Decimal{int64Max / 10 * 10, 5});
         },
         "C_NUM18_4", "92233720368547.7580"},
        {"DecimalOfEighteenPlaces",
         [] {
             // Eighteen places are accepted even when the last digit is not 0. The value, 5
             // divided by 10 to the 18th, then rounds to zero in a column of 4 places.
             return Parameter(Decimal{5, 18});
         },
         "C_NUM18_4", "0.0000"},
        {"DecimalOfTrailingZerosBeyondEighteen",
         [] {
             // 22 places are more than 18, but the zeros at the end can go: 100000 with 22 places
             // equals 10 with 18, which is 1e-17.
             return Parameter(Decimal{100000, 22});
         },
         "C_DOUBLE", "1e-17"},
        {"UnsignedIntIntoInteger", [] { return Parameter(42u); }, "C_INTEGER", "42"},
        {"UnsignedIntIntoNumeric", [] { return Parameter(42u); }, "C_NUM9_2", "42.00"},
        {"UnsignedIntIntoVarchar", [] { return Parameter(42u); }, "C_VARCHAR", "42"},
        {"Uint32Highest", [] { return Parameter(std::uint32_t{4294967295u}); }, "C_BIGINT",
         "4294967295"},
        refusedRow(
            "Uint32PastInteger", [] { return Parameter(std::uint32_t{4294967295u}); }, "C_INTEGER"),
        {"SizeT", [] { return Parameter(std::size_t{5000000000u}); }, "C_BIGINT", "5000000000"},
        {"UnsignedLongLongHighestSigned",
         [] { return Parameter(static_cast<unsigned long long>(int64Max)); }, "C_BIGINT",
         "9223372036854775807"},
        {"Uint16", [] { return Parameter(std::uint16_t{65535}); }, "C_INTEGER", "65535"},
        {"OptionalInt", [] { return Parameter(std::optional<int>(7)); }, "C_INTEGER", "7"},
        {"OptionalIntEmpty", [] { return Parameter(std::optional<int>()); }, "C_INTEGER",
         std::nullopt},
        {"OptionalDate",
         [] {
             return Parameter(std::optional<Date>(Date{2000, 2, 29}));
         },
         "C_DATE", "2000-02-29"},
        {"OptionalDateEmpty", [] { return Parameter(std::optional<Date>()); }, "C_DATE",
         std::nullopt},
        {"OptionalDecimal",
         [] {
             // 5 with 1 place is 0.5; the column's second place adds the zero.
             return Parameter(std::optional<Decimal>(Decimal{5, 1}));
         },
         "C_NUM9_2", "0.50"},
        {"OptionalString", [] { return Parameter(std::optional<std::string>("x")); }, "C_VARCHAR",
         "x"},
        {"OptionalStringEmptyIntoBlob", [] { return Parameter(std::optional<std::string>()); },
         "C_BLOB", std::nullopt},
        {"OptionalUnsigned", [] { return Parameter(std::optional<unsigned long>(3)); },
         "C_SMALLINT", "3"},
        {"OptionalBoolean", [] { return Parameter(std::optional<bool>(true)); }, "C_BOOLEAN",
         "true"},
        {"Nullopt", [] { return Parameter(std::nullopt); }, "C_TIMESTAMP", std::nullopt},
        {"DefaultConstructed", [] { return Parameter(); }, "C_INTEGER", std::nullopt},
        {"DefaultInVector", [] { return std::vector<Parameter>(2).back(); }, "C_VARCHAR",
         std::nullopt},
    };
}

class EachParameterType : public TypedParameters,
                          public ::testing::WithParamInterface<ParameterRow> {};

TEST_P(EachParameterType, IntoEachColumnKindReadsBack)
{
    const ParameterRow& row = GetParam();
    // The Parameter is built here, inside the running test, from the row's function.
    const bool stored = insertReturning(row.column, row.value());
    if (row.refused) {
        EXPECT_FALSE(stored) << "the server took it";
        // A fetch that finds no row would also give false. The error code shows that the server
        // really refused the value.
        EXPECT_NE(status()[1], 0);
        return;
    }
    ASSERT_TRUE(stored) << statusText(status());
    // Both sides are optional, so a row that expects NULL passes only on a real NULL, not on an
    // empty string.
    EXPECT_EQ(query().text(0), row.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, EachParameterType, ::testing::ValuesIn(parameterRows()),
                         fbtest::RowName{});

TEST_F(TypedParameters, ValueTypesComeBackUnchangedThroughGet)
{
    // Besides the two ends of the range, the dates sit around the leap year rule: 1900 had no 29
    // February, while 2000 and 2024 had one.
    for (const Date& date : {Date{1, 1, 1}, Date{1900, 2, 28}, Date{2000, 2, 29}, Date{2024, 2, 29},
                             Date{9999, 12, 31}}) {
        ASSERT_TRUE(insertReturning("C_DATE", date)) << date << ": " << statusText(status());
        EXPECT_EQ(query().get<Date>(0), date);
    }
    // Midnight, one ten-thousandth past noon and the last instant of the day: a lost or rounded
    // fraction would show in the second and third.
    for (const Time& time : {Time{0, 0, 0, 0}, Time{12, 0, 0, 1}, Time{23, 59, 59, 9999}}) {
        ASSERT_TRUE(insertReturning("C_TIME", time)) << time << ": " << statusText(status());
        EXPECT_EQ(query().get<Time>(0), time);
    }
    for (const Timestamp& stamp :
         {Timestamp{{1, 1, 1}, {0, 0, 0, 0}}, Timestamp{{2024, 2, 29}, {23, 59, 59, 9999}},
          Timestamp{{9999, 12, 31}, {23, 59, 59, 9999}}}) {
        ASSERT_TRUE(insertReturning("C_TIMESTAMP", stamp)) << stamp << ": " << statusText(status());
        EXPECT_EQ(query().get<Timestamp>(0), stamp);
    }
    // All have 4 places, the same as the column, so the units must come back without any
    // rescaling, at both ends of the 64-bit range too.
    for (const Decimal& decimal :
         {Decimal{int64Max, 4}, Decimal{int64Min, 4}, Decimal{-1, 4}, Decimal{0, 4}}) {
        ASSERT_TRUE(insertReturning("C_NUM18_4", decimal))
            << decimal << ": " << statusText(status());
        const std::optional<Decimal> read = query().get<Decimal>(0);
        ASSERT_TRUE(read.has_value());
        // Units and scale are compared one by one, because different pairs can stand for the same
        // number: 1234 with 2 places equals 123400 with 4.
        EXPECT_EQ(read->units, decimal.units);
        EXPECT_EQ(read->scale, 4);
    }
}

TEST_F(TypedParameters, CopiesAndMovesKeepEveryField)
{
    const Timestamp stamp{{2024, 2, 29}, {13, 5, 9, 5000}};
    const Parameter original(stamp);
    Parameter copied(original);
    // Starts as an integer, so the assignment must replace the kind of value and not just its
    // contents. `moveAssigned` below starts as a null for the same reason.
    Parameter assigned(0);
    assigned = copied;
    // Comes after the copy into `assigned`, because `copied` is not to be relied on once it has
    // been moved from.
    Parameter moved(std::move(copied));
    Parameter moveAssigned(nullptr);
    moveAssigned = std::move(assigned);
    // The const_casts only add const, so that all three pointers have one type and the list can be
    // deduced. The original is included to show that copying from it changed nothing.
    for (const Parameter* parameter : {&original, const_cast<const Parameter*>(&moved),
                                       const_cast<const Parameter*>(&moveAssigned)}) {
        ASSERT_TRUE(insertReturning("C_TIMESTAMP", *parameter)) << statusText(status());
        EXPECT_EQ(query().get<Timestamp>(0), stamp);
    }
    Parameter decimal(Decimal{1234, 2});
    Parameter decimalCopy(0);
    // The scale has to be copied with the units: without it the column would read 1234.0000
    // instead of 12.3400.
    decimalCopy = decimal;
    ASSERT_TRUE(insertReturning("C_NUM18_4", decimalCopy)) << statusText(status());
    EXPECT_EQ(query().text(0), "12.3400");
}

// Needs no fixture and no database: the constructor itself throws, before any statement is
// involved.
TEST(ParameterConstruction, RefusesValuesFirebirdCannotHold)
{
    EXPECT_THROW(Parameter(std::numeric_limits<unsigned long long>::max()), std::range_error);
    // 9223372036854775808, the first value above the signed 64-bit range; one less is accepted in
    // the table above.
    EXPECT_THROW(Parameter(static_cast<unsigned long long>(int64Max) + 1), std::range_error);
    EXPECT_THROW(Parameter(std::numeric_limits<std::size_t>::max()), std::range_error);
    // The check must also apply to a value wrapped in an optional.
    EXPECT_THROW(Parameter(std::optional<unsigned long long>(~0ull)), std::range_error);
    // A date that does not exist gives invalid_argument, while 1 January 10000 below exists but
    // lies past Firebird's last year and gives range_error.
    EXPECT_THROW(Parameter(Date{2023, 2, 29}), std::invalid_argument);
    EXPECT_THROW(Parameter(Date{10000, 1, 1}), std::range_error);
    EXPECT_THROW(Parameter(Time{24, 0, 0, 0}), std::invalid_argument);
    // The date half is valid, so it is the time half that must be checked and refused.
    EXPECT_THROW(Parameter(Timestamp{{2024, 2, 29}, {0, 0, 0, -1}}), std::invalid_argument);
    EXPECT_THROW(Parameter(Decimal{1, -1}), std::invalid_argument);
    // 1 with 19 places has no zero to drop and so cannot be brought down to 18 places.
    EXPECT_THROW(Parameter(Decimal{1, 19}), std::range_error);
    // 10 with 19 places equals 1 with 18, and a zero can lose any number of places, so neither of
    // these two may throw.
    EXPECT_NO_THROW(Parameter(Decimal{10, 19}));
    EXPECT_NO_THROW(Parameter(Decimal{0, 40}));
}

}  // namespace
