// Values bound to `?` markers: each kind of Parameter into each column kind it
// can fill, converted by Firebird's own rules (text as a literal of the
// column's type would convert); what it refuses and with which code; NULLs;
// blobs of any length with every byte; a count that does not match the
// markers; text that would be an injection if it were spliced; text longer
// than SQL text refused for every column but a BLOB.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "row_names.h"
#include "slot.h"
#include "status_codes.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

/// Table K: an ID and one column of each kind a marker can stand for.
struct Column {
    const char* name;
    const char* type;
};

// These rows are both the columns of table K and the parameters of NullRows, so a row added here
// is created and tested for NULL without further change. The names also serve as test names and
// must stay unique.
const Column columns[] = {
    {"C_SMALLINT", "SMALLINT"},
    {"C_INTEGER", "INTEGER"},
    {"C_BIGINT", "BIGINT"},
    {"C_NUM15_2", "NUMERIC(15,2)"},
    {"C_NUM4_1", "NUMERIC(4,1)"},
    {"C_DEC9_3", "DECIMAL(9,3)"},
    {"C_NUM18_2", "NUMERIC(18,2)"},
    {"C_FLOAT", "FLOAT"},
    {"C_DOUBLE", "DOUBLE PRECISION"},
    {"C_CHAR10", "CHAR(10)"},
    {"C_VARCHAR40", "VARCHAR(40)"},
    {"C_LONG_TEXT", "VARCHAR(32765)"},
    {"C_UTF8", "VARCHAR(5) CHARACTER SET UTF8"},
    {"C_DATE", "DATE"},
    {"C_TIME", "TIME"},
    {"C_TIMESTAMP", "TIMESTAMP"},
    {"C_BOOLEAN", "BOOLEAN"},
    {"C_TEXT_BLOB", "BLOB SUB_TYPE TEXT"},
    {"C_BLOB", "BLOB"},
};

// Finds a column by the text of its name, which gives a test the SQL type to cast to. A name
// missing from the table throws, so a misspelt row fails its test instead of building SQL with a
// wrong type. The reference points into the static array and stays valid.
const Column& columnNamed(const std::string& name)
{
    for (const Column& column : columns) {
        if (name == column.name) {
            return column;
        }
    }
    throw std::invalid_argument("no column " + name);
}

/// Every byte value, zero bytes included, over `size` bytes.
std::string everyByte(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Since 7 and 256 have no common factor, 256 consecutive bytes starting at a multiple of
        // 256 take all 256 values. Adding i / 256 shifts the pattern by one in the next block:
        // byte 0 is 0, byte 1 is 7 and byte 256 is 1. Blocks that were swapped or repeated next to
        // each other would therefore show in a comparison. Sizes below 256 hold just the start of
        // the pattern.
        bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
    }
    return bytes;
}

// The fixture shared by the suites below: table K takes one value per row in a chosen column, and
// table T serves the injection and count tests. store writes through markers and storedBytes reads
// a blob back through the client API.
class Parameters : public SessionTest {
protected:
    void createTables() override
    {
        std::string ddl = "CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY";
        for (const Column& column : columns) {
            // The first operand is a std::string so that the additions join text; two plain
            // literals could not be added. The first turn appends ", C_SMALLINT SMALLINT".
            ddl += std::string(", ") + column.name + " " + column.type;
        }
        // The parenthesis that closes K's column list is added here, after the loop. T has a
        // character column and a text blob, so both ways of sending text can be tried on it.
        ASSERT_TRUE(
            exec({ddl + ")", "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME "
                             "VARCHAR(40), NOTE BLOB SUB_TYPE TEXT, AMOUNT DOUBLE PRECISION)"}));
    }

    /// Stores `value` into a new row's `column`; true when execute failed.
    bool store(Query& q, int id, const std::string& column, const Parameter& value)
    {
        // The column name is spliced because a marker cannot stand for an identifier; the id and
        // the value go through markers. The columns of K that are not named stay NULL. Ids must
        // differ within a test, as ID is the primary key.
        return q.execute("INSERT INTO K (ID, " + column + ") VALUES (?, ?)", {id, value});
    }

    /// The row's `column` read back raw: every byte of a blob, through the
    /// Query's transaction. Empty for NULL, and fails the test then.
    std::string storedBytes(Query& q, int id, const std::string& column)
    {
        // execute returns true on failure, so the || skips the fetch when the statement did not
        // run.
        if (q.execute("SELECT " + column + " FROM K WHERE ID = ?", {id}) || !q.fetch()) {
            ADD_FAILURE() << "cannot read " << column << " of row " << id << ": "
                          << statusText(status());
            return {};
        }
        // The descriptor is read directly, not through the getters, so what is compared does not
        // depend on their conversions.
        const XSQLVAR& entry = q.sqlda->sqlvar[0];
        // An indicator of -1 marks NULL, and then sqldata holds no usable blob id.
        if (*entry.sqlind == -1) {
            ADD_FAILURE() << column << " of row " << id << " is NULL";
            return {};
        }
        // For a blob column the row carries an eight-byte blob id, not the contents, so this
        // helper works for blob columns and no others.
        auto id64 = support::readSlot<ISC_QUAD>(entry.sqldata);
        const faults::Untracked untracked;
        ISC_STATUS_ARRAY vector{};
        // The handle must be zero before isc_open_blob fills it in.
        isc_blob_handle blob = 0;
        std::string bytes;
        // The blob is opened in the Query's own transaction, which sees the row it has just stored
        // whether or not that is committed.
        if (isc_open_blob(vector, &q.dbHandle, &q.trHandle, &blob, &id64) != 0) {
            ADD_FAILURE() << "cannot open the blob: " << statusText(vector);
            return {};
        }
        // The length of a segment is an unsigned short, so 65535 is the largest buffer one call
        // can fill.
        std::string segment(65535, '\0');
        unsigned short length = 0;
        // A return of zero means a segment was read to its end; isc_segment means that the buffer
        // was filled and more of the same segment follows. In both cases `length` bytes are valid
        // and must be kept. Stopping at the first nonzero return would lose the rest of a segment
        // that did not fit.
        while (isc_get_segment(vector, &blob, &length, 65535, segment.data()) == 0
               || vector[1] == isc_segment) {
            bytes.append(segment, 0, length);
        }
        // The loop also ends on a real error, and the bytes read up to then would look like a
        // short blob. The end-of-blob code tells the two apart.
        EXPECT_EQ(vector[1], isc_segstr_eof) << statusText(vector);
        isc_close_blob(vector, &blob);
        return bytes;
    }
};

// ---- Each kind into each column kind it can fill -----------------------------

/// A value that fills a column. `text` is what the server's cast of the stored
/// value to VARCHAR(80) gives, and what it gives for `literal`, the SQL
/// literal that converts as the value must: so each row shows both what is
/// stored and that it is what the literal gives.
struct StoreCase {
    // `column` must be a name from `columns`. `literal` is spliced into the SQL as it stands, so
    // text rows carry their own quotes and double any quote inside. `kind` serves the failure
    // trace and plays no part in the checks.
    const char* name;
    const char* kind;  // the C++ kind the Parameter was made from
    Parameter value;
    const char* column;
    const char* text;
    const char* literal;
};

// GoogleTest finds this overload through the namespace of the type and uses it to print the
// parameter. Without it a failure would show the bytes of the struct.
void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

// Some rows fix a rule by their numbers. Halves round away from zero: 2.5 gives 3 and -2.5 gives
// -3 in integer columns, and the text 12345.675 gives 12345.68. Values for CHAR(10) come back
// padded to ten characters, as "42" followed by eight blanks. The same digits sent as text and as
// a double differ in NUMERIC(18,2): text keeps ...456.78, while the double gives ...456.80.
const StoreCase storeCases[] = {
    // bool
    {"BoolTrueIntoBoolean", "bool", true, "C_BOOLEAN", "TRUE", "true"},
    {"BoolFalseIntoBoolean", "bool", false, "C_BOOLEAN", "FALSE", "false"},
    {"BoolIntoVarchar", "bool", true, "C_VARCHAR40", "TRUE", "true"},
    {"BoolIntoChar", "bool", false, "C_CHAR10", "FALSE     ", "false"},
    {"BoolIntoTextBlob", "bool", true, "C_TEXT_BLOB", "TRUE", "true"},
    // integers: every C++ kind goes as a 64-bit integer
    {"ShortIntoSmallint", "short", short{-42}, "C_SMALLINT", "-42", "-42"},
    {"ShortIntoNumeric4_1", "short", short{42}, "C_NUM4_1", "42.0", "42"},
    {"ShortIntoChar", "short", short{42}, "C_CHAR10", "42        ", "42"},
    {"ShortIntoDouble", "short", short{32767}, "C_DOUBLE", "32767.00000000000", "32767"},
    {"IntIntoSmallint", "int", 42, "C_SMALLINT", "42", "42"},
    {"IntIntoInteger", "int", -700000, "C_INTEGER", "-700000", "-700000"},
    {"IntIntoNumeric15_2", "int", 42, "C_NUM15_2", "42.00", "42"},
    {"IntIntoDecimal9_3", "int", 42, "C_DEC9_3", "42.000", "42"},
    {"IntIntoFloat", "int", 42, "C_FLOAT", "42.000000", "42"},
    {"IntIntoVarchar", "int", 42, "C_VARCHAR40", "42", "42"},
    {"IntIntoTextBlob", "int", -7, "C_TEXT_BLOB", "-7", "-7"},
    {"IntIntoBlob", "int", 7, "C_BLOB", "7", "7"},
    {"LongIntoBigint", "long", 1099511627776L, "C_BIGINT", "1099511627776", "1099511627776"},
    {"LongIntoNumeric18_2", "long", -1099511627776L, "C_NUM18_2", "-1099511627776.00",
     "-1099511627776"},
    {"LongIntoVarchar", "long", 1099511627776L, "C_VARCHAR40", "1099511627776", "1099511627776"},
    {"LongLongMaxIntoBigint", "long long", LLONG_MAX, "C_BIGINT", "9223372036854775807",
     "9223372036854775807"},
    {"LongLongMinIntoBigint", "long long", LLONG_MIN, "C_BIGINT", "-9223372036854775808",
     "-9223372036854775808"},
    {"LongLongMaxIntoDouble", "long long", LLONG_MAX, "C_DOUBLE", "9.223372036854776e+18",
     "9223372036854775807"},
    {"LongLongIntoInteger", "long long", 42LL, "C_INTEGER", "42", "42"},
    // float and double, converted from their binary value
    {"FloatIntoFloat", "float", 0.5f, "C_FLOAT", "0.50000000", "cast(0.5 as float)"},
    {"FloatIntoDouble", "float", 0.5f, "C_DOUBLE", "0.5000000000000000", "0.5e0"},
    {"FloatIntoNumeric15_2", "float", 0.5f, "C_NUM15_2", "0.50", "0.5e0"},
    {"FloatIntoIntegerRounds", "float", 2.5f, "C_INTEGER", "3", "2.5e0"},
    {"FloatIntoVarchar", "float", 0.5f, "C_VARCHAR40", "0.50000000", "cast(0.5 as float)"},
    {"DoubleIntoDouble", "double", 2.5, "C_DOUBLE", "2.500000000000000", "2.5e0"},
    {"DoubleIntoFloat", "double", 2.5, "C_FLOAT", "2.5000000", "2.5e0"},
    {"DoubleIntoNumeric15_2", "double", 2.5, "C_NUM15_2", "2.50", "2.5e0"},
    {"DoubleIntoSmallintRounds", "double", -2.5, "C_SMALLINT", "-3", "-2.5e0"},
    {"DoubleIntoBigintRounds", "double", 2.5, "C_BIGINT", "3", "2.5e0"},
    {"DoubleIntoVarchar", "double", 2.5, "C_VARCHAR40", "2.500000000000000", "2.5e0"},
    {"DoubleIntoTextBlob", "double", 2.5, "C_TEXT_BLOB", "2.500000000000000", "2.5e0"},
    {"DoubleIntoChar", "double", 2.5, "C_CHAR10", "2.5000000 ", "2.5e0"},
    // A double on its way to a NUMERIC keeps only the digits a double holds:
    // the nearest double is ...456.75, which the server rounds in its own way.
    {"DoubleIntoNumeric18_2", "double", 1234567890123456.78, "C_NUM18_2", "1234567890123456.80",
     "1234567890123456.75e0"},
    // text, converted as the literal of the column's type
    {"TextIntoNumeric18_2Exactly", "const char*", "1234567890123456.78", "C_NUM18_2",
     "1234567890123456.78", "'1234567890123456.78'"},
    {"TextIntoNumeric15_2Rounds", "const char*", "12345.675", "C_NUM15_2", "12345.68",
     "'12345.675'"},
    {"TextWithExponentIntoNumeric", "const char*", "1e3", "C_NUM15_2", "1000.00", "'1e3'"},
    {"TextWithBlanksIntoNumeric", "const char*", " 3.14 ", "C_NUM15_2", "3.14", "' 3.14 '"},
    {"TextIntoNumeric4_1", "const char*", "-99.9", "C_NUM4_1", "-99.9", "'-99.9'"},
    {"TextIntoDecimal9_3Rounds", "const char*", "1.0005", "C_DEC9_3", "1.001", "'1.0005'"},
    {"TextIntoSmallint", "const char*", "42", "C_SMALLINT", "42", "'42'"},
    {"TextIntoInteger", "const char*", "-2147483648", "C_INTEGER", "-2147483648", "'-2147483648'"},
    {"TextIntoBigint", "const char*", "9223372036854775807", "C_BIGINT", "9223372036854775807",
     "'9223372036854775807'"},
    {"TextIntoDouble", "const char*", "2.5", "C_DOUBLE", "2.500000000000000", "'2.5'"},
    {"TextIntoFloat", "const char*", "2.5", "C_FLOAT", "2.5000000", "'2.5'"},
    {"TextWithQuoteIntoVarchar", "const char*", "O'Brien", "C_VARCHAR40", "O'Brien", "'O''Brien'"},
    {"TextIntoCharIsPadded", "const char*", "O'Brien", "C_CHAR10", "O'Brien   ", "'O''Brien'"},
    {"EmptyTextIntoVarchar", "const char*", "", "C_VARCHAR40", "", "''"},
    {"TextIntoDate", "const char*", "2010-12-25", "C_DATE", "2010-12-25", "'2010-12-25'"},
    {"TextIntoTime", "const char*", "14:05:09.1234", "C_TIME", "14:05:09.1234", "'14:05:09.1234'"},
    {"TextIntoTimestamp", "const char*", "2010-12-25 14:05:09.1234", "C_TIMESTAMP",
     "2010-12-25 14:05:09.1234", "'2010-12-25 14:05:09.1234'"},
    {"DateTextIntoTimestamp", "const char*", "2010-12-25", "C_TIMESTAMP",
     "2010-12-25 00:00:00.0000", "'2010-12-25'"},
    {"TextTrueIntoBoolean", "const char*", "true", "C_BOOLEAN", "TRUE", "'true'"},
    {"TextFalseIntoBoolean", "const char*", "FALSE", "C_BOOLEAN", "FALSE", "'FALSE'"},
    {"TextIntoTextBlob", "const char*", "blob text", "C_TEXT_BLOB", "blob text", "'blob text'"},
    {"EmptyTextIntoTextBlob", "const char*", "", "C_TEXT_BLOB", "", "''"},
    {"StringIntoVarchar", "std::string", std::string("O'Brien"), "C_VARCHAR40", "O'Brien",
     "'O''Brien'"},
    {"StringDayFirstIntoDate", "std::string", std::string("25.12.2010"), "C_DATE", "2010-12-25",
     "'25.12.2010'"},
    {"StringIntoTimeUnpadded", "std::string", std::string("14:5:9"), "C_TIME", "14:05:09.0000",
     "'14:5:9'"},
    {"StringIntoBlob", "std::string", std::string("binary"), "C_BLOB", "binary", "'binary'"},
    {"StringIntoTextBlob", "std::string", std::string("7"), "C_TEXT_BLOB", "7", "'7'"},
    {"StringViewMonthNameIntoDate", "std::string_view", std::string_view("25-Dec-2010"), "C_DATE",
     "2010-12-25", "'25-Dec-2010'"},
    {"StringViewIntoDouble", "std::string_view", std::string_view("0.000001"), "C_DOUBLE",
     "1.000000000000000e-06", "'0.000001'"},
    {"StringViewIntoLongVarchar", "std::string_view", std::string_view("abc"), "C_LONG_TEXT", "abc",
     "'abc'"},
};

class StoreRows : public Parameters, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreRows, FillTheColumnAsTheirLiteralWould)
{
    const StoreCase& c = GetParam();
    // The SQL type is needed for the inner cast of the literal below, so that the server converts
    // the literal to the column's own type first.
    const Column& column = columnNamed(c.column);
    SCOPED_TRACE(std::string(c.kind) + " into " + column.type);
    Query& q = session.bind();
    ASSERT_FALSE(store(q, 1, column.name, c.value)) << statusText(status());
    // For the row IntIntoNumeric15_2 this asks for CAST(C_NUM15_2 AS VARCHAR(80)) and CAST(CAST(42
    // AS NUMERIC(15,2)) AS VARCHAR(80)), and both must read "42.00". Casting the literal straight
    // to VARCHAR would give "42" and miss the column's scale.
    const std::string sql = std::string("SELECT CAST(") + column.name
                            + " AS VARCHAR(80)), CAST(CAST(" + c.literal + " AS " + column.type
                            + ") AS VARCHAR(80)) FROM K WHERE ID = ?";
    ASSERT_FALSE(q.execute(sql, {1})) << statusText(status());
    ASSERT_TRUE(q.fetch()) << statusText(status());
    // Two rows expect an empty text, so NULL is ruled out by the indicator instead of by the text
    // read back.
    EXPECT_EQ(*q.sqlda->sqlvar[0].sqlind, 0) << "stored NULL";
    EXPECT_EQ(q.asString(0), c.text) << "stored";
    // This checks the table as much as the library: if the server converts the literal differently
    // from `text`, the row's expectation is wrong, even where the stored value matches it.
    EXPECT_EQ(q.asString(1), c.text) << "the literal " << c.literal << " gives";
}

// The last argument builds the end of each test's name from its row. GoogleTest requires these
// names to be unique within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreRows, ::testing::ValuesIn(storeCases), fbtest::RowName{});

/// A value a column cannot take: execute returns true, the server's code is
/// among the vector's, and nothing is stored.
struct RefusedCase {
    // `code` may stand anywhere in the status vector, since the server can put a more general code
    // before it.
    const char* name;
    Parameter value;
    const char* column;
    ISC_STATUS code;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// A scaled column is limited by its stored integer: 4000 in NUMERIC(4,1) is stored as 40000, past
// the 32767 of a SMALLINT, and LLONG_MAX times 100 does not fit in 64 bits. The UTF8 column counts
// characters, so the six of "abcdef" exceed its five although their bytes would fit. 2023 and 1900
// are not leap years; 1900 is divisible by 100 but not by 400.
const RefusedCase refusedCases[] = {
    {"BoolIntoInteger", true, "C_INTEGER", isc_convert_error},
    {"BoolIntoDate", false, "C_DATE", isc_convert_error},
    {"IntIntoDate", 42, "C_DATE", isc_convert_error},
    {"IntIntoTime", 42, "C_TIME", isc_convert_error},
    {"IntIntoBoolean", 1, "C_BOOLEAN", isc_convert_error},
    {"IntOutOfSmallint", 70000, "C_SMALLINT", isc_numeric_out_of_range},
    {"LongOutOfInteger", 1099511627776L, "C_INTEGER", isc_numeric_out_of_range},
    {"LongLongOutOfNumeric18_2", LLONG_MAX, "C_NUM18_2", isc_numeric_out_of_range},
    {"ShortOutOfNumeric4_1", short{4000}, "C_NUM4_1", isc_numeric_out_of_range},
    {"FloatIntoBoolean", 0.5f, "C_BOOLEAN", isc_convert_error},
    {"DoubleIntoDate", 2.5, "C_DATE", isc_convert_error},
    {"DoubleIntoBoolean", 2.5, "C_BOOLEAN", isc_convert_error},
    {"DoubleOutOfFloat", 1e300, "C_FLOAT", isc_arith_except},
    {"TextNotANumber", "4x", "C_INTEGER", isc_convert_error},
    {"TextOutOfNumeric4_1", "99999", "C_NUM4_1", isc_numeric_out_of_range},
    {"TextNotADate", "2010-13-45", "C_DATE", isc_convert_error},
    {"TextNotATime", "25:00:00", "C_TIME", isc_convert_error},
    {"EmptyTextIntoDate", "", "C_DATE", isc_convert_error},
    {"TextNotABoolean", "maybe", "C_BOOLEAN", isc_convert_error},
    {"TextTooLongForChar", "12345678901", "C_CHAR10", isc_string_truncation},
    {"StringTooLongForVarchar", std::string(41, 'x'), "C_VARCHAR40", isc_string_truncation},
    {"StringViewOutOfDouble", std::string_view("1e999"), "C_DOUBLE", isc_arith_except},
    {"Utf8TextOfSixCharacters", "abcdef", "C_UTF8", isc_string_truncation},
    {"MalformedUtf8", "\xff\xfe", "C_UTF8", isc_malformed_string},
    // Out of the calendar: the client leaves these to the server, which refuses them.
    {"IsoDateOfALeapDayIn2023", "2023-02-29", "C_DATE", isc_convert_error},
    {"IsoDateOfALeapDayIn1900", "1900-02-29", "C_DATE", isc_convert_error},
    {"IsoDateOfYearZero", "0000-01-01", "C_DATE", isc_date_range_exceeded},
    {"IsoDateOfMonth13", "2010-13-01", "C_DATE", isc_convert_error},
    {"IsoTimeOfSecond60", "14:05:60", "C_TIME", isc_convert_error},
    {"IsoTimestampOfHour24", "2010-12-25 24:00:00", "C_TIMESTAMP", isc_convert_error},
};

class RefusedRows : public Parameters, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRows, AreRefusedByTheServerWithItsCode)
{
    const RefusedCase& c = GetParam();
    Query& q = session.bind();
    // Failure is expected, so the result must be true. EXPECT lets the test go on to the status
    // and the row count, which say more about what went wrong.
    EXPECT_TRUE(store(q, 1, c.column, c.value));
    // Word 1 is isc_dsql_error when the engine converts the message, the code
    // itself when it assigns the column, as for a literal.
    EXPECT_NE(status()[1], 0);
    EXPECT_TRUE(reports(status(), c.code)) << statusText(status());
    EXPECT_EQ(q.affectedRows(), 0);
    // The row must be missing altogether: a row with its ID and a NULL in the column would mean
    // that the bad value had been dropped silently.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM K"), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedRows, ::testing::ValuesIn(refusedCases), fbtest::RowName{});

void PrintTo(const Column& column, std::ostream* out) { *out << column.name; }

// Names each test after its column. The column names contain letters, digits and underscores
// alone, which GoogleTest accepts in a test name.
struct ColumnName {
    std::string operator()(const ::testing::TestParamInfo<Column>& info) const
    {
        return info.param.name;
    }
};

class NullRows : public Parameters, public ::testing::WithParamInterface<Column> {};

TEST_P(NullRows, NullAndANullTextStoreNull)
{
    const Column& column = GetParam();
    Query& q = session.bind();
    const char* const noText = nullptr;
    // Both forms of null go into one array, so that the same steps check the literal nullptr and a
    // const char* that happens to be null.
    const Parameter nulls[] = {nullptr, noText};
    int id = 0;
    for (const Parameter& value : nulls) {
        // The trace reads id before the next line raises it, so 0 stands for the first value and 1
        // for the second.
        SCOPED_TRACE(id == 0 ? "nullptr" : "a null const char*");
        // Raising the id first gives the rows 1 and 2, so the second insert does not break the
        // primary key.
        ASSERT_FALSE(store(q, ++id, column.name, value)) << statusText(status());
        // The question is put to the server with IS NULL, so the answer does not depend on how the
        // library reads a NULL. Both the id and the condition must match for the count to be 1.
        ASSERT_FALSE(q.execute(std::string("SELECT COUNT(*) FROM K WHERE ID = ? AND ") + column.name
                                   + " IS NULL",
                               {id}))
            << statusText(status());
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.getInt64(0), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryColumnKind, NullRows, ::testing::ValuesIn(columns), ColumnName{});

TEST_F(Parameters, TheIssuesExampleCompilesAndStoresEachValue)
{
    ASSERT_TRUE(exec("CREATE TABLE P (ID INTEGER, NAME VARCHAR(20), NOTE VARCHAR(20), RATIO "
                     "DOUBLE PRECISION)"));
    Query& q = session.bind();
    // One braced list mixes an integer, text with a quote, a null and a double, with no Parameter
    // written out by the caller.
    ASSERT_FALSE(q.execute("insert into P values (?, ?, ?, ?)", {42, "O'Brien", nullptr, 2.5}))
        << statusText(status());
    // The conditions sit in one WHERE clause, so the count is 1 just when all four values are
    // right together. 2.5 has an exact binary form, which makes the equality on RATIO dependable.
    EXPECT_EQ(
        committed("SELECT COUNT(*) FROM P WHERE ID = 42 AND NAME = 'O''Brien' AND NOTE IS NULL "
                  "AND RATIO = 2.5"),
        1);
}

/// Text that would change the statement if it were spliced into it.
struct Injection {
    const char* name;
    const char* text;
};

void PrintTo(const Injection& c, std::ostream* out) { *out << c.name; }

// Two rows close a quoted literal, one closes a list of values, and one is a lone question mark
// that must not be counted as a marker.
const Injection injections[] = {
    {"DropTable", "'; drop table T; --"},
    {"AlwaysTrue", "x' OR '1'='1"},
    {"AMarker", "?"},
    {"DeleteAfterTheValues", "1); DELETE FROM T; --"},
};

class InjectionRows : public Parameters, public ::testing::WithParamInterface<Injection> {};

TEST_P(InjectionRows, AreStoredAsText)
{
    const std::string text = GetParam().text;
    Query& q = session.bind();
    // This row gives the later checks something to lose: a DELETE or DROP that took effect would
    // change the final count or make it fail.
    ASSERT_TRUE(exec("INSERT INTO T (ID, NAME) VALUES (1, 'kept')"));
    ASSERT_FALSE(q.execute("INSERT INTO T (ID, NAME) VALUES (?, ?)", {2, text}))
        << statusText(status());
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = ?", {2})) << statusText(status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.getVarchar(0), text);
    // The same text is now used in a condition. Spliced between quotes, x' OR '1'='1 would match
    // both rows and count 2; as a bound value it matches the row that holds it, which gives 1.
    ASSERT_FALSE(q.execute("SELECT COUNT(*) FROM T WHERE NAME = ?", {text}))
        << statusText(status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.getInt64(0), 1) << "a marker compares as text too";
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 2) << "the table is still there, every row";
}

INSTANTIATE_TEST_SUITE_P(Injections, InjectionRows, ::testing::ValuesIn(injections),
                         fbtest::RowName{});

TEST_F(Parameters, TextKeepsItsZeroBytesInACharacterColumn)
{
    Query& q = session.bind();
    // The length is given because the constructor from a plain literal would stop at the first
    // zero byte and leave just "a".
    const std::string text("a\0b\0", 4);
    ASSERT_FALSE(store(q, 1, "C_VARCHAR40", text)) << statusText(status());
    // The server counts the stored bytes, which shows that the trailing zero byte arrived too: 4,
    // not 3 or 1.
    EXPECT_EQ(committed("SELECT OCTET_LENGTH(C_VARCHAR40) FROM K WHERE ID = 1"), 4);
    ASSERT_FALSE(q.execute("SELECT COUNT(*) FROM K WHERE C_VARCHAR40 = ?", {text}))
        << statusText(status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.getInt64(0), 1);
    // The reverse check: had the text been cut at its first zero byte on the way in, the stored
    // value would equal "a" and the count would be 1.
    ASSERT_FALSE(q.execute("SELECT COUNT(*) FROM K WHERE C_VARCHAR40 = ?", {"a"}))
        << statusText(status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.getInt64(0), 0) << "the text does not end at its first zero byte";
}

// ---- Blobs -------------------------------------------------------------------

/// Text for a blob column goes as a blob the client writes, in segments of at
/// most 65535 bytes, whatever its length.
struct BlobCase {
    // `segments` is the size divided by 65535 and rounded up, and so 0 for an empty text.
    const char* name;
    const char* column;
    std::size_t size;
    int segments;
};

void PrintTo(const BlobCase& c, std::ostream* out) { *out << c.name; }

// One mebibyte is 1048576 bytes: 16 full segments make 1048560, and the 16 bytes left need a
// seventeenth. 65536 bytes need a second segment for a single byte. The sizes 32767 and 32768 lie
// on either side of the longest SQL text, and both must go as a blob, because the column decides
// that and not the length.
const BlobCase blobCases[] = {
    {"OneMebibyteBinary", "C_BLOB", 1 << 20, 17},
    {"OneMebibyteText", "C_TEXT_BLOB", 1 << 20, 17},
    {"Empty", "C_BLOB", 0, 0},
    {"OneByte", "C_BLOB", 1, 1},
    {"LongestSqlText", "C_TEXT_BLOB", 32767, 1},
    {"PastTheLongestSqlText", "C_TEXT_BLOB", 32768, 1},
    {"OneFullSegment", "C_BLOB", 65535, 1},
    {"OneByteIntoASecondSegment", "C_BLOB", 65536, 2},
    {"TwoFullSegmentsAndOneByte", "C_BLOB", 65535 * 2 + 1, 3},
};

class BlobRows : public Parameters, public ::testing::WithParamInterface<BlobCase> {};

TEST_P(BlobRows, StoreEveryByteInSegmentsOfAtMost65535)
{
    const BlobCase& c = GetParam();
    Query& q = session.bind();
    const std::string bytes = everyByte(c.size);
    // The counting starts just before store, and the counts are read before storedBytes makes blob
    // calls of its own.
    const CallDeltas calls;
    ASSERT_FALSE(store(q, 1, c.column, bytes)) << statusText(status());
    // An empty text still creates and closes a blob, with no segment between, so that the column
    // holds an empty blob and not NULL.
    EXPECT_EQ(calls(ClientCall::CreateBlob), 1);
    EXPECT_EQ(calls(ClientCall::PutSegment), c.segments);
    EXPECT_EQ(calls(ClientCall::CloseBlob), 1);
    // A blob is finished by closing or by cancelling it. After a successful store the close must
    // be the one used, since a cancelled blob is discarded.
    EXPECT_EQ(calls(ClientCall::CancelBlob), 0);
    const std::string stored = storedBytes(q, 1, c.column);
    EXPECT_EQ(stored.size(), bytes.size());
    // The sizes are compared first for a readable message. The contents are compared inside
    // EXPECT_TRUE because EXPECT_EQ would print both texts on failure, up to a mebibyte each.
    EXPECT_TRUE(stored == bytes) << "the bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Blobs, BlobRows, ::testing::ValuesIn(blobCases), fbtest::RowName{});

TEST_F(Parameters, TextUpToTheLongestSqlTextGoesAsSqlText)
{
    Query& q = session.bind();
    const CallDeltas calls;
    // 32765 is the full declared length of C_LONG_TEXT, so the longest value that column can take
    // must travel without a blob.
    ASSERT_FALSE(store(q, 1, "C_LONG_TEXT", std::string(32765, 'x'))) << statusText(status());
    EXPECT_EQ(calls(ClientCall::CreateBlob), 0);
    EXPECT_EQ(committed("SELECT OCTET_LENGTH(C_LONG_TEXT) FROM K WHERE ID = 1"), 32765);
}

/// Text longer than SQL text can carry, for a column that is not a BLOB, and
/// the lengths the refusal gives: the column's and the text's, in characters,
/// or the longest SQL text for a column that is not character text.
struct OversizedCase {
    // `expected` and `actual` are the two numbers reported with isc_trunc_limits: the limit first,
    // then the length of the text.
    const char* name;
    const char* column;
    std::string text;
    ISC_STATUS expected;
    ISC_STATUS actual;
};

void PrintTo(const OversizedCase& c, std::ostream* out) { *out << c.name; }

// Repeats a piece of several bytes, which the fill constructor of std::string cannot do because it
// repeats a single char.
std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The texts are all longer than 32767 bytes. The first is 32765 letters and 3 blanks, 32768 in
// all, so trailing blanks are not forgiven. The UTF8 row holds 20000 two-byte characters: 40000
// bytes, reported as 20000 against a limit of 5. The date is 10 characters and 32758 blanks, and
// the boolean 4 and 40000, which gives 32768 and 40004.
const OversizedCase oversizedCases[] = {
    {"LongestVarcharWithBlanksPastIt", "C_LONG_TEXT", std::string(32765, 'y') + std::string(3, ' '),
     32765, 32768},
    {"Varchar40", "C_VARCHAR40", std::string(40000, 'z'), 40, 40000},
    {"Char10", "C_CHAR10", std::string(32768, 'c'), 10, 32768},
    {"Utf8CountsCharacters", "C_UTF8", repeated("\xC3\xA9", 20000), 5, 20000},
    // The longest text the server converts to a number, and to a date or a
    // boolean, as it reports a longer one.
    {"Integer", "C_INTEGER", std::string(40000, '1'), 52, 40000},
    {"Numeric", "C_NUM15_2", std::string(32768, '2'), 52, 32768},
    {"Double", "C_DOUBLE", std::string(32768, '3'), 52, 32768},
    {"Date", "C_DATE", "2024-02-29" + std::string(32758, ' '), 102, 32768},
    {"Boolean", "C_BOOLEAN", "true" + std::string(40000, ' '), 102, 40004},
};

class OversizedRows : public Parameters, public ::testing::WithParamInterface<OversizedCase> {};

TEST_P(OversizedRows, AreRefusedBeforeAnythingRunsAndNoBlobIsWritten)
{
    const OversizedCase& c = GetParam();
    Query& q = session.bind();
    const CallDeltas calls;
    ASSERT_TRUE(store(q, 1, c.column, c.text));
    // The vector alternates a tag with its value: isc_arg_gds comes before a code and
    // isc_arg_number before a number. The order of the codes is part of what is checked, and the
    // closing isc_arg_end makes sure that nothing follows the two lengths.
    const ISC_STATUS truncation[]
        = {isc_arg_gds, isc_dsql_error,   isc_arg_gds,      isc_sqlerr,  isc_arg_number,
           -303,        isc_arg_gds,      isc_arith_except, isc_arg_gds, isc_string_truncation,
           isc_arg_gds, isc_trunc_limits, isc_arg_number,   c.expected,  isc_arg_number,
           c.actual,    isc_arg_end};
    EXPECT_TRUE(std::equal(std::begin(truncation), std::end(truncation), status()))
        << statusText(status());
    // The counts are taken before the query below, which runs a statement of its own. Zero
    // executes shows that the refusal came from the client side, without a trip to run the insert.
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(calls(ClientCall::CreateBlob), 0);
    // The refused insert must also leave no row behind.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM K"), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, OversizedRows, ::testing::ValuesIn(oversizedCases),
                         fbtest::RowName{});

// ---- The count of values -----------------------------------------------------

/// A count of values that does not match the markers.
struct CountCase {
    // `markers` is the number of question marks in `sql`, written by hand so that the expected
    // report does not come from the code under test.
    const char* name;
    const char* sql;
    std::vector<Parameter> values;
    ISC_STATUS markers;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

// The rows cover too few, too many and no values, and values for a statement without markers. The
// row with a blob gives a third value after text meant for NOTE: the count must be checked before
// that text is written, or a blob would be created for a statement that never runs.
const CountCase countCases[] = {
    {"TooFew", "INSERT INTO T (ID, NAME) VALUES (?, ?)", {1}, 2},
    {"TooMany", "INSERT INTO T (ID, NAME) VALUES (?, ?)", {1, "one", "extra"}, 2},
    {"TooManyWithABlob",
     "INSERT INTO T (ID, NOTE) VALUES (?, ?)",
     {1, std::string(100, 'n'), 3},
     2},
    {"ValuesForNoMarker", "INSERT INTO T (ID) VALUES (1)", {1}, 0},
    {"NoValues", "INSERT INTO T (ID, NAME) VALUES (?, ?)", {}, 2},
    {"TooFewForASelect", "SELECT ID FROM T WHERE ID = ? OR NAME = ?", {1}, 2},
};

class CountRows : public Parameters, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountRows, AreTheClientsErrorAndRunNothing)
{
    const CountCase& c = GetParam();
    Query& q = session.bind();
    const CallDeltas calls;
    EXPECT_TRUE(q.execute(c.sql, c.values));
    // The two numbers after isc_dsql_wrong_param_num are the markers and then the values given:
    // for TooMany that is 2 and 3, for NoValues 2 and 0.
    const ISC_STATUS expected[] = {isc_arg_gds,    isc_dsql_error,
                                   isc_arg_gds,    isc_dsql_sqlda_err,
                                   isc_arg_gds,    isc_dsql_wrong_param_num,
                                   isc_arg_number, c.markers,
                                   isc_arg_number, static_cast<ISC_STATUS>(c.values.size()),
                                   isc_arg_end};
    // Copying both sides into vectors lets GoogleTest compare them word by word and print them
    // when they differ. The length is taken from `expected`, whose last word is isc_arg_end.
    EXPECT_EQ(std::vector<ISC_STATUS>(status(), status() + std::size(expected)),
              std::vector<ISC_STATUS>(std::begin(expected), std::end(expected)))
        << statusText(status());
    // Both execute calls are watched, so a statement run through either one would be noticed.
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(calls(ClientCall::Execute2), 0);
    EXPECT_EQ(calls(ClientCall::CreateBlob), 0);
    expectIndexRejected(q, 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountRows, ::testing::ValuesIn(countCases), fbtest::RowName{});

TEST_F(Parameters, TheCountReportIsWhatTheClientItselfSays)
{
    // The client's own answer to an execute given one value for two markers.
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY client{};
    // A reference is taken because the API wants the address of the handle itself.
    isc_db_handle& db = session.database().dbHandle;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    ASSERT_EQ(isc_start_transaction(client, &tr, 1, &db, 0, nullptr), 0);
    ASSERT_EQ(isc_dsql_allocate_statement(client, &db, &stmt), 0);
    // A length of 0 tells the client that the SQL text ends at its zero byte.
    ASSERT_EQ(isc_dsql_prepare(client, &tr, &stmt, 0, "INSERT INTO T (ID, NAME) VALUES (?, ?)",
                               SQL_DIALECT_V6, nullptr),
              0);
    ISC_LONG value = 1;
    ISC_SHORT indicator = 0;
    XSQLDA one{};
    one.version = SQLDA_VERSION1;
    // sqln is the room in the descriptor and sqld the number of entries in use. An XSQLDA has
    // space for one entry built in, so nothing needs to be allocated for a single value.
    one.sqln = one.sqld = 1;
    // The added 1 marks the value as nullable, which makes the client read sqlind; the indicator
    // of 0 then says that the value is not NULL.
    one.sqlvar[0].sqltype = SQL_LONG + 1;
    one.sqlvar[0].sqllen = sizeof value;
    one.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&value);
    one.sqlvar[0].sqlind = &indicator;
    // This must fail, and its status is the reference for the comparison below. Success would
    // leave nothing to compare with.
    EXPECT_NE(isc_dsql_execute(client, &tr, &stmt, SQLDA_VERSION1, &one), 0);
    // Clean-up gets a vector of its own because each API call overwrites the one it is given, and
    // `client` still has to hold the refusal.
    ISC_STATUS_ARRAY scratch{};
    isc_dsql_free_statement(scratch, &stmt, DSQL_drop);
    isc_rollback_transaction(scratch, &tr);

    Query& q = session.bind();
    EXPECT_TRUE(q.execute("INSERT INTO T (ID, NAME) VALUES (?, ?)", {1}));
    // The message text and the codes are both compared, so neither a wrong number in the message
    // nor a different code behind similar words can pass.
    EXPECT_EQ(statusText(status()), statusText(client));
    EXPECT_EQ(errorCodes(status()), errorCodes(client));
}

TEST_F(Parameters, MoreMarkersThanTheFirstDescriptorHoldsAreDescribedAgain)
{
    // One marker stands here and the loop adds 39, which makes forty. The values are 1 to 40 in
    // the same order as the markers.
    std::string sql = "SELECT 1 FROM RDB$DATABASE WHERE 1 IN (?";
    std::vector<Parameter> values{1};
    for (int i = 1; i < 40; ++i) {
        sql += ", ?";
        values.emplace_back(i + 1);
    }
    sql += ")";
    Query& q = session.bind();
    {
        const CallDeltas calls;
        // Two values for forty markers fail on the count, but the statement has been prepared and
        // its markers described by then.
        EXPECT_TRUE(q.execute(sql, {1, 2}));
        EXPECT_EQ(calls(ClientCall::DescribeBind), 2) << "room for two, then for all forty";
        EXPECT_TRUE(reports(status(), isc_dsql_wrong_param_num));
    }
    {
        // A fresh object starts the counts again from here, so the calls of the failed execute
        // above are left out.
        const CallDeltas calls;
        ASSERT_FALSE(q.execute(sql, values)) << statusText(status());
        // The SQL text is the same, so the statement prepared by the failed execute is used again
        // together with its description of all forty markers. A wrong count must not throw either
        // of them away.
        EXPECT_EQ(calls(ClientCall::Prepare), 0);
        EXPECT_EQ(calls(ClientCall::DescribeBind), 0);
        ASSERT_TRUE(q.fetch());
        // The value 1 is among the forty and RDB$DATABASE has one row, so the query returns its
        // constant 1.
        EXPECT_EQ(q.getLong(0), 1);
    }
}

}  // namespace
}  // namespace fbtest
