// The coding of the kinds Firebird 4 added (src/coding: INT128, DECFLOAT, the
// zoned times, the type names) against the server's own conversions: each
// value read raw and as the server's CAST to VARCHAR, compared byte for byte,
// and the text read back into the server's bytes. On Firebird 3 (client and
// engine, or a Firebird 5 client against the Firebird 3 server) the kinds do
// not exist: what each side says to them is checked instead.
#include "coding/client_utilities.h"
#include "coding/decfloat_text.h"
#include "coding/firebird4_interface.h"
#include "coding/firebird_type_name.h"
#include "coding/int128_text.h"
#include "coding/zoned_time_text.h"
#include "database_fixtures.h"
#include "firebird_version.h"
#include "raw_row.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace fbquery::detail;
using fbtest::RawColumn;
using fbtest::RawSession;

/// A fresh database and a raw attachment to it, and whether its server has
/// the new kinds (Firebird 4 or later).
class NewKinds : public fbtest::DatabaseTest {
protected:
    // The base fixture runs first, since path() is handed to both the version query and the
    // attachment. The session sits in an optional so that it can be opened here and not when the
    // fixture is constructed. A failed ASSERT_TRUE in SetUp keeps the test body from running, so
    // tests use raw() without checking it.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        serverMajor_ = fbtest::serverMajorVersion(path());
        raw_.emplace(path(), user(), password());
        ASSERT_TRUE(raw_->attached());
    }
    // The attachment is dropped before the base fixture's own teardown, the reverse of the order
    // in SetUp. Resetting an optional that was never filled does nothing, so this also holds when
    // SetUp stopped early.
    void TearDown() override
    {
        raw_.reset();
        DatabaseTest::TearDown();
    }

    // This asks about the server only. Tests that merely call the client's conversions ask
    // ClientUtilities::found() instead, so a Firebird 5 client against a Firebird 3 server skips
    // the CAST tests and still runs the refusal tests.
    bool serverHasNewKinds() const { return serverMajor_ >= 4; }
    // Valid only between SetUp and TearDown, because the optional is dereferenced unchecked.
    RawSession& raw() { return *raw_; }

    /// The value of `literal` cast to `type`, and the server's text of it.
    struct Read {
        RawColumn value;
        std::string text;
    };
    // Both columns come from the same expression in one row, so the bytes and the text describe
    // one value. For "0" and "INT128" the query is SELECT CAST('0' AS INT128), CAST(CAST('0' AS
    // INT128) AS VARCHAR(80)) FROM RDB$DATABASE. The literal goes between the quotes as it is, so
    // it must contain no apostrophe.
    Read cast(const std::string& literal, const std::string& type)
    {
        const std::string value = "CAST('" + literal + "' AS " + type + ")";
        const std::vector<RawColumn> row = raw().firstRow("SELECT " + value + ", CAST(" + value
                                                          + " AS VARCHAR(80)) FROM RDB$DATABASE");
        // gtest's ASSERT macros return void and cannot be used in a function that returns a Read,
        // so the failure is recorded by hand. The callers assert type and byte count before they
        // touch the bytes, which stops them on the empty Read.
        if (row.size() != 2) {
            ADD_FAILURE() << "no row for " << value;
            return {};
        }
        return {row[0], row[1].text()};
    }

private:
    // Zero until SetUp has asked the server, which reads as a server without the new kinds.
    int serverMajor_ = 0;
    std::optional<RawSession> raw_;
};

/// The client's utilities exist from Firebird 4's client on; without them
/// every conversion says so, and a Firebird 3 server refuses the kinds.
TEST_F(NewKinds, ExistFromFirebird4sClientAndServerOn)
{
    const ClientUtilities& utilities = ClientUtilities::instance();
    // The major version is the quotient by 256: a version of 0x0500 (1280) gives 5.
    EXPECT_EQ(utilities.clientVersion() / 256, static_cast<unsigned>(fbtest::clientMajorVersion()));
    // Checked in both directions: the utilities must be found on a client of major version 4 or
    // later, and must not be found on an older one.
    EXPECT_EQ(utilities.found(), fbtest::clientMajorVersion() >= 4);
    if (!utilities.found()) {
        const unsigned char bytes[decFloat34Size] = {};
        // A plain try block replaces EXPECT_THROW because the message is checked as well as the
        // type of the exception.
        try {
            decFloat34Text(bytes);
            ADD_FAILURE() << "decFloat34Text did not throw";
        } catch (const std::runtime_error& error) {
            // rfind with position 0 can match only at the very start, so a result of 0 means the
            // message begins with this text. The comparison ends after "version 3." and leaves the
            // minor version open.
            EXPECT_EQ(
                std::string(error.what())
                    .rfind("the Firebird client library has no conversions of INT128, DECFLOAT and "
                           "time zones (a Firebird 4 or later client is needed; this one is "
                           "version 3.",
                           0),
                0u)
                << error.what();
        }
        EXPECT_THROW(decodeZonedTimestamp(bytes), std::runtime_error);
        unsigned char out[decFloat16Size];
        EXPECT_THROW(parseDecFloat16("1", out), std::runtime_error);
    }
    // One type stands for each group: the integer, the decimal float and the zoned times.
    // Preparing is enough to learn whether the server knows the type, and the NULL keeps value
    // conversion out of it. An empty error text means the statement was accepted, so it must be
    // empty exactly when the server has the kinds. This part runs whatever the client's version
    // is.
    for (const char* type : {"INT128", "DECFLOAT(34)", "TIMESTAMP WITH TIME ZONE"}) {
        const std::string refusal = raw().prepareError(std::string("SELECT CAST(NULL AS ") + type
                                                       + ") FROM RDB$DATABASE");
        EXPECT_EQ(refusal.empty(), serverHasNewKinds()) << type << ": " << refusal;
    }
}

// One row of the tables in the INT128, DECFLOAT and zoned tests: what to cast, and the type the
// raw column must then have. The scale is the negated number of decimal places, -6 for
// NUMERIC(38,6). Only the INT128 test compares it; the other tables put 0 there.
struct ExactCase {
    const char* type;
    const char* literal;
    int sqltype;
    int scale;
};

// Each value makes a full circle: the server's bytes become text, which must equal the server's
// text, and that text is parsed back into what must be the same bytes.
TEST_F(NewKinds, Int128TextIsTheServersEveryDigit)
{
    if (!serverHasNewKinds()) {
        GTEST_SKIP() << "a Firebird 3 server has no INT128 (ExistFromFirebird4sClientAndServerOn)";
    }
    // The first two rows are the ends of the range, -2^127 and 2^127 - 1. The value -0.000001 is
    // stored as -1 at scale -6, so its sign has to survive a whole part of zero. The last row has
    // a whole part of 2^63, one more than a BIGINT holds.
    const ExactCase cases[] = {
        {"INT128", "-170141183460469231731687303715884105728", sqlInt128, 0},
        {"INT128", "170141183460469231731687303715884105727", sqlInt128, 0},
        {"INT128", "0", sqlInt128, 0},
        {"INT128", "-1", sqlInt128, 0},
        {"NUMERIC(38,6)", "12345678901234567890123456789012.345678", sqlInt128, -6},
        {"NUMERIC(38,6)", "-0.000001", sqlInt128, -6},
        {"NUMERIC(38,6)", "0", sqlInt128, -6},
        {"NUMERIC(38,0)", "99999999999999999999999999999999999999", sqlInt128, 0},
        {"NUMERIC(38,38)", "0.99999999999999999999999999999999999999", sqlInt128, -38},
        {"NUMERIC(38,38)", "-0.00000000000000000000000000000000000001", sqlInt128, -38},
        {"DECIMAL(19,2)", "-12345678901234567.89", sqlInt128, -2},
        {"NUMERIC(20,4)", "9223372036854775808.0001", sqlInt128, -4},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        const Read read = cast(c.literal, c.type);
        ASSERT_EQ(read.value.type, c.sqltype);
        ASSERT_EQ(read.value.scale, c.scale);
        // This has to be an ASSERT: int128Text gets a bare pointer without a length, so a shorter
        // value would be read past its end.
        ASSERT_EQ(read.value.bytes.size(), int128Size);
        EXPECT_EQ(int128Text(read.value.bytes.data(), read.value.scale), read.text);
        unsigned char parsed[int128Size] = {};
        // Parsing uses the scale the server reported, since the text alone does not fix the stored
        // integer: "-0.000001" at scale -6 must give -1, which is sixteen bytes of 0xFF.
        ASSERT_TRUE(parseInt128(read.text, read.value.scale, parsed));
        EXPECT_EQ(std::vector<unsigned char>(parsed, parsed + int128Size), read.value.bytes);
    }
}

/// Ordinary SQL meets INT128 on Firebird 4 and later: sums and products of
/// BIGINT and NUMERIC(18,x).
TEST_F(NewKinds, SumsAndProductsOfBigintsAreInt128)
{
    if (!serverHasNewKinds()) {
        GTEST_SKIP() << "on a Firebird 3 server they are BIGINT (and overflow)";
    }
    ASSERT_TRUE(raw().execute("CREATE TABLE N (B BIGINT, M NUMERIC(18,2))"));
    ASSERT_TRUE(raw().execute("INSERT INTO N VALUES (9223372036854775807, 92233720368547758.07)"));
    // The second row pushes both sums past 64 bits. SUM(B) is 18446744073709551614. M holds
    // hundredths, so 92233720368547758.07 is 2^63 - 1 units, and adding 0.01 makes 2^63, one too
    // many for a BIGINT.
    ASSERT_TRUE(raw().execute("INSERT INTO N VALUES (9223372036854775807, 0.01)"));
    // Each statement asks for the same aggregate twice, raw and as the server's text. The product
    // is the largest value here, (2^63 - 1)^2 hundredths, which is still below 2^127.
    for (const char* select :
         {"SELECT SUM(B), CAST(SUM(B) AS VARCHAR(80)) FROM N",
          "SELECT SUM(M), CAST(SUM(M) AS VARCHAR(80)) FROM N",
          "SELECT MAX(B) * MAX(M), CAST(MAX(B) * MAX(M) AS VARCHAR(80)) FROM N"}) {
        SCOPED_TRACE(select);
        const std::vector<RawColumn> row = raw().firstRow(select);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[0].type, sqlInt128);
        // The scale is taken from the column's description, so the one check serves the whole
        // numbers of SUM(B) and the hundredths of SUM(M).
        EXPECT_EQ(int128Text(row[0].bytes.data(), row[0].scale), row[1].text());
    }
}

TEST_F(NewKinds, DecFloatTextIsTheServersWithItsSpecials)
{
    if (!serverHasNewKinds()) {
        GTEST_SKIP()
            << "a Firebird 3 server has no DECFLOAT (ExistFromFirebird4sClientAndServerOn)";
    }
    // The rows reach the ends of both formats: 9.999999999999999E+384 is the largest DECFLOAT(16)
    // and 1E-398 the smallest above zero, and E+6144 and 1E-6176 play the same part for
    // DECFLOAT(34). The value 123.4500 is there for its trailing zeros, which a decimal float
    // keeps, and -0 for its sign.
    const ExactCase cases[] = {
        {"DECFLOAT(16)", "1.5E+300", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "-0", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "Infinity", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "-Infinity", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "NaN", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "sNaN", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "-1.234567890123456E-383", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "9.999999999999999E+384", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "1E-398", sqlDecFloat16, 0},
        {"DECFLOAT(16)", "123.4500", sqlDecFloat16, 0},
        {"DECFLOAT(34)", "1.000000000000000000000000000000001", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "1.5E+300", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "-0", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "Infinity", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "-Infinity", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "NaN", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "sNaN", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "9.999999999999999999999999999999999E+6144", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "1E-6176", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "-0.000001", sqlDecFloat34, 0},
        {"DECFLOAT(34)", "12345678901234567890", sqlDecFloat34, 0},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        const Read read = cast(c.literal, c.type);
        ASSERT_EQ(read.value.type, c.sqltype);
        // The expected type picks the size and the pair of conversion functions. The ASSERT on the
        // type above has already tied it to what the server sent.
        const bool wide = c.sqltype == sqlDecFloat34;
        ASSERT_EQ(read.value.bytes.size(), wide ? decFloat34Size : decFloat16Size);
        const std::string text = wide ? decFloat34Text(read.value.bytes.data())
                                      : decFloat16Text(read.value.bytes.data());
        EXPECT_EQ(text, read.text);
        std::vector<unsigned char> parsed(read.value.bytes.size());
        wide ? parseDecFloat34(read.text, parsed.data())
             : parseDecFloat16(read.text, parsed.data());
        // Bytes are compared and not numbers, because equality of numbers would hide differences:
        // 123.4500 equals 123.45, -0 equals 0, and NaN does not even equal itself.
        EXPECT_EQ(parsed, read.value.bytes);
    }
}

TEST_F(NewKinds, DecFloatRefusesTextThatIsNoNumber)
{
    // The client is asked, not the server, because no statement is sent here: the parsing is the
    // client's work.
    if (!ClientUtilities::instance().found()) {
        GTEST_SKIP()
            << "a Firebird 3 client has no DECFLOAT (ExistFromFirebird4sClientAndServerOn)";
    }
    // Sized for the wider format, so the same buffer serves both parsers.
    unsigned char value[decFloat34Size];
    // In turn: no text at all, letters, a second decimal point, an exponent without digits, and a
    // doubled sign.
    for (const char* text : {"", "abc", "1.2.3", "1E", "--1"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseDecFloat34(text, value), std::invalid_argument);
        EXPECT_THROW(parseDecFloat16(text, value), std::invalid_argument);
    }
    // The length 3 is given because a string built from a plain literal would end at the NUL. The
    // literal is split because "\02" would be read as one octal escape. Text with a NUL inside
    // must be refused whole and not taken for "1".
    EXPECT_THROW(parseDecFloat34(std::string("1\0"
                                             "2",
                                             3),
                                 value),
                 std::invalid_argument);
}

TEST_F(NewKinds, ZonedTextIsTheServersLocalTimeAndZone)
{
    if (!serverHasNewKinds()) {
        GTEST_SKIP()
            << "a Firebird 3 server has no time zones (ExistFromFirebird4sClientAndServerOn)";
    }
    // The rows include the first and last moments of the calendar in UTC, and zones given by name
    // and by offset. At 02:30 on 2024-03-31 clocks in Prague were skipping from 02:00 to 03:00, so
    // that local time did not exist. The expected text is what the server prints, not the literal,
    // so the test makes no assumption about how such a time is resolved.
    const ExactCase cases[] = {
        {"TIMESTAMP WITH TIME ZONE", "2024-06-01 12:34:56.7890 America/New_York", sqlTimestampTz,
         0},
        {"TIMESTAMP WITH TIME ZONE", "2024-06-01 12:34:56.7890 +05:30", sqlTimestampTz, 0},
        {"TIMESTAMP WITH TIME ZONE", "2024-12-31 23:59:59.9999 Pacific/Kiritimati", sqlTimestampTz,
         0},
        {"TIMESTAMP WITH TIME ZONE", "2024-01-01 00:00:00.0000 -11:00", sqlTimestampTz, 0},
        {"TIMESTAMP WITH TIME ZONE", "2024-03-31 02:30:00.0000 Europe/Prague", sqlTimestampTz, 0},
        {"TIMESTAMP WITH TIME ZONE", "0001-01-01 00:00:00.0000 UTC", sqlTimestampTz, 0},
        {"TIMESTAMP WITH TIME ZONE", "9999-12-31 23:59:59.9999 UTC", sqlTimestampTz, 0},
        {"TIME WITH TIME ZONE", "12:34:56.7890 Europe/Prague", sqlTimeTz, 0},
        {"TIME WITH TIME ZONE", "23:59:59.9999 +05:30", sqlTimeTz, 0},
        {"TIME WITH TIME ZONE", "00:00:00.0000 -10:00", sqlTimeTz, 0},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        const Read read = cast(c.literal, c.type);
        ASSERT_EQ(read.value.type, c.sqltype);
        const bool stamp = c.sqltype == sqlTimestampTz;
        ASSERT_EQ(read.value.bytes.size(), stamp ? zonedTimestampSize : zonedTimeSize);
        // The decoded fields serve twice: they are printed for comparison with the server's text,
        // then encoded again for comparison with its bytes.
        const ZonedFields fields = stamp ? decodeZonedTimestamp(read.value.bytes.data())
                                         : decodeZonedTime(read.value.bytes.data());
        EXPECT_EQ(stamp ? zonedTimestampText(fields) : zonedTimeText(fields), read.text);
        // The padding of the value is the server's; only the value's own bytes compare.
        std::vector<unsigned char> encoded(read.value.bytes.size());
        stamp ? encodeZonedTimestamp(fields, encoded.data())
              : encodeZonedTime(fields, encoded.data());
        // A timestamp's own bytes are a 4-byte date, a 4-byte time and a 2-byte zone id, 10 in
        // all; a time has no date and so 6.
        const std::ptrdiff_t own = stamp ? 10 : 6;
        EXPECT_EQ(
            std::vector<unsigned char>(encoded.begin(), encoded.begin() + own),
            std::vector<unsigned char>(read.value.bytes.begin(), read.value.bytes.begin() + own));
    }
}

/// SET BIND OF TIME ZONE TO EXTENDED gives the forms that carry the offset.
TEST_F(NewKinds, ExtendedZonedFormsCarryTheServersOffset)
{
    if (!serverHasNewKinds()) {
        GTEST_SKIP()
            << "a Firebird 3 server has no time zones (ExistFromFirebird4sClientAndServerOn)";
    }
    // The binding belongs to the attachment, so it must be set through the same session that runs
    // the query below. SetUp opens a new session for each test, so the setting does not reach
    // other tests.
    ASSERT_TRUE(raw().execute("SET BIND OF TIME ZONE TO EXTENDED"));
    const std::string stamp
        = "CAST('2024-06-01 12:34:56.7890 America/New_York' AS TIMESTAMP WITH TIME ZONE)";
    const std::string time = "CAST('12:34:56.7890 +05:30' AS TIME WITH TIME ZONE)";
    // Five columns come back: the timestamp, its text, its offset in minutes worked out by the
    // server, the time, and its text. The offset is cast to INTEGER so that it arrives as four
    // bytes that can be copied into an int32.
    const std::vector<RawColumn> row = raw().firstRow(
        "SELECT " + stamp + ", CAST(" + stamp + " AS VARCHAR(80)), CAST(EXTRACT(TIMEZONE_HOUR FROM "
        + stamp + ") * 60 + EXTRACT(TIMEZONE_MINUTE FROM " + stamp + ") AS INTEGER), " + time
        + ", CAST(" + time + " AS VARCHAR(80)) FROM RDB$DATABASE");
    ASSERT_EQ(row.size(), 5u);
    ASSERT_EQ(row[0].type, sqlTimestampTzEx);
    ASSERT_EQ(row[0].bytes.size(), zonedTimestampSize) << "the offset fits the padding";
    EXPECT_EQ(zonedTimestampText(decodeZonedTimestamp(row[0].bytes.data())), row[1].text());
    std::int32_t offset = 0;
    ASSERT_EQ(row[2].bytes.size(), sizeof offset);
    // Copied and not read through a cast pointer, since a byte buffer promises no alignment for an
    // int32.
    std::memcpy(&offset, row[2].bytes.data(), sizeof offset);
    EXPECT_EQ(extendedTimestampOffset(row[0].bytes.data()), offset);
    // The fixed number guards against both sides agreeing on a wrong offset: New York in June is
    // four hours behind UTC, -4 * 60 = -240.
    EXPECT_EQ(offset, -240);
    ASSERT_EQ(row[3].type, sqlTimeTzEx);
    ASSERT_EQ(row[3].bytes.size(), zonedTimeSize) << "the offset fits the padding";
    EXPECT_EQ(zonedTimeText(decodeZonedTime(row[3].bytes.data())), row[4].text());
    // The zone is itself an offset, so the result is known without asking the server: 5 * 60 + 30
    // = 330.
    EXPECT_EQ(extendedTimeOffset(row[3].bytes.data()), 330);
}

TEST_F(NewKinds, ZonedEncodingRefusesAnUnknownZone)
{
    if (!ClientUtilities::instance().found()) {
        GTEST_SKIP()
            << "a Firebird 3 client has no time zones (ExistFromFirebird4sClientAndServerOn)";
    }
    // The date is a valid one, so the zone's name is what the encoding has to object to.
    ZonedFields fields;
    fields.year = 2024;
    fields.month = 6;
    fields.day = 1;
    fields.zone = "Nowhere/Atlantis";
    unsigned char value[zonedTimestampSize];
    EXPECT_THROW(encodeZonedTimestamp(fields, value), std::invalid_argument);
    // The explicit length of 5 keeps the NUL and the x in the string. Read as a C string it would
    // be the valid zone UTC, so the refusal shows that the whole name counts.
    fields.zone = std::string("UTC\0x", 5);
    EXPECT_THROW(encodeZonedTime(fields, value), std::invalid_argument);
}

/// The names of the types of a table's columns, from the description the
/// client gives of them.
TEST_F(NewKinds, TypeNamesAreTheDeclaredOnes)
{
    struct Column {
        const char* declared;
        const char* named;
    };
    // The two names differ where the description does not carry the declaration: the character set
    // is not part of the name, and OCTETS columns are named BINARY and VARBINARY. The precisions
    // 4, 9 and 18 are the largest of their storage types, so these come back as declared.
    std::vector<Column> columns = {
        {"SMALLINT", "SMALLINT"},
        {"INTEGER", "INTEGER"},
        {"BIGINT", "BIGINT"},
        {"NUMERIC(18,2)", "NUMERIC(18,2)"},
        {"DECIMAL(9,3)", "DECIMAL(9,3)"},
        {"NUMERIC(4,1)", "NUMERIC(4,1)"},
        {"FLOAT", "FLOAT"},
        {"DOUBLE PRECISION", "DOUBLE PRECISION"},
        {"DATE", "DATE"},
        {"TIME", "TIME"},
        {"TIMESTAMP", "TIMESTAMP"},
        {"BOOLEAN", "BOOLEAN"},
        {"CHAR(10) CHARACTER SET UTF8", "CHAR(10)"},
        {"VARCHAR(7) CHARACTER SET UNICODE_FSS", "VARCHAR(7)"},
        {"VARCHAR(5) CHARACTER SET WIN1252", "VARCHAR(5)"},
        {"CHAR(3) CHARACTER SET OCTETS", "BINARY(3)"},
        {"VARCHAR(8) CHARACTER SET OCTETS", "VARBINARY(8)"},
        {"BLOB SUB_TYPE TEXT", "BLOB SUB_TYPE TEXT"},
        {"BLOB SUB_TYPE BINARY", "BLOB SUB_TYPE BINARY"},
    };
    // Kept apart because a single unknown type would make a Firebird 3 server refuse the whole
    // CREATE TABLE. DECIMAL(20,0) comes back as DECIMAL(38,0), since the description tells the
    // storage and not the declared precision.
    if (serverHasNewKinds()) {
        columns.insert(columns.end(), {
                                          {"INT128", "INT128"},
                                          {"NUMERIC(38,6)", "NUMERIC(38,6)"},
                                          {"DECIMAL(20,0)", "DECIMAL(38,0)"},
                                          {"DECFLOAT(16)", "DECFLOAT(16)"},
                                          {"DECFLOAT", "DECFLOAT(34)"},
                                          {"TIME WITH TIME ZONE", "TIME WITH TIME ZONE"},
                                          {"TIMESTAMP WITH TIME ZONE", "TIMESTAMP WITH TIME ZONE"},
                                          {"BINARY(4)", "BINARY(4)"},
                                          {"VARBINARY(6)", "VARBINARY(6)"},
                                      });
    }
    std::string table = "CREATE TABLE KINDS (";
    std::string select = "SELECT ";
    // The select list follows the order of the table, so row[i] below belongs to columns[i].
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string name = "C" + std::to_string(i);
        table += (i == 0 ? "" : ", ") + name + " " + columns[i].declared;
        select += (i == 0 ? "" : ", ") + name;
    }
    ASSERT_TRUE(raw().execute(table + ")"));
    // Only the first column gets a value and the rest stay NULL. That is enough, because the names
    // are made from the type, subtype, scale and length, not from the data.
    const std::string insert = "INSERT INTO KINDS (C0) VALUES (1)";
    ASSERT_TRUE(raw().execute(insert));
    const std::vector<RawColumn> row = raw().firstRow(select + " FROM KINDS");
    ASSERT_EQ(row.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A text column's sqlsubtype is its character set (the low byte).
        const bool text = row[i].type == SQL_TEXT || row[i].type == SQL_VARYING;
        EXPECT_EQ(firebirdTypeName(row[i].type, row[i].subtype, row[i].scale, row[i].length,
                                   text ? row[i].subtype & 0xFF : 0),
                  columns[i].named)
            << columns[i].declared;
    }
}

/// bytesPerCharacter knows every character set the server has.
TEST_F(NewKinds, BytesPerCharacterAreTheServersOwn)
{
    std::string width = "CASE RDB$CHARACTER_SET_ID";
    // The character set id is the low byte of a subtype, so 0 to 255 covers each possible id. The
    // branches turn bytesPerCharacter into an SQL expression that the server can compare with its
    // own table.
    for (int id = 0; id < 256; ++id) {
        width += " WHEN " + std::to_string(id) + " THEN " + std::to_string(bytesPerCharacter(id));
    }
    // NULLIF gives NULL where the two widths agree, and COUNT passes over NULLs, so the second
    // column counts the disagreements. For UTF8, with 4 bytes on both sides, NULLIF(4, 4) is NULL
    // and adds nothing.
    const std::vector<RawColumn> row = raw().firstRow(
        "SELECT CAST(COUNT(*) AS VARCHAR(9)), CAST(COUNT(NULLIF(RDB$BYTES_PER_CHARACTER, " + width
        + " END)) AS VARCHAR(9)) FROM RDB$CHARACTER_SETS");
    ASSERT_EQ(row.size(), 2u);
    // Without this check an empty table would also give zero disagreements and the test would
    // prove nothing.
    EXPECT_NE(row[0].text(), "0");
    EXPECT_EQ(row[1].text(), "0") << "character sets whose width bytesPerCharacter misses";
}

}  // namespace
