// Column values of every kind: rawValue, the typed getters and asString, over
// real rows and over descriptor entries pointed at slots the test owns.
#include "client_faults.h"
#include "column_kinds.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "query_operations.h"
#include "reference_text.h"
#include "row_names.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace fbquery;

namespace {

using support::noValueMessage;
using support::printfFloating;
using support::textGetters;

constexpr double inf = std::numeric_limits<double>::infinity();
// The expected getFloat result for doubles too large for a float: 1e300 reads as finf, -1e300 as
// -finf.
constexpr float finf = std::numeric_limits<float>::infinity();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// Fixture for reading column values. It works directly on the query's descriptor entries, so that
// a test can compare a getter's result with the slot it came from, or replace the slot altogether.
class ValueTest : public fbtest::QueryTest {
protected:
    // A reference into the query's own descriptor: what a test writes through it is what the next
    // getter reads. The index is not checked, so it must lie below the column count.
    XSQLVAR& entry(int index) { return query->sqlda->sqlvar[index]; }

    /// Lays out a one-column result and points its entry at `slot`, so that the
    /// getters see exactly the kind and bytes a case needs.
    void fabricate(int sqltype, int sqlscale, int sqllen, char* slot)
    {
        // The real execute comes first because the getters refuse indices until a result with
        // columns exists. It leaves one described column at index 0, which is then overwritten. No
        // fetch follows, as that would write into the caller's slot.
        ASSERT_FALSE(query->execute("select 1 from rdb$database")) << fbtest::statusText(status());
        XSQLVAR& column = entry(0);
        column.sqltype = static_cast<short>(sqltype);
        column.sqlscale = static_cast<short>(sqlscale);
        column.sqllen = static_cast<short>(sqllen);
        // The entry only borrows the slot. The caller keeps it alive until its last getter call.
        column.sqldata = slot;
    }
};

/// A slot of exactly sizeof(T) bytes on the heap, so that the address sanitizer
/// reports any read past it.
template <typename T>
std::unique_ptr<char[]> slotHolding(T value)
{
    // T alone sets the slot's size, so callers cast to the column's storage type first: an
    // ISC_SHORT gives 2 bytes, an ISC_INT64 gives 8. The copy goes through memcpy because the slot
    // is plain bytes.
    auto slot = std::make_unique<char[]>(sizeof value);
    std::memcpy(slot.get(), &value, sizeof value);
    return slot;
}

// A slot of exactly the string's bytes, with no terminator added. Content with zero bytes must
// come as std::string(text, length), since a bare literal would end at the first zero. An empty
// string gives a slot of no bytes, from which nothing may be read.
std::unique_ptr<char[]> slotOfBytes(const std::string& bytes)
{
    auto slot = std::make_unique<char[]>(bytes.size());
    std::memcpy(slot.get(), bytes.data(), bytes.size());
    return slot;
}

/// A VARYING slot as the client lays it out: length word, sqllen bytes, one more.
std::unique_ptr<char[]> varyingSlot(unsigned short lengthWord, const std::string& bytes,
                                    std::size_t sqllen)
{
    // For sqllen 4 this is 7 bytes: 0 and 1 hold the length word, 2 to 5 the text, and 6 is the
    // spare byte that takes the terminator of a full-length text.
    auto slot = std::make_unique<char[]>(2 + sqllen + 1);
    // A non-zero fill, so that a terminator found later must have been written by the code under
    // test.
    std::memset(slot.get(), 'Z', 2 + sqllen + 1);
    std::memcpy(slot.get(), &lengthWord, 2);
    // The copy stops at sqllen whatever the length word claims. The word is stored as given, so a
    // case can make it larger than the slot.
    std::memcpy(slot.get() + 2, bytes.data(), std::min(bytes.size(), sqllen));
    return slot;
}

// What the numeric getters are expected to return for one value. An empty initialiser means zero
// from each, which is what text, date, time and blob columns give.
struct Numbers {
    short s;
    int l;
    std::int64_t i64;
    float f;
    double d;
};

// NaN is unequal even to itself, so EXPECT_EQ could never pass for it and it needs its own branch.
// Other values are compared exactly, without a tolerance; infinities compare equal to themselves,
// and == makes no difference between -0.0 and 0.0.
void expectSameNumber(float actual, float expected, const char* getter)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << getter << " gave " << actual;
    } else {
        EXPECT_EQ(actual, expected) << getter;
    }
}

// The double overload. Keeping the two apart means a getFloat result is compared as a float, with
// no widening that would make a correctly rounded value look different.
void expectSameNumber(double actual, double expected, const char* getter)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << getter << " gave " << actual;
    } else {
        EXPECT_EQ(actual, expected) << getter;
    }
}

/// Every numeric getter on one column, each also checked to record the width.
void expectNumbers(Query& q, int index, const Numbers& expected, int width)
{
    EXPECT_EQ(q.getShort(index), expected.s) << "getShort";
    EXPECT_EQ(q.lastLength, width) << "after getShort";
    EXPECT_EQ(q.getLong(index), expected.l) << "getLong";
    EXPECT_EQ(q.lastLength, width) << "after getLong";
    EXPECT_EQ(q.getInt64(index), expected.i64) << "getInt64";
    EXPECT_EQ(q.lastLength, width) << "after getInt64";
    expectSameNumber(q.getFloat(index), expected.f, "getFloat");
    EXPECT_EQ(q.lastLength, width) << "after getFloat";
    expectSameNumber(q.getDouble(index), expected.d, "getDouble");
    EXPECT_EQ(q.lastLength, width) << "after getDouble";
    // getArray has no field of its own in Numbers: it is expected to give the same integer as
    // getLong.
    EXPECT_EQ(q.getArray(index), expected.l) << "getArray";
    EXPECT_EQ(q.lastLength, width) << "after getArray";
}

// Checks one column's text through asString and through each entry of textGetters. Only the
// getters' lastLength is checked, because asString leaves it alone for numeric columns.
void expectTexts(Query& q, int index, const std::string& expected, int width)
{
    EXPECT_EQ(q.asString(index), expected) << "asString";
    for (const auto& getter : textGetters) {
        // Reset before each getter, so that the width seen afterwards was recorded by this call
        // and not by the one before.
        q.lastLength = -1;
        EXPECT_EQ((q.*getter.get)(index), expected) << getter.name;
        EXPECT_EQ(q.lastLength, width) << "after " << getter.name;
    }
}

/// Refused indices leave lastLength as it was, too.
void expectOutOfRange(Query& q, int index)
{
    const int lengthBefore = q.lastLength;
    fbtest::expectIndexRejected(q, index);
    EXPECT_EQ(q.lastLength, lengthBefore) << "index " << index;
}

// The contract of a column that has no value: the text getters throw but still record the width,
// asString throws and records nothing, and the numeric getters return zero without throwing.
void expectNoValue(Query& q, int index, int width)
{
    for (const auto& getter : textGetters) {
        SCOPED_TRACE(getter.name);
        q.lastLength = -1;
        try {
            (void)(q.*getter.get)(index);
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& e) {
            // std::out_of_range is a logic_error too and would land in this handler, so the
            // message is compared to tell a missing value from a refused index.
            EXPECT_STREQ(e.what(), noValueMessage);
        }
        // The width is there although the getter threw, so it has to be recorded before the throw.
        EXPECT_EQ(q.lastLength, width);
    }
    // A number that is no column's width here, so that any write by asString would show.
    q.lastLength = 12345;
    try {
        (void)q.asString(index);
        ADD_FAILURE() << "asString: no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), noValueMessage);
    }
    EXPECT_EQ(q.lastLength, 12345) << "asString must not touch lastLength";
    // Comes last because these getters overwrite lastLength, which the check above needs
    // untouched.
    expectNumbers(q, index, {0, 0, 0, 0.0f, 0.0}, width);
}

// ---------------------------------------------------------------------------
// Real rows of every kind

struct ColumnCase {
    // Doubles as the column's name in KINDS and is compared with columnName, so it must be a
    // unique identifier in upper case: Firebird folds unquoted names to upper case.
    const char* name;
    // Type and constraints as they follow the name in CREATE TABLE. Without "not null" the column
    // is nullable, and its type code then carries the null flag.
    const char* declaration;
    // An SQL expression pasted into the VALUES list as it stands, so strings and dates bring their
    // own quotes.
    const char* literal;
    ColumnType kind;
    // The sqlscale expected from the server: zero, or minus the number of decimal places, as -2
    // for numeric(4,2).
    short scale;
    // The display width, which rawValue stores in lastLength. It depends on the type and not on
    // the value, and does not limit the text: N1818 has width 3 and a text of 23 characters.
    int width;
    const char* text;
    // Unscaled integers keep their low bits when narrowed: 100000 read as a short is 100000 -
    // 131072 = -31072. Scaled and floating values saturate instead: 50000000.00 in numeric(18,2)
    // gives SHRT_MAX.
    Numbers numbers;
};

// The float and double columns' numbers are what static_cast gives from the
// column's value; text kinds give 0.
// One case a line, as a table.
// clang-format off
const ColumnCase columnCases[] = {
    {"C5", "char(5) character set none not null", "'ab'", ColumnType::Text, 0, 5, "ab   ", {}},
    {"C3Z", "char(3) character set octets", "'a'", ColumnType::Text, 0, 3, "a", {}},
    // Widths count bytes: four per character of UTF8, whose padding fills them all.
    {"CU", "char(10) character set utf8", "'\xc3\xa4" "b'", ColumnType::Text, 0, 40,
     "\xc3\xa4" "b                                     ", {}},
    {"VU", "varchar(10) character set utf8", "'\xc3\xa4" "b'", ColumnType::Varchar, 0, 40,
     "\xc3\xa4" "b", {}},
    {"V8", "varchar(8) character set none not null", "'xyz'", ColumnType::Varchar, 0, 8, "xyz", {}},
    {"VE", "varchar(8) character set none", "''", ColumnType::Varchar, 0, 8, "", {}},
    {"VF", "varchar(8) character set none", "'abcdefgh'", ColumnType::Varchar, 0, 8, "abcdefgh", {}},
    {"S", "smallint not null", "-5", ColumnType::Short, 0, 6, "-5", {-5, -5, -5, -5.0f, -5.0}},
    {"S5", "smallint", "5", ColumnType::Short, 0, 6, "5", {5, 5, 5, 5.0f, 5.0}},
    {"I", "integer", "100000", ColumnType::Long, 0, 11, "100000",
     {-31072, 100000, 100000, 100000.0f, 100000.0}},
    {"IMIN", "integer not null", "-2147483648", ColumnType::Long, 0, 11, "-2147483648",
     {0, INT_MIN, INT_MIN, -2147483648.0f, -2147483648.0}},
    {"B", "bigint", "5000000000", ColumnType::Int64, 0, 21, "5000000000",
     {-3584, 705032704, 5000000000LL, 5e9f, 5e9}},
    {"BMIN", "bigint", "-9223372036854775807 - 1", ColumnType::Int64, 0, 21,
     "-9223372036854775808", {0, 0, int64Min, -9223372036854775808.0f, -9223372036854775808.0}},
    {"N42", "numeric(4,2)", "-1.23", ColumnType::Short, -2, 4, "-1.22999999999999998224",
     {-1, -1, -1, static_cast<float>(-1.23), -1.23}},
    {"N42B", "numeric(4,2)", "0.07", ColumnType::Short, -2, 4, "0.0699999999999999927836",
     {0, 0, 0, static_cast<float>(0.06999999999999999), 0.06999999999999999}},
    {"N41", "numeric(4,1)", "0.5", ColumnType::Short, -1, 5, "0.5", {0, 0, 0, 0.5f, 0.5}},
    {"N44", "numeric(4,4)", "-0.1234", ColumnType::Short, -4, 2, "-0.123399999999999995803",
     {0, 0, 0, static_cast<float>(-0.1234), -0.1234}},
    // A width shorter than the text: 21 less the 18 decimal places.
    {"N1818", "numeric(18,18)", "0.123456789012345678", ColumnType::Int64, -18, 3,
     "0.123456789012345649614",
     {0, 0, 0, static_cast<float>(0.123456789012345649614), 0.123456789012345649614}},
    {"N92", "numeric(9,2)", "-1.25", ColumnType::Long, -2, 9, "-1.25", {-1, -1, -1, -1.25f, -1.25}},
    {"N92B", "numeric(9,2)", "1.07", ColumnType::Long, -2, 9, "1.06999999999999984013",
     {1, 1, 1, static_cast<float>(1.0699999999999998), 1.0699999999999998}},
    {"D42", "decimal(4,2)", "12.34", ColumnType::Long, -2, 9, "12.3399999999999998579",
     {12, 12, 12, static_cast<float>(12.34), 12.34}},
    {"N182", "numeric(18,2)", "50000000.00", ColumnType::Int64, -2, 19, "50000000",
     {SHRT_MAX, 50000000, 50000000, 5e7f, 5e7}},
    {"N184", "numeric(18,4)", "-123456789012.3456", ColumnType::Int64, -4, 17,
     "-123456789012.345581055",
     {SHRT_MIN, INT_MIN, -123456789012LL, static_cast<float>(-123456789012.34558),
      -123456789012.34558}},
    {"F", "float", "1.1", ColumnType::Float, 0, 15, "1.10000002384185791016",
     {1, 1, 1, 1.1f, static_cast<double>(1.1f)}},
    {"DP", "double precision not null", "0.5", ColumnType::Double, 0, 24, "0.5",
     {0, 0, 0, 0.5f, 0.5}},
    {"DBIG", "double precision", "1e300", ColumnType::Double, 0, 24, "1.0000000000000000525e+300",
     {SHRT_MAX, INT_MAX, int64Max, finf, 1e300}},
    {"DNEG", "double precision", "-1e300", ColumnType::Double, 0, 24,
     "-1.0000000000000000525e+300", {SHRT_MIN, INT_MIN, int64Min, -finf, -1e300}},
    {"DT", "date", "'2010-12-25'", ColumnType::Date, 0, 10, "25/12/2010", {}},
    {"TM", "time", "'14:05:09'", ColumnType::Time, 0, 13, "14:5:9", {}},
    {"TS", "timestamp", "'2010-12-25 14:05:09'", ColumnType::Timestamp, 0, 24,
     "25/12/2010 14:5:9", {}},
    {"BL", "blob sub_type text", "'hello'", ColumnType::Blob, 0, 8, "hello", {}},
    // The text ends at the first zero byte.
    {"BLZ", "blob sub_type text", "x'610062'", ColumnType::Blob, 0, 8, "a", {}},
};
// clang-format on
constexpr int columnCaseCount = static_cast<int>(std::size(columnCases));

// Position of a case in columnCases, which is also its column index in KindsTest, where the select
// lists the columns in table order. Gives -1 for an unknown name, so callers assert on the result
// before they use it.
int caseIndex(const char* name)
{
    for (int i = 0; i < columnCaseCount; ++i) {
        if (std::strcmp(columnCases[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// One table with a column for each entry of columnCases and a single row holding their literals.
// Column i of the current row belongs to columnCases[i], and the tests rely on that shared index.
class KindsTest : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the code below would go on with a connection or query that may not be ready.
        if (HasFatalFailure()) {
            return;
        }
        std::string create = "create table KINDS (";
        std::string names;
        std::string values;
        for (const auto& c : columnCases) {
            // Taken before names grows: it is empty only for the first column, which gets no
            // leading comma. The three strings are built in step, so names and values match by
            // position.
            const bool first = names.empty();
            create += std::string(first ? "" : ", ") + c.name + " " + c.declaration;
            names += std::string(first ? "" : ", ") + c.name;
            values += std::string(first ? "" : ", ") + c.literal;
        }
        create += ")";
        ASSERT_TRUE(exec({create, "insert into KINDS (" + names + ") values (" + values + ")"}));
        selectRow("select " + names + " from KINDS");
        ASSERT_EQ(query->columnCount(), columnCaseCount);
        for (int i = 0; i < columnCaseCount; ++i) {
            // Name, kind and scale are confirmed before any test reads a value, so a table row
            // that disagrees with the server fails here. The kinds are not obvious from the
            // declarations: numeric(4,2) arrives as a Short, decimal(4,2) as a Long.
            ASSERT_EQ(query->columnName(i), columnCases[i].name);
            ASSERT_EQ(query->columnType(i), columnCases[i].kind) << columnCases[i].name;
            ASSERT_EQ(entry(i).sqlscale, columnCases[i].scale) << columnCases[i].name;
        }
    }
};

// The lowest bit of sqltype is the null flag. This makes sure the table holds columns with and
// without it, so that the other tests of this fixture exercise both forms of type code.
TEST_F(KindsTest, RowsCoverNullableAndNotNullCodes)
{
    bool sawNullable = false;
    bool sawNotNull = false;
    for (int i = 0; i < columnCaseCount; ++i) {
        ((entry(i).sqltype & 1) != 0 ? sawNullable : sawNotNull) = true;
    }
    EXPECT_TRUE(sawNullable);
    EXPECT_TRUE(sawNotNull);
}

TEST_F(KindsTest, RawValueRecordsTheDisplayWidthOfEveryColumn)
{
    for (int i = 0; i < columnCaseCount; ++i) {
        SCOPED_TRACE(columnCases[i].name);
        // Reset for each column, so that a width left by the previous one cannot pass for this
        // one's.
        query->lastLength = -1;
        (void)query->rawValue(&entry(i));
        EXPECT_EQ(query->lastLength, query->displaySize(i));
        // The table's number is checked besides displaySize, so the two functions cannot agree on
        // a wrong width unnoticed.
        EXPECT_EQ(query->lastLength, columnCases[i].width);
    }
}

// rawValue returns a pointer into the slot where the stored bytes can be used as they are, and a
// pointer to a converted value where they cannot: scaled integers become a double; dates, times
// and blobs become text.
TEST_F(KindsTest, RawValuePointsAtTheSlotOrTheConvertedValue)
{
    for (int i = 0; i < columnCaseCount; ++i) {
        const ColumnCase& c = columnCases[i];
        SCOPED_TRACE(c.name);
        XSQLVAR& column = entry(i);
        const void* value = query->rawValue(&column);
        ASSERT_NE(value, nullptr);
        switch (c.kind) {
        case ColumnType::Text:
            EXPECT_EQ(value, column.sqldata);
            // Fixed text has no terminator in its slot, so the comparison takes a set number of
            // bytes and does not treat the pointer as a C string.
            EXPECT_EQ(std::string(static_cast<const char*>(value), std::strlen(c.text)), c.text);
            break;
        case ColumnType::Varchar:
            // The text starts behind the two-byte length word. It can be read as a C string
            // because rawValue puts a zero byte after it.
            EXPECT_EQ(value, column.sqldata + 2);
            EXPECT_STREQ(static_cast<const char*>(value), c.text);
            break;
        case ColumnType::Short:
        case ColumnType::Long:
        case ColumnType::Int64:
            // A negative scale changes what the pointer refers to: a double and no longer the
            // stored integer. A caller has to look at the scale before it reads through the
            // pointer.
            if (c.scale < 0) {
                double scaled = 0;
                // Copied out before scaledValue is called, so the comparison below does not depend
                // on whether the two calls share storage.
                std::memcpy(&scaled, value, sizeof scaled);
                EXPECT_EQ(scaled, c.numbers.d);
                EXPECT_EQ(scaled, query->scaledValue(&column));
            } else {
                EXPECT_EQ(value, column.sqldata);
            }
            break;
        case ColumnType::Float:
        // A float stays a four-byte float in its slot and is not widened, so the caller must read
        // it by the column's type.
        case ColumnType::Double: EXPECT_EQ(value, column.sqldata); break;
        case ColumnType::Timestamp:
        case ColumnType::Date:
        case ColumnType::Time:
        case ColumnType::Blob: EXPECT_STREQ(static_cast<const char*>(value), c.text); break;
        // The table has neither kind. They are listed, and there is no default label, so that a
        // compiler can warn when ColumnType gains a kind this switch does not handle.
        case ColumnType::Array:
        case ColumnType::Unknown: ADD_FAILURE() << "no such column in the table"; break;
        }
    }
}

TEST_F(KindsTest, TextOfEveryColumnIsTheSameThroughAsStringAndEveryTextGetter)
{
    for (int i = 0; i < columnCaseCount; ++i) {
        SCOPED_TRACE(columnCases[i].name);
        expectTexts(*query, i, columnCases[i].text, columnCases[i].width);
    }
}

TEST_F(KindsTest, NumericGettersGiveTheColumnsValueConvertedOrZero)
{
    for (int i = 0; i < columnCaseCount; ++i) {
        SCOPED_TRACE(columnCases[i].name);
        expectNumbers(*query, i, columnCases[i].numbers, columnCases[i].width);
    }
}

TEST_F(KindsTest, AsStringOnNumbersLeavesLastLengthAndConversionStorageAlone)
{
    for (int i = 0; i < columnCaseCount; ++i) {
        const ColumnCase& c = columnCases[i];
        SCOPED_TRACE(c.name);
        // Markers that no conversion of these columns would leave behind, set again for each
        // column so that any write to the three members shows.
        query->lastLength = -77;
        query->scaledNumber = 4.25;
        query->convertedText = "marker";
        EXPECT_EQ(query->asString(i), c.text);
        // Numbers are formatted straight from the slot and leave all three members alone. The
        // other kinds do record their width.
        if (support::kindOf(entry(i).sqltype).numeric) {
            EXPECT_EQ(query->lastLength, -77);
            EXPECT_EQ(query->scaledNumber, 4.25);
            EXPECT_EQ(query->convertedText, "marker");
        } else {
            EXPECT_EQ(query->lastLength, c.width);
        }
    }
}

// A consequence of asString not recording a width for numbers: lastLength keeps describing the
// last column read through a getter, here the date.
TEST_F(KindsTest, AsStringOfADoubleAfterGetDateKeepsTheDatesWidth)
{
    const int date = caseIndex("DT");
    const int dbl = caseIndex("DP");
    ASSERT_GE(date, 0);
    ASSERT_GE(dbl, 0);
    EXPECT_EQ(query->getDate(date), "25/12/2010");
    EXPECT_EQ(query->lastLength, 10);
    EXPECT_EQ(query->asString(dbl), "0.5");
    // Still the date's 10, not the 24 that a double's own width would be.
    EXPECT_EQ(query->lastLength, 10);
}

TEST_F(KindsTest, VaryingValueIsTerminatedInsideItsSlot)
{
    for (int i = 0; i < columnCaseCount; ++i) {
        const ColumnCase& c = columnCases[i];
        if (c.kind != ColumnType::Varchar) {
            continue;
        }
        SCOPED_TRACE(c.name);
        XSQLVAR& column = entry(i);
        // A length in bytes, so 3 for VU's two characters. The fill below runs from the end of the
        // text through the spare byte: for V8 with "xyz" it is 8 + 1 - 3 = 6 bytes, from offset 5
        // to offset 10 of the slot.
        const std::size_t length = std::strlen(c.text);
        // Whatever the fetch left behind the text must not show.
        std::memset(column.sqldata + 2 + length, 'Q',
                    static_cast<std::size_t>(column.sqllen) + 1 - length);
        const auto* text = static_cast<const char*>(query->rawValue(&column));
        // The terminator goes where the length word says the text ends. For VF, whose 8 bytes fill
        // the column, that is the spare byte behind them, so no text is lost.
        EXPECT_EQ(column.sqldata[2 + length], '\0');
        EXPECT_EQ(std::string(text), c.text);
        // A second call for the same row gives the same.
        EXPECT_EQ(query->getVarchar(i), c.text);
        EXPECT_EQ(query->getVarchar(i), c.text);
    }
}

TEST_F(KindsTest, FixedTextStopsAtItsLengthWhateverFollowsInTheRowBuffer)
{
    XSQLVAR& column = entry(0);
    // The test depends on the first entry being the not null char(5); reordering the table should
    // fail here and not further down.
    ASSERT_EQ(std::string(columnCases[0].name), "C5");
    char* const behind = column.sqldata + column.sqllen;
    // Overwrites the row buffer from the end of C5 to its last byte, the later columns' values
    // included. Only column 0 may be read after this.
    std::memset(behind, 'X', static_cast<std::size_t>(query->rowBuffer + rowBufferSize - behind));
    EXPECT_EQ(query->getText(0), "ab   ");
    EXPECT_EQ(query->asString(0), "ab   ");
    EXPECT_EQ(query->lastLength, 5);
}

TEST_F(KindsTest, ValuesAreReadFromTheSlotsAsTheyAreNow)
{
    // The getters convert the slot's current bytes; nothing is cached per row.
    const int index = caseIndex("N92");
    ASSERT_GE(index, 0);
    // At scale -2 the stored integer 12325 stands for 123.25; getLong cuts the fraction off and
    // gives 123.
    const ISC_LONG stored = 12325;
    std::memcpy(entry(index).sqldata, &stored, sizeof stored);
    EXPECT_EQ(query->asString(index), "123.25");
    EXPECT_EQ(query->getDouble(index), 123.25);
    EXPECT_EQ(query->getLong(index), 123);
}

// ---------------------------------------------------------------------------
// NULL values are read from the slots like any others

TEST_F(ValueTest, NullColumnsAreConvertedFromTheirSlotBytes)
{
    // The insert names only I, and the other columns have no default, so all nine are NULL.
    ASSERT_TRUE(exec({"create table NULLS (I integer, N numeric(9,2), V varchar(5), C char(3), "
                      "DT date, TM time, TS timestamp, F float, DP double precision)",
                      "insert into NULLS (I) values (null)"}));
    selectRow("select I, N, V, C, DT, TM, TS, F, DP from NULLS");
    const int columns = query->columnCount();
    ASSERT_EQ(columns, 9);
    for (int i = 0; i < columns; ++i) {
        SCOPED_TRACE(query->columnName(i));
        ASSERT_EQ(*entry(i).sqlind, -1) << "the row should hold NULL";
        query->lastLength = -1;
        (void)query->rawValue(&entry(i));
        // The width comes from the type, so a NULL has the same one as any value of its column.
        EXPECT_EQ(query->lastLength, query->displaySize(i));
        EXPECT_NO_THROW((void)query->asString(i));
        // What a NULL's slot holds is not laid down, so the text itself is not checked, only that
        // both ways of reading it agree.
        EXPECT_EQ(query->asString(i), query->getVarchar(i));
    }

    // Bytes put into the slots show through although the indicators say NULL.
    const ISC_LONG number = 25;
    std::memcpy(entry(0).sqldata, &number, sizeof number);
    EXPECT_EQ(query->asString(0), "25");
    EXPECT_EQ(query->getLong(0), 25);
    // The same four bytes as in column 0, read at scale -2: 25 becomes 0.25.
    std::memcpy(entry(1).sqldata, &number, sizeof number);
    EXPECT_EQ(query->asString(1), "0.25");
    const unsigned short length = 3;
    // A VARYING slot needs its length word as well as the text. No terminator is written here, as
    // reading the value supplies it.
    std::memcpy(entry(2).sqldata, &length, sizeof length);
    std::memcpy(entry(2).sqldata + 2, "abc", 3);
    EXPECT_EQ(query->asString(2), "abc");
    std::memcpy(entry(3).sqldata, "xy ", 3);
    EXPECT_EQ(query->asString(3), "xy ");
    std::tm day{};
    // std::tm counts years from 1900 and months from 0, so 110 and 11 mean December 2010.
    day.tm_year = 2010 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 25;
    ISC_DATE date = 0;
    isc_encode_sql_date(&day, &date);
    std::memcpy(entry(4).sqldata, &date, sizeof date);
    EXPECT_EQ(query->asString(4), "25/12/2010");
}

// ---------------------------------------------------------------------------
// Arrays

TEST_F(ValueTest, ArrayColumnYieldsNoValue)
{
    // A is left out of the insert and stays NULL; the test needs only the column's type, not any
    // elements.
    ASSERT_TRUE(
        exec({"create table ARR (K integer, A integer[3])", "insert into ARR (K) values (1)"}));
    selectRow("select A, K from ARR");
    ASSERT_EQ(query->columnType(0), ColumnType::Array);
    const int width = entry(0).sqllen;
    EXPECT_EQ(width, 8);

    query->lastLength = -5;
    // No value, but the width is recorded all the same. An unknown type code differs in this: it
    // records 0.
    EXPECT_EQ(query->rawValue(&entry(0)), nullptr);
    EXPECT_EQ(query->lastLength, width);
    EXPECT_EQ(query->arrayValue(&entry(0)), nullptr);

    expectNoValue(*query, 0, width);
    // The column beside it is unaffected.
    EXPECT_EQ(query->asString(1), "1");
}

// Runs with the array code both without and with the null flag, which must make no difference.
class ValueArrayCode : public ValueTest, public ::testing::WithParamInterface<int> {};

TEST_P(ValueArrayCode, GettersIgnoreTheArrayIdsBytes)
{
    // An id of non-zero bytes, so that the zeros from the numeric getters cannot come from reading
    // the slot.
    auto slot = slotOfBytes("\x01\x02\x03\x04\x05\x06\x07\x08");
    fabricate(GetParam(), 0, 8, slot.get());
    EXPECT_EQ(query->rawValue(&entry(0)), nullptr);
    expectNoValue(*query, 0, 8);
}

INSTANTIATE_TEST_SUITE_P(Codes, ValueArrayCode, ::testing::Values(SQL_ARRAY, SQL_ARRAY + 1),
                         fbtest::TypeCodeName{});

// ---------------------------------------------------------------------------
// Fabricated entries: codes, scales and slot contents a server never sends

class ValueUnknownCode : public ValueTest, public ::testing::WithParamInterface<int> {};

// Tries each unknown code twice: on an entry of the test's own, which rawValue accepts although it
// is not in the query's descriptor, and then through the getters, which take an index.
TEST_P(ValueUnknownCode, YieldsNoValueAndZeroWidth)
{
    const int code = GetParam();
    auto slot = slotOfBytes("\x11\x22\x33\x44\x55\x66\x77\x08");
    XSQLVAR var{};
    var.sqltype = static_cast<short>(code);
    var.sqllen = 8;
    var.sqldata = slot.get();
    query->lastLength = -1;
    EXPECT_EQ(query->rawValue(&var), nullptr);
    // Zero despite a sqllen of 8: for an unknown code the length is not taken over as a width.
    EXPECT_EQ(query->lastLength, 0);

    fabricate(code, 0, 8, slot.get());
    expectNoValue(*query, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, ValueUnknownCode, ::testing::Values(530, 531, 550, 551, 0, 999),
                         fbtest::TypeCodeName{});

// A stored double and what the getters make of it. There is no text field, as the test derives the
// expected text from the value.
struct DoubleCase {
    const char* name;
    double value;
    Numbers numbers;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the parameter. Without
// it the struct would be printed as raw bytes.
void PrintTo(const DoubleCase& c, std::ostream* out) { *out << c.name; }

// static_cast semantics, with floating values outside an integer's range
// saturating, NaN giving 0 and doubles beyond float's range giving infinities.
// One case a line, as a table.
// clang-format off
const DoubleCase doubleCases[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN(),
     {0, 0, 0, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()}},
    {"Infinity", inf, {SHRT_MAX, INT_MAX, int64Max, finf, inf}},
    {"MinusInfinity", -inf, {SHRT_MIN, INT_MIN, int64Min, -finf, -inf}},
    {"MaxDouble", std::numeric_limits<double>::max(), {SHRT_MAX, INT_MAX, int64Max, finf,
                                                        std::numeric_limits<double>::max()}},
    {"Plus1e39BeyondFloat", 1e39, {SHRT_MAX, INT_MAX, int64Max, finf, 1e39}},
    {"Minus1e39BeyondFloat", -1e39, {SHRT_MIN, INT_MIN, int64Min, -finf, -1e39}},
    {"Plus3e38WithinFloat", 3e38, {SHRT_MAX, INT_MAX, int64Max, 3e38f, 3e38}},
    {"LargestFloat", static_cast<double>(FLT_MAX),
     {SHRT_MAX, INT_MAX, int64Max, FLT_MAX, static_cast<double>(FLT_MAX)}},
    {"JustBeyondTheLargestFloat", std::nextafter(static_cast<double>(FLT_MAX), inf),
     {SHRT_MAX, INT_MAX, int64Max, finf, std::nextafter(static_cast<double>(FLT_MAX), inf)}},
    {"JustBelowTheLowestFloat", -std::nextafter(static_cast<double>(FLT_MAX), inf),
     {SHRT_MIN, INT_MIN, int64Min, -finf, -std::nextafter(static_cast<double>(FLT_MAX), inf)}},
    {"MinusZero", -0.0, {0, 0, 0, -0.0f, -0.0}},
    {"Minus0_9TruncatesToZero", -0.9, {0, 0, 0, -0.9f, -0.9}},
    {"Plus32767_9", 32767.9, {32767, 32767, 32767, 32767.9f, 32767.9}},
    {"Plus32768SaturatesShort", 32768.0, {SHRT_MAX, 32768, 32768, 32768.0f, 32768.0}},
    {"Minus32768_9", -32768.9, {SHRT_MIN, -32768, -32768, -32768.9f, -32768.9}},
    {"Minus32769SaturatesShort", -32769.0, {SHRT_MIN, -32769, -32769, -32769.0f, -32769.0}},
    {"TwoTo31SaturatesLong", 2147483648.0,
     {SHRT_MAX, INT_MAX, 2147483648LL, 2147483648.0f, 2147483648.0}},
    {"MinusTwoTo31Minus1SaturatesLong", -2147483649.0,
     {SHRT_MIN, INT_MIN, -2147483649LL, -2147483649.0f, -2147483649.0}},
    {"TwoTo63SaturatesInt64", 9223372036854775808.0,
     {SHRT_MAX, INT_MAX, int64Max, 9223372036854775808.0f, 9223372036854775808.0}},
    {"MinusTwoTo63IsExact", -9223372036854775808.0,
     {SHRT_MIN, INT_MIN, int64Min, -9223372036854775808.0f, -9223372036854775808.0}},
    {"LargestDoubleBelowTwoTo63", 9223372036854774784.0,
     {SHRT_MAX, INT_MAX, 9223372036854774784LL, 9223372036854774784.0f, 9223372036854774784.0}},
};
// clang-format on

/// A row of a fabricated-slot table and the null flag of the code it is read with.
template <typename Row>
class ValueSlotTest : public ValueTest,
                      public ::testing::WithParamInterface<std::tuple<Row, bool>> {
protected:
    // The this-> is required: GetParam comes from a base class that depends on Row, and an
    // unqualified name would not be looked up there.
    const Row& row() const { return std::get<0>(this->GetParam()); }
    /// `code` with the null flag of this case.
    int coded(int code) const { return code + (std::get<1>(this->GetParam()) ? 1 : 0); }
};

class ValueDoubleSlot : public ValueSlotTest<DoubleCase> {};

TEST_P(ValueDoubleSlot, ConvertsWithSaturation)
{
    const DoubleCase& c = row();
    auto slot = slotHolding(c.value);
    fabricate(coded(SQL_DOUBLE), 0, 8, slot.get());
    // The expected text comes from the reference formatter, so that NaN and the infinities are
    // covered without spelling them out in the table.
    const std::string text = printfFloating(c.value);
    expectTexts(*query, 0, text, 24);
    expectNumbers(*query, 0, c.numbers, 24);
}

// Combine runs each row twice, once with the plain type code and once with the null flag added,
// that is SQL_DOUBLE and SQL_DOUBLE + 1.
INSTANTIATE_TEST_SUITE_P(Doubles, ValueDoubleSlot,
                         ::testing::Combine(::testing::ValuesIn(doubleCases), ::testing::Bool()),
                         fbtest::RowNameAndNullFlag{});

// Like DoubleCase, but the value is stored in four bytes. The expected doubles are the widened
// float, static_cast<double>(3e38f), because 3e38 written as a double is a slightly different
// number.
struct FloatCase {
    const char* name;
    float value;
    Numbers numbers;
};

void PrintTo(const FloatCase& c, std::ostream* out) { *out << c.name; }

const FloatCase floatCases[] = {
    {"NaN",
     std::numeric_limits<float>::quiet_NaN(),
     {0, 0, 0, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()}},
    {"Plus3e38", 3e38f, {SHRT_MAX, INT_MAX, int64Max, 3e38f, static_cast<double>(3e38f)}},
    {"Minus3e38", -3e38f, {SHRT_MIN, INT_MIN, int64Min, -3e38f, static_cast<double>(-3e38f)}},
    {"Minus7_75", -7.75f, {-7, -7, -7, -7.75f, -7.75}},
    {"Infinity", finf, {SHRT_MAX, INT_MAX, int64Max, finf, inf}},
};

class ValueFloatSlot : public ValueSlotTest<FloatCase> {};

TEST_P(ValueFloatSlot, ConvertsWithSaturation)
{
    const FloatCase& c = row();
    auto slot = slotHolding(c.value);
    fabricate(coded(SQL_FLOAT), 0, 4, slot.get());
    // Widened to double before formatting, so the text shows the digits of the stored float: the
    // 1.1f of column F above reads 1.10000002384185791016.
    expectTexts(*query, 0, printfFloating(static_cast<double>(c.value)), 15);
    expectNumbers(*query, 0, c.numbers, 15);
}

INSTANTIATE_TEST_SUITE_P(Floats, ValueFloatSlot,
                         ::testing::Combine(::testing::ValuesIn(floatCases), ::testing::Bool()),
                         fbtest::RowNameAndNullFlag{});

struct IntegerCase {
    const char* name;
    // The type code without the null flag; coded() adds the flag for the second run of each row.
    short code;
    // Only a negative scale is applied. A positive one is ignored: 7 at scale 3 reads as 7, not
    // 7000.
    short scale;
    // The integer as it lies in the slot, before scaling. It must fit the width of its code, since
    // the test narrows it to that type.
    std::int64_t stored;
    const char* text;
    Numbers numbers;
};

void PrintTo(const IntegerCase& c, std::ostream* out) { *out << c.name; }

// One case a line, as a table.
// clang-format off
const IntegerCase integerCases[] = {
    {"ShortMinus5", SQL_SHORT, 0, -5, "-5", {-5, -5, -5, -5.0f, -5.0}},
    {"Short5AtScaleMinus1", SQL_SHORT, -1, 5, "0.5", {0, 0, 0, 0.5f, 0.5}},
    {"Short7AtScaleMinus2", SQL_SHORT, -2, 7, "0.0699999999999999927836",
     {0, 0, 0, static_cast<float>(0.06999999999999999), 0.06999999999999999}},
    {"ShortMinus123AtScaleMinus2", SQL_SHORT, -2, -123, "-1.22999999999999998224",
     {-1, -1, -1, static_cast<float>(-1.23), -1.23}},
    {"Short7AtScale3IsNotMultiplied", SQL_SHORT, 3, 7, "7", {7, 7, 7, 7.0f, 7.0}},
    {"ShortMin", SQL_SHORT, 0, SHRT_MIN, "-32768",
     {SHRT_MIN, SHRT_MIN, SHRT_MIN, -32768.0f, -32768.0}},
    {"Long7AtScale2IsNotMultiplied", SQL_LONG, 2, 7, "7", {7, 7, 7, 7.0f, 7.0}},
    {"LongMinus125AtScaleMinus2", SQL_LONG, -2, -125, "-1.25", {-1, -1, -1, -1.25f, -1.25}},
    {"Long107AtScaleMinus2", SQL_LONG, -2, 107, "1.06999999999999984013",
     {1, 1, 1, static_cast<float>(1.0699999999999998), 1.0699999999999998}},
    {"LongMax", SQL_LONG, 0, INT_MAX, "2147483647",
     {-1, INT_MAX, INT_MAX, 2147483647.0f, 2147483647.0}},
    {"Long100000AtScaleMinus1", SQL_LONG, -1, 100000, "10000", {10000, 10000, 10000, 1e4f, 1e4}},
    {"Int64FiveBillion", SQL_INT64, 0, 5000000000LL, "5000000000",
     {-3584, 705032704, 5000000000LL, 5e9f, 5e9}},
    {"Int64FiveBillionAtScaleMinus2", SQL_INT64, -2, 5000000000LL, "50000000",
     {SHRT_MAX, 50000000, 50000000, 5e7f, 5e7}},
    {"Int64Min", SQL_INT64, 0, int64Min, "-9223372036854775808",
     {0, 0, int64Min, -9223372036854775808.0f, -9223372036854775808.0}},
    {"Int64MaxAtScaleMinus18", SQL_INT64, -18, int64Max, "9.22337203685477646786",
     {9, 9, 9, static_cast<float>(9.2233720368547765), 9.2233720368547765}},
    {"Int64SevenAtScale1IsNotMultiplied", SQL_INT64, 1, 7, "7", {7, 7, 7, 7.0f, 7.0}},
};
// clang-format on

class ValueIntegerSlot : public ValueSlotTest<IntegerCase> {};

TEST_P(ValueIntegerSlot, ConvertsAtItsScale)
{
    const IntegerCase& c = row();
    std::unique_ptr<char[]> slot;
    short sqllen = 0;
    switch (c.code) {
    case SQL_SHORT:
        // The cast picks the template argument and with it the slot's size, which has to match the
        // sqllen set next to it.
        slot = slotHolding(static_cast<ISC_SHORT>(c.stored));
        sqllen = 2;
        break;
    case SQL_LONG:
        slot = slotHolding(static_cast<ISC_LONG>(c.stored));
        sqllen = 4;
        break;
    // SQL_INT64, the only other code in the table.
    default:
        slot = slotHolding(static_cast<ISC_INT64>(c.stored));
        sqllen = 8;
        break;
    }
    fabricate(coded(c.code), c.scale, sqllen, slot.get());
    // Computed from the entry, so it has to follow fabricate, which puts code, scale and length in
    // place.
    const int width = support::documentedWidth(entry(0));
    query->lastLength = -1;
    (void)query->rawValue(&entry(0));
    EXPECT_EQ(query->lastLength, width);
    EXPECT_EQ(query->displaySize(0), width);
    expectTexts(*query, 0, c.text, width);
    // Narrowing depends on the scale. LongMax at scale 0 keeps its low 16 bits, all ones, so
    // getShort gives -1. Five billion at scale -2 is first turned into the double 50000000, which
    // saturates to SHRT_MAX.
    expectNumbers(*query, 0, c.numbers, width);
}

INSTANTIATE_TEST_SUITE_P(Integers, ValueIntegerSlot,
                         ::testing::Combine(::testing::ValuesIn(integerCases), ::testing::Bool()),
                         fbtest::RowNameAndNullFlag{});

struct FixedTextCase {
    const char* name;
    // Built with an explicit length so that zero bytes inside survive. Its size becomes the
    // column's sqllen.
    std::string bytes;
    // What the getters return: the text ends at the first zero byte or at sqllen, whichever comes
    // first. Trailing blanks are kept.
    const char* text;
};

void PrintTo(const FixedTextCase& c, std::ostream* out) { *out << c.name; }

const FixedTextCase fixedTextCases[] = {
    {"TrailingBlanksKept", std::string("ab   ", 5), "ab   "},
    {"ZeroByteEndsIt", std::string("a\0b  ", 5), "a"},
    {"LeadingZeroByte", std::string("\0abcd", 5), ""},
    {"FullSlotWithoutTerminator", std::string("abcde", 5), "abcde"},
    {"EmptySlot", std::string(), ""},
};

class ValueFixedTextSlot : public ValueSlotTest<FixedTextCase> {};

TEST_P(ValueFixedTextSlot, NeverReadsPastItsLength)
{
    const FixedTextCase& c = row();
    // Exactly sqllen bytes on the heap: a read past them is reported.
    auto slot = slotOfBytes(c.bytes);
    // Slot and sqllen have the same size, so neither a terminator nor padding is there to stop a
    // reader. For EmptySlot even the first byte is out of bounds.
    const auto sqllen = static_cast<short>(c.bytes.size());
    fabricate(coded(SQL_TEXT), 0, sqllen, slot.get());
    expectTexts(*query, 0, c.text, sqllen);
    expectNumbers(*query, 0, {0, 0, 0, 0.0f, 0.0}, sqllen);
}

INSTANTIATE_TEST_SUITE_P(Texts, ValueFixedTextSlot,
                         ::testing::Combine(::testing::ValuesIn(fixedTextCases), ::testing::Bool()),
                         fbtest::RowNameAndNullFlag{});

class ValueFixedTextCode : public ValueTest, public ::testing::WithParamInterface<int> {};

TEST_P(ValueFixedTextCode, StopsAtItsLengthInsideALargerBuffer)
{
    // The bytes behind the slot are not zero.
    std::string padded = "ab   XXXXXXXXXXXX";
    // The entry points into the string's own buffer, so the string must stay unchanged and alive
    // while it is read. A reader that went too far would return an X here, which shows even in a
    // build without the address sanitizer.
    fabricate(GetParam(), 0, 5, padded.data());
    expectTexts(*query, 0, "ab   ", 5);
}

INSTANTIATE_TEST_SUITE_P(Codes, ValueFixedTextCode, ::testing::Values(SQL_TEXT, SQL_TEXT + 1),
                         fbtest::TypeCodeName{});

// A VARYING slot whose length word is chosen independently of its content, so that it can claim
// more than the slot holds.
struct VaryingCase {
    const char* name;
    unsigned short lengthWord;
    std::string bytes;
    // The column's declared length and the limit for the length word: 5 and 0xFFFF are both cut to
    // 4. With a sqllen of 0 the slot is just the length word and the byte for the terminator.
    short sqllen;
    const char* text;
};

void PrintTo(const VaryingCase& c, std::ostream* out) { *out << c.name; }

const VaryingCase varyingCases[] = {
    {"Empty", 0, "wxyz", 4, ""},
    {"Shorter", 2, "wxyz", 4, "wx"},
    {"FullLength", 4, "wxyz", 4, "wxyz"},
    {"OneAboveSqllen", 5, "wxyz", 4, "wxyz"},
    {"FarAboveSqllen", 0xFFFF, "wxyz", 4, "wxyz"},
    {"ZeroByteInsideTheText", 4, std::string("w\0yz", 4), 4, "w"},
    {"ZeroSqllen", 7, "", 0, ""},
};

class ValueVaryingSlot : public ValueSlotTest<VaryingCase> {};

TEST_P(ValueVaryingSlot, LengthWordIsClampedToItsSlot)
{
    const VaryingCase& c = row();
    const auto sqllen = static_cast<std::size_t>(c.sqllen);
    auto slot = varyingSlot(c.lengthWord, c.bytes, sqllen);
    // A copy taken before the first read, because rawValue writes into the slot. The explicit
    // length keeps the zero bytes of the length word.
    const std::string before(slot.get(), 2 + sqllen + 1);
    fabricate(coded(SQL_VARYING), 0, c.sqllen, slot.get());
    const auto* value = static_cast<const char*>(query->rawValue(&entry(0)));
    EXPECT_EQ(value, slot.get() + 2);
    // The width is the declared length, not the length of this value.
    EXPECT_EQ(query->lastLength, c.sqllen);
    const std::size_t clamped = std::min<std::size_t>(c.lengthWord, sqllen);
    EXPECT_EQ(slot[2 + clamped], '\0');
    // Nothing else in the slot is changed, the length word included.
    for (std::size_t k = 0; k < before.size(); ++k) {
        // The terminator is the single byte that may change, and it can replace a byte of old
        // content: in the Shorter case the length word 2 puts it at slot[4], where 'y' was.
        if (k != 2 + clamped) {
            EXPECT_EQ(slot[k], before[k]) << "byte " << k;
        }
    }
    // These calls read a slot that already has its terminator. They give the same text because the
    // length word was left as it was.
    expectTexts(*query, 0, c.text, c.sqllen);
    expectNumbers(*query, 0, {0, 0, 0, 0.0f, 0.0}, c.sqllen);
}

INSTANTIATE_TEST_SUITE_P(Texts, ValueVaryingSlot,
                         ::testing::Combine(::testing::ValuesIn(varyingCases), ::testing::Bool()),
                         fbtest::RowNameAndNullFlag{});

struct NonNumericCase {
    const char* name;
    short code;
    std::string bytes;  // the slot: as many bytes as sqllen says
    int width;
};

void PrintTo(const NonNumericCase& c, std::ostream* out) { *out << c.name; }

// Slot bytes that would read as non-zero numbers if reinterpreted.
const NonNumericCase nonNumericCases[] = {
    {"Timestamp", SQL_TIMESTAMP, "\x10\x20\x30\x40\x50\x60\x70\x01", 24},
    {"Date", SQL_TYPE_DATE, std::string("\x10\xD9\x00\x00", 4), 10},
    {"Time", SQL_TYPE_TIME, std::string("\x10\xD9\x00\x00", 4), 13},
};

class ValueNonNumericSlot : public ValueSlotTest<NonNumericCase> {};

TEST_P(ValueNonNumericSlot, GivesZeroFromEveryNumericGetter)
{
    const NonNumericCase& c = row();
    auto slot = slotOfBytes(c.bytes);
    // The sqllen follows from the bytes given: 8 for the timestamp, 4 for the date and the time.
    fabricate(coded(c.code), 0, static_cast<int>(c.bytes.size()), slot.get());
    expectNumbers(*query, 0, {0, 0, 0, 0.0f, 0.0}, c.width);
    // The bytes were picked to be non-zero, not to be a particular moment, so the text is only
    // compared between the two ways of reading it.
    EXPECT_EQ(query->asString(0), query->getVarchar(0));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValueNonNumericSlot,
                         ::testing::Combine(::testing::ValuesIn(nonNumericCases),
                                            ::testing::Bool()),
                         fbtest::RowNameAndNullFlag{});

// ---------------------------------------------------------------------------
// Column indices

TEST_F(ValueTest, IndicesOutsideTheResultThrowOutOfRange)
{
    // Bound, nothing executed yet.
    expectOutOfRange(*query, 0);
    expectOutOfRange(*query, -1);

    ASSERT_TRUE(
        exec({"create table T2 (A integer, B varchar(4))", "insert into T2 values (1, 'b')"}));
    selectRow("select A, B from T2");
    // Two columns, so 2 is the first index past the end. The extreme values would leave the
    // descriptor far behind if it were indexed before the check.
    for (const int index : {-1, 2, 3, INT_MIN, INT_MAX, 1000000}) {
        expectOutOfRange(*query, index);
    }
    // The refused calls have not disturbed the current row.
    EXPECT_EQ(query->asString(0), "1");
    EXPECT_EQ(query->asString(1), "b");
}

TEST_F(ValueTest, EveryIndexThrowsAfterAFailedExecute)
{
    ASSERT_TRUE(
        exec({"create table T2 (A integer, B varchar(4))", "insert into T2 values (1, 'b')"}));
    selectRow("select A, B from T2");
    // The failed statement replaces the earlier result: columns 0 and 1 were readable a moment ago
    // and must now be refused like any other index.
    ASSERT_TRUE(query->execute("select NOPE from T2"));
    for (const int index : {0, 1, 2, -1}) {
        expectOutOfRange(*query, index);
    }
    // Prepared and described, but the cursor never opened.
    selectRow("select A, B from T2");
    // Makes the client's Execute call fail after prepare and describe have succeeded, a state that
    // bad SQL alone would not reach.
    fbtest::faults::failCall(fbtest::ClientCall::Execute, isc_network_error);
    ASSERT_TRUE(query->execute("select A, B from T2"));
    // The column count is known here and the indices are still refused, so the getters' range
    // check cannot rest on columnCount alone.
    EXPECT_EQ(query->columnCount(), 2);
    for (const int index : {0, 1}) {
        expectOutOfRange(*query, index);
    }
}

TEST_F(ValueTest, EveryIndexThrowsWhenTheFirstExecuteFails)
{
    ASSERT_TRUE(query->execute("select NOPE from rdb$database"));
    expectOutOfRange(*query, 0);
}

TEST_F(ValueTest, EveryIndexThrowsAfterAStatementWithoutColumns)
{
    ASSERT_TRUE(exec({"create table T2 (A integer)", "insert into T2 values (1)"}));
    // A readable row comes first, so that columns left over from it would be noticed after the
    // update.
    selectRow("select A from T2");
    ASSERT_FALSE(query->execute("update T2 set A = 2")) << fbtest::statusText(status());
    expectOutOfRange(*query, 0);
}

TEST_F(ValueTest, EveryIndexThrowsAfterClose)
{
    ASSERT_TRUE(
        exec({"create table T2 (A integer, B varchar(4))", "insert into T2 values (1, 'b')"}));
    selectRow("select A, B from T2");
    // Close ends access to the row fetched before it, even though its column count and slots were
    // valid until then.
    query->close();
    for (const int index : {0, 1, -1}) {
        expectOutOfRange(*query, index);
    }
}

// Uses no fixture and no database: a query that was never initialised must refuse an index without
// touching a descriptor.
TEST(UnboundQuery, EveryIndexThrowsOutOfRange)
{
    auto query = std::make_unique<Query>();
    for (const int index : {0, 1, -1}) {
        expectOutOfRange(*query, index);
    }
    // make_unique value-initialises the query, and the refused calls leave lastLength as they
    // found it.
    EXPECT_EQ(query->lastLength, 0);
}

TEST_F(ValueTest, ValuesBeforeTheFirstFetchStayInsideTheirSlots)
{
    ASSERT_TRUE(exec({"create table T3 (V varchar(6), C char(4), I integer, N numeric(9,2), "
                      "D date, TM time, TS timestamp)",
                      "insert into T3 values ('abc', 'd', 1, 1.5, '2001-01-01', '01:02:03', "
                      "'2001-01-01 01:02:03')"}));
    // The first execute takes the row buffer. Then bytes no fetch has written:
    // the VARYING length word reads as 0x7878.
    ASSERT_FALSE(query->execute("select V from T3")) << fbtest::statusText(status());
    // The next execute lays its columns out over these bytes, so they stand in for values until
    // the first fetch.
    std::memset(query->rowBuffer, 'x', rowBufferSize);
    ASSERT_FALSE(query->execute("select V, C, I, N, D, TM, TS from T3"))
        << fbtest::statusText(status());
    // What they read is unspecified, but never more than the slots hold.
    const std::string varying = query->getVarchar(0);
    // The length word reads as 0x7878, which is 30840, and has to be cut to the 6 bytes that
    // varchar(6) declares.
    EXPECT_LE(varying.size(), 6u);
    EXPECT_EQ(entry(0).sqldata[2 + varying.size()], '\0');
    EXPECT_LE(query->getText(1).size(), 4u);
    for (int i = 0; i < query->columnCount(); ++i) {
        SCOPED_TRACE(query->columnName(i));
        // For the date and time columns the slots hold numbers no fetch supplied. Converting them
        // must still return some text and not throw.
        EXPECT_NO_THROW((void)query->asString(i));
        EXPECT_NO_THROW((void)query->getVarchar(i));
        EXPECT_EQ(query->lastLength, query->displaySize(i));
    }
    // The fetch writes the real row over the filler, after which the same entries give the
    // inserted values.
    ASSERT_TRUE(query->fetch()) << fbtest::statusText(status());
    EXPECT_EQ(query->getVarchar(0), "abc");
    EXPECT_EQ(query->getText(1), "d   ");
    // Stored as 150 at scale -2.
    EXPECT_EQ(query->asString(3), "1.5");
}

}  // namespace
