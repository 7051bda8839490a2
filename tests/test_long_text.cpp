// Text around the longest SQL text (32767 bytes) bound to CHAR and VARCHAR
// columns of NONE, OCTETS and UTF8: what fits is stored byte for byte; what
// does not is refused by the server, and past 32767 bytes, before anything
// runs, with the report the server gives for a value too long; nothing is
// stored, no blob is written, and the prepared statement runs again.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "firebird_version.h"
#include "row_names.h"
#include "status_codes.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

/// The character columns, each the longest of its kind, each column C of a
/// table of its own beside a text BLOB, B.
enum class Column { VarcharNone, CharNone, VarcharOctets, CharOctets, VarcharUtf8, CharUtf8 };

struct ColumnShape {
    const char* name;
    const char* type;
    std::size_t characters;  ///< declared length
    bool fixed;              ///< CHAR: padded to its length
    char pad;                ///< what a CHAR is padded with
    bool utf8;               ///< lengths count characters of 1 to 4 bytes
};

// clang-format off
const ColumnShape shapes[] = {
    {"VN", "VARCHAR(32765) CHARACTER SET NONE", 32765, false, ' ', false},
    {"CN", "CHAR(32767) CHARACTER SET NONE", 32767, true, ' ', false},
    {"VO", "VARCHAR(32765) CHARACTER SET OCTETS", 32765, false, '\0', false},
    {"CO", "CHAR(32767) CHARACTER SET OCTETS", 32767, true, '\0', false},
    {"VU", "VARCHAR(8191) CHARACTER SET UTF8", 8191, false, ' ', true},
    {"CU", "CHAR(8191) CHARACTER SET UTF8", 8191, true, ' ', true},
};
// clang-format on

const ColumnShape& shapeOf(Column column) { return shapes[static_cast<int>(column)]; }

/// What the text is made of.
enum class Content {
    Mixed,      ///< every byte value (NONE, OCTETS) or characters of 1 to 4 bytes (UTF8)
    LineFeeds,  ///< only line feeds
    Blanks,     ///< 'x' up to the column's length, blanks after it
};

/// What becomes of the text.
enum class Outcome {
    Stored,         ///< stored and read back byte for byte
    ServerRefuses,  ///< sent; the server reports the truncation
    Refused,        ///< over 32767 bytes: refused before anything runs
};

struct LongText {
    const char* name;
    Column column;
    std::size_t length;  ///< bytes, or characters for UTF8
    Content content;
    Outcome outcome;
};

void PrintTo(const LongText& c, std::ostream* out) { *out << c.name; }

/// `length` characters of the content; never ending in a pad byte, so that
/// the server cannot drop the surplus of a text one character too long.
std::string textOf(const LongText& c)
{
    const ColumnShape& shape = shapeOf(c.column);
    switch (c.content) {
    case Content::LineFeeds: return std::string(c.length, '\n');
    case Content::Blanks:
        return std::string(shape.characters, 'x') + std::string(c.length - shape.characters, ' ');
    case Content::Mixed: break;
    }
    std::string text;
    if (shape.utf8) {
        const char* const characters[] = {"x", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
        for (std::size_t i = 0; i < c.length; ++i) {
            text += characters[(i * 7 + i / 5) % 4];
        }
        return text;
    }
    text.resize(c.length);
    for (std::size_t i = 0; i < c.length; ++i) {
        text[i] = static_cast<char>((i * 7 + i / 256) % 256);
    }
    text.back() = 'z';
    return text;
}

constexpr std::size_t mebibyte = 1 << 20;

// clang-format off
const LongText longTexts[] = {
    {"VarcharNone_32765Bytes", Column::VarcharNone, 32765, Content::Mixed, Outcome::Stored},
    {"VarcharNone_32766Bytes", Column::VarcharNone, 32766, Content::Mixed, Outcome::ServerRefuses},
    {"VarcharNone_32767Bytes", Column::VarcharNone, 32767, Content::Mixed, Outcome::ServerRefuses},
    {"VarcharNone_32768Bytes", Column::VarcharNone, 32768, Content::Mixed, Outcome::Refused},
    {"VarcharNone_32768LineFeeds", Column::VarcharNone, 32768, Content::LineFeeds, Outcome::Refused},
    {"VarcharNone_32768WithBlanksPastTheColumn", Column::VarcharNone, 32768, Content::Blanks,
     Outcome::Refused},
    {"VarcharNone_1MiB", Column::VarcharNone, mebibyte, Content::Mixed, Outcome::Refused},
    {"CharNone_32765Bytes", Column::CharNone, 32765, Content::Mixed, Outcome::Stored},
    {"CharNone_32766Bytes", Column::CharNone, 32766, Content::Mixed, Outcome::Stored},
    {"CharNone_32767Bytes", Column::CharNone, 32767, Content::Mixed, Outcome::Stored},
    {"CharNone_32768Bytes", Column::CharNone, 32768, Content::Mixed, Outcome::Refused},
    {"CharNone_1MiB", Column::CharNone, mebibyte, Content::Mixed, Outcome::Refused},
    {"VarcharOctets_32765Bytes", Column::VarcharOctets, 32765, Content::Mixed, Outcome::Stored},
    {"VarcharOctets_32766Bytes", Column::VarcharOctets, 32766, Content::Mixed,
     Outcome::ServerRefuses},
    {"VarcharOctets_32767Bytes", Column::VarcharOctets, 32767, Content::Mixed,
     Outcome::ServerRefuses},
    {"VarcharOctets_32768Bytes", Column::VarcharOctets, 32768, Content::Mixed, Outcome::Refused},
    {"VarcharOctets_1MiB", Column::VarcharOctets, mebibyte, Content::Mixed, Outcome::Refused},
    {"CharOctets_32765Bytes", Column::CharOctets, 32765, Content::Mixed, Outcome::Stored},
    {"CharOctets_32766Bytes", Column::CharOctets, 32766, Content::Mixed, Outcome::Stored},
    {"CharOctets_32767Bytes", Column::CharOctets, 32767, Content::Mixed, Outcome::Stored},
    {"CharOctets_32768Bytes", Column::CharOctets, 32768, Content::Mixed, Outcome::Refused},
    {"CharOctets_1MiB", Column::CharOctets, mebibyte, Content::Mixed, Outcome::Refused},
    {"VarcharUtf8_8191Characters", Column::VarcharUtf8, 8191, Content::Mixed, Outcome::Stored},
    {"VarcharUtf8_8192Characters", Column::VarcharUtf8, 8192, Content::Mixed,
     Outcome::ServerRefuses},
    {"VarcharUtf8_32765Characters", Column::VarcharUtf8, 32765, Content::Mixed, Outcome::Refused},
    {"VarcharUtf8_32766Characters", Column::VarcharUtf8, 32766, Content::Mixed, Outcome::Refused},
    {"VarcharUtf8_32767Characters", Column::VarcharUtf8, 32767, Content::Mixed, Outcome::Refused},
    {"VarcharUtf8_32768Characters", Column::VarcharUtf8, 32768, Content::Mixed, Outcome::Refused},
    {"VarcharUtf8_32768LineFeeds", Column::VarcharUtf8, 32768, Content::LineFeeds,
     Outcome::Refused},
    {"VarcharUtf8_1MiCharacters", Column::VarcharUtf8, mebibyte, Content::Mixed, Outcome::Refused},
    {"CharUtf8_8191Characters", Column::CharUtf8, 8191, Content::Mixed, Outcome::Stored},
    {"CharUtf8_8192Characters", Column::CharUtf8, 8192, Content::Mixed, Outcome::ServerRefuses},
    {"CharUtf8_32765Characters", Column::CharUtf8, 32765, Content::Mixed, Outcome::Refused},
    {"CharUtf8_32766Characters", Column::CharUtf8, 32766, Content::Mixed, Outcome::Refused},
    {"CharUtf8_32767Characters", Column::CharUtf8, 32767, Content::Mixed, Outcome::Refused},
    {"CharUtf8_32768Characters", Column::CharUtf8, 32768, Content::Mixed, Outcome::Refused},
    {"CharUtf8_1MiCharacters", Column::CharUtf8, mebibyte, Content::Mixed, Outcome::Refused},
};
// clang-format on

/// The report of a value too long for its column, as the server gives it.
std::vector<ISC_STATUS> truncation(std::size_t expected, std::size_t actual)
{
    return {isc_arg_gds,    isc_dsql_error,
            isc_arg_gds,    isc_sqlerr,
            isc_arg_number, -303,
            isc_arg_gds,    isc_arith_except,
            isc_arg_gds,    isc_string_truncation,
            isc_arg_gds,    isc_trunc_limits,
            isc_arg_number, static_cast<ISC_STATUS>(expected),
            isc_arg_number, static_cast<ISC_STATUS>(actual),
            isc_arg_end};
}

std::vector<ISC_STATUS> reported(const ISC_STATUS* vector)
{
    std::vector<ISC_STATUS> words;
    for (int i = 0; i < ISC_STATUS_LENGTH; ++i) {
        words.push_back(vector[i]);
        if (vector[i] == isc_arg_end) {
            break;
        }
    }
    return words;
}

class LongTextTest : public SessionTest {
protected:
    void createTables() override
    {
        // One table each: together they pass the longest record.
        for (const Column column : tables()) {
            const ColumnShape& shape = shapeOf(column);
            ASSERT_TRUE(exec(std::string("CREATE TABLE ") + shape.name
                             + " (ID INTEGER NOT NULL PRIMARY KEY, C " + shape.type
                             + ", B BLOB SUB_TYPE TEXT)"));
        }
    }

    /// The tables the test uses.
    virtual std::vector<Column> tables() const
    {
        return {Column::VarcharNone, Column::VarcharUtf8};
    }

    static std::string insertInto(Column column)
    {
        return std::string("INSERT INTO ") + shapeOf(column).name + " (ID, C) VALUES (?, ?)";
    }

    std::optional<long long> rowsIn(Column column) const
    {
        return committed(std::string("SELECT COUNT(*) FROM ") + shapeOf(column).name);
    }

    /// The column of row `id` as the Query reads it, every byte.
    std::optional<std::string> stored(Query& q, Column column, int id)
    {
        if (q.execute(std::string("SELECT C FROM ") + shapeOf(column).name + " WHERE ID = ?", {id})
            || !q.fetch()) {
            ADD_FAILURE() << "cannot read row " << id << ": " << statusText(status());
            return std::nullopt;
        }
        return q.text(0);
    }
};

class LongTextRows : public LongTextTest, public ::testing::WithParamInterface<LongText> {
protected:
    std::vector<Column> tables() const override { return {GetParam().column}; }
};

TEST_P(LongTextRows, IsStoredByteForByteOrRefusedWithTheServersReport)
{
    const LongText& c = GetParam();
    const ColumnShape& shape = shapeOf(c.column);
    const std::string text = textOf(c);
    Query& q = session.bind();
    const CallDeltas calls;
    const bool failed = q.execute(insertInto(c.column), {1, text});

    if (c.outcome == Outcome::Stored) {
        ASSERT_FALSE(failed) << statusText(status());
        std::string expected = text;
        if (shape.fixed && shape.utf8) {
            // A CHAR is its declared characters; the client's padding to four
            // bytes a UTF8 character is cut off.
            std::size_t characters = 0;
            for (const char byte : text) {
                characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
            }
            expected.append(shape.characters - characters, shape.pad);
        } else if (shape.fixed) {
            expected.resize(shape.characters, shape.pad);
        }
        EXPECT_EQ(calls(ClientCall::CreateBlob), 0);
        const std::optional<std::string> back = stored(q, c.column, 1);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->size(), expected.size());
        EXPECT_TRUE(*back == expected) << "the bytes read back differ";
        EXPECT_EQ(rowsIn(c.column), 1);
        return;
    }

    ASSERT_TRUE(failed) << "a text longer than its column was stored";
    const std::vector<ISC_STATUS> words = reported(status());
    const std::vector<ISC_STATUS> server = truncation(shape.characters, c.length);
    if (c.outcome == Outcome::Refused) {
        EXPECT_EQ(words, server) << statusText(status());
    } else {
        // Text in the marker's own format is not converted, and its report
        // does not begin with the conversion's isc_dsql_error and -303.
        const std::vector<ISC_STATUS> unconverted(server.begin() + 6, server.end());
        EXPECT_TRUE(words == server || words == unconverted) << statusText(status());
    }
    EXPECT_EQ(calls(ClientCall::CreateBlob), 0) << "a blob was written";
    EXPECT_EQ(calls(ClientCall::PutSegment), 0);
    if (c.outcome == Outcome::Refused) {
        EXPECT_EQ(calls(ClientCall::Execute), 0) << "the statement ran";
        EXPECT_EQ(calls(ClientCall::Execute2), 0);
    }
    EXPECT_EQ(rowsIn(c.column), 0);

    // The prepared statement carries on with a text that fits.
    const CallDeltas again;
    ASSERT_FALSE(q.execute(insertInto(c.column), {2, "fits"})) << statusText(status());
    EXPECT_EQ(again(ClientCall::Prepare), 0) << "the statement was prepared again";
    const std::optional<std::string> back = stored(q, c.column, 2);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->substr(0, 4), "fits");
    EXPECT_EQ(rowsIn(c.column), 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongTextRows, ::testing::ValuesIn(longTexts), fbtest::RowName{});

TEST_F(LongTextTest, MalformedUtf8PastTheLongestSqlTextIsTheServersMalformedString)
{
    Query& q = session.bind();
    const std::string text(40000, '\xFF');
    // What the server says of the same bytes when they can reach it, longer
    // than the marker as these are.
    ASSERT_TRUE(q.execute(insertInto(Column::VarcharUtf8), {1, text.substr(0, 32767)}));
    const std::vector<ISC_STATUS> server = reported(status());
    const CallDeltas calls;
    ASSERT_TRUE(q.execute(insertInto(Column::VarcharUtf8), {1, text}));
    EXPECT_EQ(reported(status()), server) << statusText(status());
    EXPECT_EQ((std::vector<ISC_STATUS>{isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr,
                                       isc_arg_number, -303, isc_arg_gds, isc_malformed_string,
                                       isc_arg_end}),
              server);
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(calls(ClientCall::CreateBlob), 0);
}

TEST_F(LongTextTest, TextPastTheLongestSqlTextForANumberIsReportedAsTheServerReportsTooLongANumber)
{
    Query& q = session.bind();
    // The server's report for the longest text it is sent, then the client's
    // for a longer one: the same but for the length given. The client words
    // the lengths Firebird 3 gives (52 for a number, 102 for a date, a time
    // or a boolean); Firebird 4 and 5 give others (22 for a SMALLINT, 130 for
    // a FLOAT or a date), so there only the lengths of 3 are expected.
    const bool engine3 = fbtest::serverMajorVersion(path()) < 4;
    for (const char* kind : {"SMALLINT", "INTEGER", "BIGINT", "NUMERIC(18,2)", "FLOAT",
                             "DOUBLE PRECISION", "DATE", "TIME", "TIMESTAMP", "BOOLEAN"}) {
        const std::string sql = std::string("SELECT CAST(? AS ") + kind + ") FROM RDB$DATABASE";
        ASSERT_TRUE(q.execute(sql, {std::string(32767, '1')}) || !q.fetch()) << kind;
        std::vector<ISC_STATUS> server = reported(status());
        ASSERT_EQ(server.size(), truncation(0, 0).size()) << kind << ": " << statusText(status());
        const CallDeltas calls;
        EXPECT_TRUE(q.execute(sql, {std::string(40000, '1')})) << kind;
        server[server.size() - 2] = 40000;
        if (!engine3) {
            const std::string name(kind);
            const bool number
                = name != "DATE" && name != "TIME" && name != "TIMESTAMP" && name != "BOOLEAN";
            server[server.size() - 4] = number ? 52 : 102;
        }
        EXPECT_EQ(reported(status()), server) << kind << ": " << statusText(status());
        EXPECT_EQ(calls(ClientCall::Execute) + calls(ClientCall::Execute2), 0) << kind;
    }
}

TEST_F(LongTextTest, RefusalComesBeforeAnyOtherValueIsWrittenAsABlob)
{
    Query& q = session.bind();
    const CallDeltas calls;
    ASSERT_TRUE(q.execute("INSERT INTO VN (ID, B, C) VALUES (?, ?, ?)",
                          {1, std::string(100000, 'b'), std::string(32768, 'v')}));
    EXPECT_EQ(reported(status()), truncation(32765, 32768)) << statusText(status());
    EXPECT_EQ(calls(ClientCall::CreateBlob), 0) << "the BLOB's text was written before the refusal";
    ASSERT_FALSE(
        q.execute("INSERT INTO VN (ID, B, C) VALUES (?, ?, ?)", {1, std::string(100000, 'b'), "v"}))
        << statusText(status());
    EXPECT_EQ(calls(ClientCall::CreateBlob), 1);
    EXPECT_EQ(committed("SELECT OCTET_LENGTH(B) FROM VN WHERE ID = 1"), 100000);
}

}  // namespace
}  // namespace fbtest
