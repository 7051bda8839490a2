// Statement text with a zero byte: the client would run the text up to it, so
// execute refuses it before it reaches the client, reporting where the byte is
// as the server reports a token it does not know.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

using namespace std::string_literals;

/// Table T whose three rows every refused statement would have changed.
class SqlText : public SessionTest {
protected:
    void createTables() override
    {
        ASSERT_TRUE(exec({"CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20))",
                          "INSERT INTO T VALUES (10, 'ten')", "INSERT INTO T VALUES (11, 'eleven')",
                          "INSERT INTO T VALUES (12, 'twelve')"}));
    }

    /// All three rows as they were, as another attachment sees them.
    void expectRowsUntouched()
    {
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 3);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE NAME IN ('ten', 'eleven', 'twelve')"), 3);
    }
};

/// The status words the refusal leaves, up to its isc_random string.
std::vector<ISC_STATUS> tokenReport(ISC_STATUS line, ISC_STATUS column)
{
    return {isc_arg_gds,    isc_dsql_error, isc_arg_gds,    isc_sqlerr,
            isc_arg_number, -104,           isc_arg_gds,    isc_dsql_token_unk_err,
            isc_arg_number, line,           isc_arg_number, column,
            isc_arg_gds,    isc_random,     isc_arg_string};
}

std::vector<ISC_STATUS> leadingWords(const ISC_STATUS* status, std::size_t count)
{
    return std::vector<ISC_STATUS>(status, status + count);
}

TEST_F(SqlText, ADeleteCutShortByAZeroByteIsRefusedAndDeletesNothing)
{
    Query& q = session.bind();
    const std::string sql("delete from T\0 where ID = 10", 28);
    const CallDeltas calls;
    EXPECT_TRUE(q.execute(sql));

    // The previous cursor is closed as by every execute, and nothing else reaches the client.
    EXPECT_EQ(calls(ClientCall::FreeStatement), 1);
    for (const ClientCall call : allClientCalls) {
        if (call != ClientCall::FreeStatement) {
            EXPECT_EQ(calls(call), 0) << callName(call);
        }
    }
    EXPECT_EQ(q.trHandle, 0u) << "a transaction was started";

    const std::vector<ISC_STATUS> expected = tokenReport(1, 14);
    EXPECT_EQ(leadingWords(status(), expected.size()), expected);
    EXPECT_STREQ(reinterpret_cast<const char*>(status()[expected.size()]), "\\0");
    EXPECT_EQ(status()[expected.size() + 1], isc_arg_end);
    EXPECT_EQ(statusText(status()),
              "Dynamic SQL Error; SQL error code = -104; Token unknown - line 1, column 14; \\0");
    EXPECT_EQ(isc_sqlcode(status()), -104);
    char state[6] = {};
    fb_sqlstate(state, status());
    EXPECT_STREQ(state, "42000");

    EXPECT_EQ(q.columnCount(), 0);
    expectIndexRejected(q, 0);
    expectRowsUntouched();

    // The same text without the zero byte's tail runs as written.
    ASSERT_FALSE(q.execute("delete from T where ID = 10")) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 2);
}

TEST_F(SqlText, TheRefusalClosesTheOpenCursorAndKeepsItsTransaction)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID FROM T ORDER BY ID")) << statusText(status());
    ASSERT_TRUE(q.fetch()) << statusText(status());
    const isc_tr_handle transaction = q.trHandle;

    EXPECT_TRUE(q.execute("update T set NAME = 'x'\0"s));
    EXPECT_EQ(status()[1], isc_dsql_error);
    EXPECT_EQ(q.trHandle, transaction) << "the select's transaction was ended";
    expectIndexRejected(q, 0);
    EXPECT_TRUE(q.close()) << "the select's cursor was still open";

    // The Query runs the next statement in that transaction.
    const CallDeltas calls;
    ASSERT_FALSE(q.execute("SELECT COUNT(*) FROM T")) << statusText(status());
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
    ASSERT_TRUE(q.fetch()) << statusText(status());
    EXPECT_EQ(q.getInt64(0), 3);
    expectRowsUntouched();
}

// Each text with its zero byte, where the refusal places it, and whether the
// server would report an unknown token `~` in the zero byte's place there, which
// the refusal must then match word for word.
struct Placement {
    const char* name;
    std::string sql;
    ISC_STATUS line;
    ISC_STATUS column;
    bool serverComparable;
};

void PrintTo(const Placement& p, std::ostream* out) { *out << p.name; }

class SqlTextPlacement : public SqlText, public ::testing::WithParamInterface<Placement> {};

TEST_P(SqlTextPlacement, TheZeroBytesLineAndColumnAreWhereTheServerWouldPlaceAToken)
{
    const Placement& p = GetParam();
    Query& q = session.bind();
    ASSERT_TRUE(q.execute(p.sql));
    const std::vector<ISC_STATUS> expected = tokenReport(p.line, p.column);
    const std::vector<ISC_STATUS> refused = leadingWords(status(), expected.size());
    EXPECT_EQ(refused, expected);
    if (p.serverComparable) {
        std::string tilde = p.sql;
        tilde[tilde.find('\0')] = '~';
        tilde.erase(std::remove(tilde.begin(), tilde.end(), '\0'), tilde.end());
        ASSERT_TRUE(q.execute(tilde)) << tilde;
        EXPECT_EQ(leadingWords(status(), expected.size()), refused)
            << tilde << ": " << statusText(status());
    }
    expectRowsUntouched();
}

const Placement placements[] = {
    {"FirstByte", "\0delete from T"s, 1, 1, true},
    {"AfterTheTableName", "delete from T\0 where ID = 10"s, 1, 14, true},
    {"SecondLine", "select ID\nfrom T\0"s, 2, 7, true},
    {"ThirdLineAfterBlankOnes", "delete\n\nfrom T where ID = 11 \0or 1 = 1"s, 3, 22, true},
    {"CarriageReturnLineFeed", "select ID\r\nfrom T where ID = 10 \0or 1 = 1"s, 2, 22, true},
    {"AfterATwoByteCharacter", "select 'é' from T\0"s, 1, 19, true},
    {"FirstOfTwo", "update T set NAME = 'a' \0where\0 ID = 12"s, 1, 25, true},
    {"InsideAStringLiteral", "insert into T values (13, 'a\0b')"s, 1, 29, false},
    {"LastByte", "delete from T where ID = 10\0"s, 1, 28, true},
};

INSTANTIATE_TEST_SUITE_P(Placements, SqlTextPlacement, ::testing::ValuesIn(placements), RowName{});

}  // namespace
}  // namespace fbtest
