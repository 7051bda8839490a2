// Query::text and isNull over real rows of every kind a Firebird 3 select
// returns: the text of each value, NULL beside it, the round trip of the
// text through the server's CAST (on the client for FLOAT and DOUBLE), and
// values with zero bytes compared byte for byte.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_admin.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "sql_literal.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

using fbtest::CallDeltas;
using fbtest::ClientCall;
namespace faults = fbtest::faults;

/// How a kind's texts are shown to give back the stored value.
enum class RoundTrip {
    Cast,       ///< the server's CAST('<text>' AS <type>) equals the stored value
    FromChars,  ///< std::from_chars of the text gives the slot's bits
    Bytes,      ///< SQL text cannot carry the value: its bytes are compared
};

struct Value {
    // Pasted into the insert unquoted, so string values bring their own quotes and an expression
    // such as 1 / 3e0 also works.
    std::string literal;  ///< SQL that stores it
    // A std::string and not a char pointer, because octet and blob values contain zero bytes.
    std::string text;     ///< what text() gives
};

struct Kind {
    const char* name;  ///< of the case, an identifier
    std::string type;  ///< the column's declared type
    // Selects the check that GiveBackTheStoredValue applies to this kind.
    RoundTrip roundTrip;
    // Their order matters: the value at index v is stored in the row with K = v + 1.
    std::vector<Value> values;
};

// The length is passed because building a string from the pointer alone would stop at the first
// zero: "a\0b\0" would shrink to "a".
std::string bytes(const char* text, std::size_t length) { return std::string(text, length); }

// Values sit at the edges of each type. A numeric(4,2) is kept in a smallint, so -327.68, stored
// as -32768, fits although it has five digits. The lowest bigint is written as
// -9223372036854775807 - 1, since the minus is an operator and 9223372036854775808 alone would not
// fit. A float has 24 bits of precision, so 16777217 comes back as 16777216. The char(5) value
// 'ab' gains three blanks, whereas a varchar keeps its length. FLOAT and DOUBLE take from_chars
// and octets and blobs take Bytes; the other kinds use the server's cast.
std::vector<Kind> kinds()
{
    return {
        {"Smallint",
         "smallint",
         RoundTrip::Cast,
         {{"-32768", "-32768"}, {"32767", "32767"}, {"0", "0"}, {"-5", "-5"}}},
        {"Integer",
         "integer",
         RoundTrip::Cast,
         {{"-2147483648", "-2147483648"}, {"2147483647", "2147483647"}, {"100000", "100000"}}},
        {"Bigint",
         "bigint",
         RoundTrip::Cast,
         {{"-9223372036854775807 - 1", "-9223372036854775808"},
          {"9223372036854775807", "9223372036854775807"},
          {"5000000000", "5000000000"},
          {"0", "0"}}},
        {"Numeric4_2InASmallint",
         "numeric(4,2)",
         RoundTrip::Cast,
         {{"-327.68", "-327.68"},
          {"327.67", "327.67"},
          {"0.10", "0.10"},
          {"-0.05", "-0.05"},
          {"0", "0.00"},
          {"1.5", "1.50"}}},
        {"Numeric4_1",
         "numeric(4,1)",
         RoundTrip::Cast,
         {{"-3276.8", "-3276.8"}, {"123.4", "123.4"}, {"0.5", "0.5"}}},
        {"Numeric4_4",
         "numeric(4,4)",
         RoundTrip::Cast,
         {{"-0.1234", "-0.1234"}, {"0.0001", "0.0001"}}},
        {"Numeric9_2InAnInteger",
         "numeric(9,2)",
         RoundTrip::Cast,
         {{"-21474836.48", "-21474836.48"},
          {"21474836.47", "21474836.47"},
          {"0.07", "0.07"},
          {"1.07", "1.07"},
          {"-1.25", "-1.25"}}},
        {"Decimal9_3",
         "decimal(9,3)",
         RoundTrip::Cast,
         {{"123456.789", "123456.789"}, {"-0.001", "-0.001"}}},
        {"Numeric15_2",
         "numeric(15,2)",
         RoundTrip::Cast,
         {{"1234567890123.45", "1234567890123.45"}}},
        {"Numeric18_2InABigint",
         "numeric(18,2)",
         RoundTrip::Cast,
         {{"0.10", "0.10"},
          {"1234567890123456.78", "1234567890123456.78"},
          {"-92233720368547758.07 - 0.01", "-92233720368547758.08"},
          {"92233720368547758.07", "92233720368547758.07"}}},
        {"Numeric18_4",
         "numeric(18,4)",
         RoundTrip::Cast,
         {{"-123456789012.3456", "-123456789012.3456"},
          {"12345678901234.5678", "12345678901234.5678"}}},
        {"Numeric18_18",
         "numeric(18,18)",
         RoundTrip::Cast,
         {{"-9.223372036854775807 - 0.000000000000000001", "-9.223372036854775808"},
          {"9.223372036854775807", "9.223372036854775807"},
          {"-0.000000000000000001", "-0.000000000000000001"},
          {"0", "0.000000000000000000"}}},
        {"Date",
         "date",
         RoundTrip::Cast,
         {{"'0001-01-01'", "0001-01-01"},
          {"'9999-12-31'", "9999-12-31"},
          {"'1858-11-17'", "1858-11-17"},
          {"'1858-11-16'", "1858-11-16"},
          {"'2000-02-29'", "2000-02-29"},
          {"'1900-03-01'", "1900-03-01"},
          {"'2/1/2020'", "2020-02-01"}}},
        {"Time",
         "time",
         RoundTrip::Cast,
         {{"'00:00:00.0000'", "00:00:00.0000"},
          {"'23:59:59.9999'", "23:59:59.9999"},
          {"'14:05:09.1234'", "14:05:09.1234"},
          {"'12:00:00.0001'", "12:00:00.0001"},
          {"'14:05:09'", "14:05:09.0000"}}},
        {"Timestamp",
         "timestamp",
         RoundTrip::Cast,
         {{"'0001-01-01 00:00:00.0000'", "0001-01-01 00:00:00.0000"},
          {"'9999-12-31 23:59:59.9999'", "9999-12-31 23:59:59.9999"},
          {"'2011-02-01 03:04:05.1234'", "2011-02-01 03:04:05.1234"},
          {"'2010-12-25 14:05:09'", "2010-12-25 14:05:09.0000"}}},
        {"Boolean", "boolean", RoundTrip::Cast, {{"true", "true"}, {"false", "false"}}},
        {"Char5",
         "char(5) character set none",
         RoundTrip::Cast,
         {{"'ab'", "ab   "}, {"''", "     "}, {"'abcde'", "abcde"}, {"'it''s'", "it's "}}},
        {"Varchar8",
         "varchar(8) character set none",
         RoundTrip::Cast,
         {{"''", ""}, {"'xyz'", "xyz"}, {"'abcdefgh'", "abcdefgh"}, {"'  pad  '", "  pad  "}}},
        {"Float",
         "float",
         RoundTrip::FromChars,
         {{"1.1", "1.1"},
          {"0.5", "0.5"},
          {"-0e0", "-0"},
          {"3.4028234e38", "3.4028235e+38"},
          {"1.17549435e-38", "1.1754944e-38"},
          {"16777217", "16777216"}}},
        {"DoublePrecision",
         "double precision",
         RoundTrip::FromChars,
         {{"0.1", "0.1"},
          {"1e300", "1e+300"},
          {"-1e300", "-1e+300"},
          {"-0e0", "-0"},
          {"2.5", "2.5"},
          {"1 / 3e0", "0.3333333333333333"},
          {"123456789.123", "123456789.123"}}},
        {"Char4OfOctets",
         "char(4) character set octets",
         RoundTrip::Bytes,
         {{"x'61006200'", bytes("a\0b\0", 4)}, {"x'00'", bytes("\0\0\0\0", 4)}}},
        {"Varchar6OfOctets",
         "varchar(6) character set octets",
         RoundTrip::Bytes,
         {{"x'00610062'", bytes("\0a\0b", 4)},
          {"x'000000000000'", bytes("\0\0\0\0\0\0", 6)},
          {"x''", ""}}},
        {"TextBlob",
         "blob sub_type text",
         RoundTrip::Bytes,
         {{"'hello'", "hello"}, {"''", ""}, {"x'610062'", bytes("a\0b", 3)}}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Kind.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name << " (" << kind.type << ")"; }

/// Table KIND of the case's kind: (K, V) with K = 0 for the NULL row and 1, 2
/// ... for the values in order.
class TextRows : public fbtest::QueryTest, public ::testing::WithParamInterface<Kind> {
protected:
    // Fills the table through an attachment of its own, which is opened and closed inside this
    // method.
    void createTables() override
    {
        const faults::Untracked untracked;
        ISC_STATUS_ARRAY status{};
        isc_db_handle db = 0;
        // On failure this returns from createTables at once, before any statement could use the
        // null handle.
        ASSERT_TRUE(support::attachDatabase(path(), user(), password(), db, status))
            << fbtest::statusText(status);
        const Kind& kind = GetParam();
        std::vector<std::string> statements
            = {"create table KIND (K integer not null, V " + kind.type + ")",
               "insert into KIND values (0, null)"};
        // Key 0 is taken by the NULL row, so the value at index 0 gets key 1. castEqualsStored is
        // later called with the same v + 1.
        for (std::size_t v = 0; v < kind.values.size(); ++v) {
            statements.push_back("insert into KIND values (" + std::to_string(v + 1) + ", "
                                 + kind.values[v].literal + ")");
        }
        for (const std::string& sql : statements) {
            // A failed statement is reported and the loop goes on, so one run shows every literal
            // that the server rejects.
            std::string error;
            EXPECT_TRUE(support::runStatement(db, sql, error)) << error;
        }
        isc_detach_database(status, &db);
    }

    /// Whether CAST('<text>' AS <type>) equals row `key`'s value on the server.
    bool castEqualsStored(std::size_t key, const std::string& text)
    {
        // The second Query is bound on first use and then reused for the remaining values. Kinds
        // that are not checked by a cast never create it.
        if (check == nullptr) {
            check = &session.bind();
        }
        // The server does the comparison. K picks one row, so the count is 1 on a match and 0
        // otherwise. sqlLiteral doubles the quote in it's, which would otherwise end the literal
        // early. SQL equality ignores trailing blanks, so the padding of a char(5) is pinned by
        // the exact text in GiveTheirTextAndTheirNull.
        const std::string sql = "select count(*) from KIND where K = " + std::to_string(key)
                                + " and V = cast(" + support::sqlLiteral(text) + " as "
                                + GetParam().type + ")";
        // execute returns a true value on failure and fetch returns false without a row. Either
        // one is reported with the SQL, so it cannot be mistaken for a plain mismatch.
        if (check->execute(sql) || !check->fetch()) {
            ADD_FAILURE() << sql << ": " << fbtest::statusText(status());
            return false;
        }
        return check->getInt64(0) == 1;
    }

    Query* check = nullptr;
};

/// The slot's value read as Floating, and the same bits from the text.
template <typename Floating>
void expectSameBits(const char* slot, const std::string& text)
{
    Floating stored;
    // Copied rather than read through a cast pointer, which would break the aliasing rules for a
    // char buffer.
    std::memcpy(&stored, slot, sizeof stored);
    Floating back{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    // Leaves this helper only; the calling test continues with its next row.
    ASSERT_EQ(result.ec, std::errc()) << text;
    // from_chars stops quietly at the first character it cannot use, so the end pointer must show
    // that the whole text was consumed.
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    // Bits are compared because == treats -0 and 0 as equal, and the text "-0" has to bring back
    // the sign.
    EXPECT_EQ(std::memcmp(&stored, &back, sizeof stored), 0) << text << " reads back otherwise";
}

TEST_P(TextRows, GiveTheirTextAndTheirNull)
{
    const Kind& kind = GetParam();
    ASSERT_FALSE(query->execute("select K, V from KIND order by K"))
        << fbtest::statusText(status());
    // Ordering by K puts the NULL row first, so it is checked before the loop walks the values in
    // step with the rows.
    ASSERT_TRUE(query->fetch()) << fbtest::statusText(status());
    EXPECT_TRUE(query->isNull(1));
    EXPECT_FALSE(query->text(1).has_value());
    EXPECT_FALSE(query->isNull(0)) << "K is not nullable";
    EXPECT_EQ(query->text(0), "0");
    for (const Value& value : kind.values) {
        SCOPED_TRACE(value.literal);
        ASSERT_TRUE(query->fetch()) << fbtest::statusText(status());
        // Marker values: text() must write neither of these members, and any write would replace
        // -7 or "kept".
        query->lastLength = -7;
        query->convertedText = "kept";
        // Created after the fetch, so the counts cover just the isNull and text calls below.
        const CallDeltas calls;
        EXPECT_FALSE(query->isNull(1));
        const std::optional<std::string> text = query->text(1);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, value.text);
        EXPECT_EQ(query->lastLength, -7) << "text() set lastLength";
        EXPECT_EQ(query->convertedText, "kept") << "text() used the conversion storage";
        // Dates and times must be turned into text without the client library's decode functions,
        // so all three counts stay at 0.
        EXPECT_EQ(calls(ClientCall::DecodeSqlDate) + calls(ClientCall::DecodeSqlTime)
                      + calls(ClientCall::DecodeTimestamp),
                  0);
    }
    // The table holds the NULL row and one row per value, so nothing may be left.
    EXPECT_FALSE(query->fetch());
}

TEST_P(TextRows, GiveBackTheStoredValue)
{
    const Kind& kind = GetParam();
    ASSERT_FALSE(query->execute("select K, V from KIND where K > 0 order by K"))
        << fbtest::statusText(status());
    // Collected first: the casts run on a Query of their own, beside this cursor.
    std::vector<std::string> texts;
    while (query->fetch()) {
        // value() throws if the text is missing, which fails the test here instead of passing on
        // an empty string.
        const std::string text = query->text(1).value();
        texts.push_back(text);
        // The slot belongs to the current row and the next fetch overwrites it, so the bits must
        // be compared inside this loop.
        const XSQLVAR& column = query->sqlda->sqlvar[1];
        if (kind.roundTrip == RoundTrip::FromChars) {
            // V is nullable, so its sqltype carries the flag bit; without the mask a FLOAT would
            // be read as a double.
            if ((column.sqltype & ~1) == SQL_FLOAT) {
                expectSameBits<float>(column.sqldata, text);
            } else {
                expectSameBits<double>(column.sqldata, text);
            }
        }
    }
    // fetch returns false at the end and on an error alike, so the count reveals a cursor that
    // broke off early. It also keeps the index into kind.values in range below.
    ASSERT_EQ(texts.size(), kind.values.size()) << fbtest::statusText(status());
    for (std::size_t v = 0; v < texts.size(); ++v) {
        SCOPED_TRACE(texts[v]);
        if (kind.roundTrip == RoundTrip::Cast) {
            EXPECT_TRUE(castEqualsStored(v + 1, texts[v]));
        } else if (kind.roundTrip == RoundTrip::Bytes) {
            EXPECT_EQ(texts[v], kind.values[v].text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextRows, ::testing::ValuesIn(kinds()), fbtest::RowName{});

// ---------------------------------------------------------------------------
// Blobs: every byte, and failures that leave no text

class BlobTextRows : public fbtest::QueryTest {};

TEST_F(BlobTextRows, EveryByteOfEverySubtypeIsKept)
{
    std::string allBytes;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    ASSERT_TRUE(exec("create table B (K integer, T blob sub_type text, BIN blob sub_type binary)"));
    // The second segment starts with a zero byte, so the expected five bytes require both joining
    // the segments and carrying on past the zero.
    ASSERT_TRUE(insertBlobSegments("insert into B (K, T) values (1, ?)", {"ab", bytes("\0cd", 3)}));
    // Two segments of 256 bytes each, so every byte value also occurs after a segment boundary.
    ASSERT_TRUE(insertBlobSegments("insert into B (K, BIN) values (2, ?)", {allBytes, allBytes}));
    selectRow("select T, BIN from B where K = 1");
    EXPECT_EQ(query->text(0), bytes("ab\0cd", 5));
    EXPECT_EQ(query->getBlob(0), "ab") << "getBlob still stops at the zero byte";
    EXPECT_TRUE(query->isNull(1));
    EXPECT_FALSE(query->text(1).has_value());
    selectRow("select T, BIN from B where K = 2");
    EXPECT_TRUE(query->isNull(0));
    EXPECT_EQ(query->text(1), allBytes + allBytes);
}

// A client call of reading a blob that fails, and the closes and cancels that follow it.
struct BlobFailure {
    const char* name;
    ClientCall call;
    // The code placed in the status vector, which must still be there after the exception.
    ISC_STATUS code;
    int closes;
    int cancels;
};

void PrintTo(const BlobFailure& failure, std::ostream* out) { *out << failure.name; }

class BlobTextFailure : public BlobTextRows, public ::testing::WithParamInterface<BlobFailure> {};

TEST_P(BlobTextFailure, ABlobThatCannotBeReadToItsEndThrows)
{
    const BlobFailure& failure = GetParam();
    ASSERT_TRUE(
        exec({"create table ONE (B blob sub_type text)", "insert into ONE values ('abc')"}));
    selectRow("select B from ONE");
    // Starts counting after the row is fetched, so the numbers belong to text() alone.
    const CallDeltas calls;
    // Arms a single failure. The pending count of 0 further down proves that text() really reached
    // the chosen call.
    faults::failCall(failure.call, failure.code);
    try {
        (void)query->text(0);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("column 0"), std::string::npos) << e.what();
    }
    // Element 0 of a status vector is the argument type and element 1 is the error code. The
    // clean-up calls must not overwrite it.
    EXPECT_EQ(status()[1], failure.code);
    EXPECT_EQ(faults::pendingFailures(), 0);
    EXPECT_EQ(calls(ClientCall::OpenBlob), 1);
    EXPECT_EQ(calls(ClientCall::CloseBlob), failure.closes);
    EXPECT_EQ(calls(ClientCall::CancelBlob), failure.cancels);
    // The failure was used up and the row is still current, so a second read succeeds and shows
    // that the first left nothing in its way.
    EXPECT_EQ(query->text(0), "abc");
}

// A failed open leaves no handle, so nothing is closed or cancelled. A failed read is followed by
// one close. A failed close counts as the one close and is followed by a cancel to give up the
// handle.
const BlobFailure blobFailures[] = {
    {"Open", ClientCall::OpenBlob, isc_bad_segstr_id, 0, 0},
    {"Read", ClientCall::GetSegment, isc_net_read_err, 1, 0},
    {"Close", ClientCall::CloseBlob, isc_network_error, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Calls, BlobTextFailure, ::testing::ValuesIn(blobFailures),
                         fbtest::RowName{});

// ---------------------------------------------------------------------------
// Descriptor entries a server does not send, arrays and NULL literals

class FabricatedText : public fbtest::QueryTest {
protected:
    /// A one-column result whose entry is pointed at `slot` as `sqltype`.
    XSQLVAR& fabricate(int sqltype, int sqlscale, int sqllen, char* slot)
    {
        // Any one-column result will do, since its descriptor entry is overwritten below. No row
        // is fetched, so the value comes from the slot and not from the server.
        EXPECT_FALSE(query->execute("select 1 from rdb$database")) << fbtest::statusText(status());
        XSQLVAR& column = query->sqlda->sqlvar[0];
        column.sqltype = static_cast<short>(sqltype);
        column.sqlscale = static_cast<short>(sqlscale);
        column.sqllen = static_cast<short>(sqllen);
        // The entry just points at the caller's buffer, which must stay alive until the last
        // text() call on it.
        column.sqldata = slot;
        return column;
    }
};

// The slot takes the size of T, so the argument's type must fit the sqllen given to fabricate:
// ISC_LONG for 4 bytes, ISC_INT64 or double for 8.
template <typename T>
std::unique_ptr<char[]> slotHolding(T value)
{
    auto slot = std::make_unique<char[]>(sizeof value);
    std::memcpy(slot.get(), &value, sizeof value);
    return slot;
}

struct NonFinite {
    const char* name;
    double value;
    const char* text;
};

void PrintTo(const NonFinite& c, std::ostream* out) { *out << c.name; }

class FabricatedNonFinite : public FabricatedText,
                            public ::testing::WithParamInterface<NonFinite> {};

TEST_P(FabricatedNonFinite, IsWrittenAsFirebirdWritesIt)
{
    const NonFinite& c = GetParam();
    auto doubleSlot = slotHolding(c.value);
    fabricate(SQL_DOUBLE + 1, 0, 8, doubleSlot.get());
    EXPECT_EQ(query->text(0), c.text);
    // Narrowing keeps infinities and NaN as they are, so one expected text serves both widths.
    auto floatSlot = slotHolding(static_cast<float>(c.value));
    fabricate(SQL_FLOAT, 0, 4, floatSlot.get());
    EXPECT_EQ(query->text(0), c.text);
}

constexpr double inf = std::numeric_limits<double>::infinity();

// The sign survives on an infinity but is dropped on a NaN, so both NaN rows expect "nan".
const NonFinite nonFinites[] = {
    {"Infinity", inf, "inf"},
    {"MinusInfinity", -inf, "-inf"},
    {"NaN", std::nan(""), "nan"},
    {"MinusNaN", -std::nan(""), "nan"},
};

INSTANTIATE_TEST_SUITE_P(Values, FabricatedNonFinite, ::testing::ValuesIn(nonFinites),
                         fbtest::RowName{});

TEST_F(FabricatedText, ColumnThatCannotBeNullIsNeverNull)
{
    auto slot = slotHolding(ISC_LONG{42});
    XSQLVAR& column = fabricate(SQL_LONG, 0, 4, slot.get());
    // A negative indicator means NULL, but it counts only when the sqltype has its nullable bit.
    // The same -1 is ignored for SQL_LONG and obeyed for SQL_LONG + 1.
    const ISC_SHORT negative = -1;
    std::memcpy(column.sqlind, &negative, sizeof negative);
    EXPECT_FALSE(query->isNull(0));
    EXPECT_EQ(query->text(0), "42");
    column.sqltype = SQL_LONG + 1;
    EXPECT_TRUE(query->isNull(0));
    EXPECT_FALSE(query->text(0).has_value());
}

// A stored integer at a scale no column declares, and its text.
struct UndeclaredScale {
    const char* name;
    ISC_INT64 stored;
    int scale;
    const char* text;
};

void PrintTo(const UndeclaredScale& c, std::ostream* out) { *out << c.name; }

class FabricatedScale : public FabricatedText,
                        public ::testing::WithParamInterface<UndeclaredScale> {};

TEST_P(FabricatedScale, NoColumnDeclaresIsStillExact)
{
    const UndeclaredScale& c = GetParam();
    auto slot = slotHolding(c.stored);
    fabricate(SQL_INT64, c.scale, 8, slot.get());
    EXPECT_EQ(query->text(0), c.text);
}

// The text is the stored integer times ten to the scale. At -30 the 19 digits of the lowest value
// need 11 zeros after the point, and at 3 the value 12 becomes 12000. Going through a double would
// lose the last digits of the lowest value.
const UndeclaredScale undeclaredScales[] = {
    {"MinusOneAtScaleMinus19", -1, -19, "-0.0000000000000000001"},
    {"LowestAtScaleMinus30", std::numeric_limits<ISC_INT64>::min(), -30,
     "-0.000000000009223372036854775808"},
    {"TwelveAtScale3", 12, 3, "12000"},
};

INSTANTIATE_TEST_SUITE_P(Scales, FabricatedScale, ::testing::ValuesIn(undeclaredScales),
                         fbtest::RowName{});

class FabricatedKindWithoutText : public FabricatedText,
                                  public ::testing::WithParamInterface<int> {};

TEST_P(FabricatedKindWithoutText, ThrowsNamingItsCode)
{
    const int code = GetParam();
    auto slot = std::make_unique<char[]>(8);
    std::memset(slot.get(), 0x5A, 8);
    // The nullable bit is cleared so that the indicator plays no part and text() has to deal with
    // the kind itself. An odd code such as 999 is therefore tested, and named in the message, as
    // 998.
    fabricate(code & ~1, 0, 8, slot.get());
    const CallDeltas calls;
    try {
        (void)query->text(0);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(code & ~1)), std::string::npos)
            << e.what();
    }
    // Array and quad slots have the size of a blob id, so this makes sure that the bytes were not
    // used to open a blob.
    EXPECT_EQ(calls(ClientCall::OpenBlob), 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, FabricatedKindWithoutText,
                         ::testing::Values(SQL_ARRAY, SQL_ARRAY + 1, SQL_QUAD, SQL_D_FLOAT,
                                           SQL_NULL, 999),
                         fbtest::TypeCodeName{});

TEST_F(FabricatedText, ArrayColumnThrowsNamingItsCode)
{
    // A is left out of the insert, so it is NULL.
    ASSERT_TRUE(
        exec({"create table ARR (K integer, A integer[3])", "insert into ARR (K) values (1)"}));
    selectRow("select A from ARR");
    // A NULL array has no value to read.
    EXPECT_TRUE(query->isNull(0));
    // NULL is decided before the kind is looked at, so a column whose kind has no text still gives
    // an empty result here instead of throwing.
    EXPECT_FALSE(query->text(0).has_value());
    XSQLVAR& column = query->sqlda->sqlvar[0];
    // An indicator of 0 marks the value as present. The same row then counts as holding an array,
    // and text() has to throw.
    const ISC_SHORT present = 0;
    std::memcpy(column.sqlind, &present, sizeof present);
    try {
        (void)query->text(0);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        // 540 is SQL_ARRAY without the nullable bit, although this column's sqltype has it set.
        EXPECT_NE(std::string(e.what()).find("540"), std::string::npos) << e.what();
    }
}

TEST_F(FabricatedText, SelectOfNullIsNull)
{
    // Covers a bare null, for which the query names no type, next to two typed ones.
    selectRow("select null, cast(null as date), cast(null as boolean) from rdb$database");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(query->isNull(i)) << i;
        EXPECT_FALSE(query->text(i).has_value()) << i;
    }
}

}  // namespace
