// The shared helpers of support/ that the other suites rely on: the password
// file reader (against scripts/lib.sh's), status text, literals, parameter
// blocks, the sample table and the per-kind table. No database is involved.
#include "client_faults.h"
#include "column_kinds.h"
#include "environment.h"
#include "parameter_block.h"
#include "reference_text.h"
#include "sample_table.h"
#include "sql_literal.h"
#include "test_target.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

// ---------------------------------------------------------------------------
// The SYSDBA password file

struct PasswordCase {
    const char* name;
    // Written to the file byte for byte, so blanks, a carriage return or a missing final newline
    // reach both readers exactly as spelled here.
    const char* content;
    const char* password;  ///< null: no password, the reader reports why
};

// The rows fix the parsing rules both readers must share. The last ISC_PASSWORD line wins: first
// then second gives second, and first then an empty value gives no password. One matching pair of
// quotes is removed, so "in"side" becomes in"side, while "open and "mixed' keep theirs. Blanks may
// precede the key, but other characters may not. A new row needs a unique name of letters, digits
// or underscores, because it becomes part of the test's name.
const PasswordCase passwordCases[] = {
    {"DebianFile", "ISC_USER=sysdba\nISC_PASSWORD=\"abc123\"\n", "abc123"},
    {"SingleQuotes", "ISC_PASSWORD='single'\n", "single"},
    {"NoQuotes", "ISC_PASSWORD=plain\n", "plain"},
    {"BlanksAroundLineAndValue", "  ISC_PASSWORD=  spaced \t\r\n", "spaced"},
    {"OnePairOfQuotesOnly", "ISC_PASSWORD=\"in\"side\"\n", "in\"side"},
    {"UnbalancedQuoteKept", "ISC_PASSWORD=\"open\n", "\"open"},
    {"MixedQuotesKept", "ISC_PASSWORD=\"mixed'\n", "\"mixed'"},
    {"LastLineCounts", "ISC_PASSWORD=first\nISC_PASSWORD=second\n", "second"},
    {"NoNewlineAtTheEnd", "ISC_USER=sysdba\nISC_PASSWORD=tail", "tail"},
    {"LastLineEmpty", "ISC_PASSWORD=first\nISC_PASSWORD=\n", nullptr},
    {"EmptyQuotes", "ISC_PASSWORD=\"\"\n", nullptr},
    {"NoPasswordLine", "ISC_USER=sysdba\n", nullptr},
    {"CommentedOut", "# ISC_PASSWORD=hidden\n", nullptr},
    {"KeyNotAtTheStart", "X_ISC_PASSWORD=other\n", nullptr},
};

// Gives each case a file of its own, written before the test body and removed after it, so that
// both readers look at the same bytes on disk.
class PasswordFile : public ::testing::TestWithParam<PasswordCase> {
protected:
    void SetUp() override
    {
        // The name carries the process id and a counter, so parallel runs do not overwrite each
        // other's file in the shared temporary folder. The .fdb ending has no meaning here; the
        // file is plain text.
        file_ = std::filesystem::temp_directory_path() / fbtest::uniqueDatabaseName();
        // The stream is a temporary that ends with this statement, which flushes and closes the
        // file before either reader opens it.
        std::ofstream(file_, std::ios::binary) << GetParam().content;
    }

    void TearDown() override { std::filesystem::remove(file_); }

    std::filesystem::path file_;
};

/// What scripts/lib.sh's fbquery_sysdba_password prints for `file`.
std::string scriptPassword(const std::string& file)
{
    // popen hands this line to sh, which strips the single quotes and starts bash with the
    // library's path as $0 and the password file as $1. The && calls the function only if the
    // library loads. Both paths stand inside single quotes, so neither may contain one.
    const std::string command
        = "bash -c 'source \"$0\" && fbquery_sysdba_password \"$1\"' '" FBQUERY_SCRIPTS_LIB "' '"
          + file + "'";
    // A null pipe means that the command could not be started at all. One that starts and then
    // fails shows up in the status from pclose.
    FILE* const pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    char buffer[256];
    // The count from fread bounds each append, because the buffer is not zero-terminated. Nothing
    // is trimmed, so a newline printed after the password would make the comparison fail.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    // pclose waits for the command and returns its exit status, so the script's function must end
    // with 0 even when the file holds no password or does not exist.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

TEST_P(PasswordFile, ReadTheSameBySupportAndByTheScripts)
{
    std::string password;
    std::string error;
    const bool read = support::readSysdbaPassword(file_.string(), password, error);
    // A null expectation turns the case round: the reader must return false, with a message that
    // names the file.
    if (GetParam().password != nullptr) {
        EXPECT_TRUE(read) << error;
        EXPECT_EQ(password, GetParam().password);
    } else {
        EXPECT_FALSE(read);
        EXPECT_NE(error.find(file_.string()), std::string::npos) << error;
    }
    // The script signals a missing password by printing nothing. Where a password is expected, its
    // output is compared with what the C++ reader returned.
    EXPECT_EQ(scriptPassword(file_.string()), GetParam().password != nullptr ? password : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PasswordFile, ::testing::ValuesIn(passwordCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Kept apart from the PasswordFile fixture, whose SetUp would create the file.
TEST(PasswordFileMissing, IsReportedWithoutAPassword)
{
    const std::string file = "/nonexistent/fbquery/SYSDBA.password";
    // Preset so that the check below can show that a failed read leaves the caller's string alone.
    std::string password = "unchanged";
    std::string error;
    EXPECT_FALSE(support::readSysdbaPassword(file, password, error));
    EXPECT_EQ(password, "unchanged");
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_EQ(scriptPassword(file), "");
}

// ---------------------------------------------------------------------------
// Status text, literals and parameter blocks

TEST(StatusText, JoinsTheClientsMessagesOnOneLine)
{
    EXPECT_EQ(fbtest::statusText(nullptr), "");
    // A vector whose first code is 0 reports success, so it has no text, just like a null pointer.
    const ISC_STATUS success[] = {isc_arg_gds, 0, isc_arg_end};
    EXPECT_EQ(fbtest::statusText(success), "");
    // isc_random's message is its one argument.
    const ISC_STATUS two[]
        = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>("first message"),
           isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>("second message"),
           isc_arg_end};
    EXPECT_EQ(fbtest::statusText(two), "first message; second message");
    // The client library words this message and no argument is supplied for it, so the test checks
    // its form and not its wording: some text, all on one line.
    const ISC_STATUS network[] = {isc_arg_gds, isc_network_error, isc_arg_end};
    const std::string text = fbtest::statusText(network);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
}

TEST(SqlLiteral, QuotesAndDoublesEveryQuote)
{
    EXPECT_EQ(support::sqlLiteral(""), "''");
    EXPECT_EQ(support::sqlLiteral("plain"), "'plain'");
    EXPECT_EQ(support::sqlLiteral("o'k"), "'o''k'");
    // Two quotes are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ(support::sqlLiteral("''"), "''''''");
    EXPECT_EQ(support::sqlLiteral("/tmp/a b.fdb"), "'/tmp/a b.fdb'");
}

TEST(ParameterBlock, ItemsFollowTheVersionInTheOrderAdded)
{
    // The version byte 1 comes first, then a tag, a length and the bytes of each item: 28, 2, a, b
    // for the user and 29, 1, c for the password.
    const std::vector<unsigned char> user = {1, 28, 2, 'a', 'b', 29, 1, 'c'};
    EXPECT_EQ(support::userBlock("ab", "c").unsignedBytes(), user);
    EXPECT_EQ(support::userBlock("ab", "c").bytes(), std::string(user.begin(), user.end()));
    // 16384 is 0x4000, stored in four bytes with the lowest first: 00 40 00 00. The empty user
    // name still takes its tag and a length of 0.
    const std::vector<unsigned char> sweep = {1, 22, 4, 0x00, 0x40, 0x00, 0x00, 28, 0};
    EXPECT_EQ(support::ParameterBlock()
                  .integer(isc_dpb_sweep_interval, 16384)
                  .text(isc_dpb_user_name, "")
                  .unsignedBytes(),
              sweep);
    // Four different bytes expose any wrong order, which the zeros of 16384 could partly hide.
    const std::vector<unsigned char> wide = {1, 22, 4, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(support::ParameterBlock().integer(22, 0x12345678u).unsignedBytes(), wide);
}

TEST(ReferenceText, IsPrintfsText)
{
    // The digits run past the 17 that identify a double, so they show the binary value actually
    // held, here slightly above 0.1.
    EXPECT_EQ(support::printfFloating(0.1), "0.100000000000000005551");
    EXPECT_EQ(support::printfFloating(-1e300), "-1.0000000000000000525e+300");
    // The lowest 64-bit integer has no positive counterpart, so a conversion that negated it first
    // would overflow.
    EXPECT_EQ(support::printfInteger(std::numeric_limits<std::int64_t>::min()),
              "-9223372036854775808");
    EXPECT_EQ(support::printfInteger(42), "42");
}

// ---------------------------------------------------------------------------
// The sample table

TEST(SampleTable, IsTheDemosTableOfEighteenColumnsAndItsRow)
{
    const support::SampleTable& table = support::sampleTable();
    EXPECT_EQ(table.name, "VESK");
    // This must stop the test on a mismatch, because the checks below index as far as column 17.
    ASSERT_EQ(table.columns.size(), 18u);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        EXPECT_EQ(table.columns[i].name, "V" + std::to_string(i));
        EXPECT_FALSE(table.columns[i].type.empty()) << i;
        EXPECT_FALSE(table.columns[i].literal.empty()) << i;
    }
    EXPECT_EQ(table.columns[0].type, "varchar(40)");
    EXPECT_EQ(table.columns[0].literal, "'first row'");
    EXPECT_EQ(table.columns[7].type, "double precision");
    EXPECT_EQ(table.columns[13].literal, "'2011-02-01 03:04:05.1234'");
    EXPECT_EQ(table.columns[17].type, "blob sub_type text");
    EXPECT_EQ(table.columns[17].literal, "'A text blob of the sample row.'");
}

TEST(SampleTable, StatementsMakeTheTableAndItsRow)
{
    // Literals go into the insert as they stand, so the comma inside 'x,' must not be taken for a
    // separator.
    const std::vector<std::string> statements
        = support::sampleStatements({{"A", "integer", "1"}, {"B", "varchar(3)", "'x,'"}});
    EXPECT_EQ(statements, (std::vector<std::string>{"create table VESK (A integer, B varchar(3))",
                                                    "insert into VESK values (1, 'x,')"}));
}

struct SampleLayoutCase {
    const char* name;
    const char* sql;
};

// The parser works by lines: a row written as values (1); on the insert line is refused although
// it is valid SQL. Every refusal must also explain itself through the error string.
TEST(SampleTable, LayoutsItCannotReadAreRefused)
{
    const SampleLayoutCase cases[] = {
        {"empty", ""},
        {"no row", "create table T (\n    A integer\n);\ncommit;\n"},
        {"column without a type",
         "create table T (\n    A\n);\ninsert into T values (\n    1\n);\n"},
        {"too few values", "create table T (\n    A integer,\n    B integer\n);\ninsert into T "
                           "values (\n    1\n);\n"},
        {"too many values",
         "create table T (\n    A integer\n);\ninsert into T values (\n    1,\n    2\n);\n"},
        {"values on the insert line",
         "create table T (\n    A integer\n);\ninsert into T values (1);\n"},
        {"row of another table",
         "create table T (\n    A integer\n);\ninsert into U values (\n    1\n);\n"},
        {"unterminated row",
         "create table T (\n    A integer\n);\ninsert into T values (\n    1\n"},
    };
    for (const SampleLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        support::SampleTable table;
        std::string error;
        EXPECT_FALSE(support::parseSampleSql(c.sql, table, error));
        EXPECT_FALSE(error.empty());
    }
    support::SampleTable table;
    std::string error;
    // The accepted text shows what the layout tolerates: a leading comment, a different
    // indentation and a commit between the statements. The comma inside numeric(9,2) belongs to
    // the type, while the one ending the line separates columns.
    ASSERT_TRUE(
        support::parseSampleSql("-- note\ncreate table T (\n  A numeric(9,2),\n  B char(1)\n);\n"
                                "commit;\ninsert into T values (\n  1.5,\n  'b'\n);\ncommit;\n",
                                table, error))
        << error;
    EXPECT_EQ(table.name, "T");
    ASSERT_EQ(table.columns.size(), 2u);
    EXPECT_EQ(table.columns[0].type, "numeric(9,2)");
    EXPECT_EQ(table.columns[0].literal, "1.5");
    EXPECT_EQ(table.columns[1].literal, "'b'");
}

// ---------------------------------------------------------------------------
// The per-kind table

TEST(ColumnKinds, EachCodeHasOneKindWhateverItsNullableFlag)
{
    std::set<int> codes;
    std::set<ColumnType> types;
    for (const support::ColumnKind& kind : support::columnKinds) {
        SCOPED_TRACE(kind.name);
        // The lowest bit of a sqltype is the nullable flag. The table lists the even codes, and
        // the lookup must lead both SQL_LONG and SQL_LONG + 1 to one entry.
        EXPECT_EQ(kind.code & 1, 0);
        EXPECT_TRUE(codes.insert(kind.code).second) << "code listed twice";
        EXPECT_TRUE(types.insert(kind.type).second) << "kind listed twice";
        // Addresses are compared, so kindOf must return a reference to the table's own entry and
        // not to a copy.
        EXPECT_EQ(&support::kindOf(kind.code), &kind);
        EXPECT_EQ(&support::kindOf(kind.code + 1), &kind);
    }
    // A kind added to the table changes this count, and its code must then leave the list of
    // unknown codes below if it is there.
    EXPECT_EQ(codes.size(), 12u);
    for (const int code : {0, 1, SQL_BOOLEAN, SQL_BOOLEAN + 1, SQL_QUAD, SQL_D_FLOAT, 32766, -2}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(&support::kindOf(code), &support::unknownKind);
    }
    EXPECT_EQ(support::unknownKind.type, ColumnType::Unknown);
}

TEST(ColumnKinds, WidthsFollowTheirRule)
{
    // Text, blob and array widths repeat sqllen. For integers the scale matters: SQL_SHORT gives 6
    // at scale 0 and 4 at -2. SQL_BOOLEAN gives 0 because the lookup knows no kind for it.
    const struct {
        int code;
        int scale;
        int sqllen;
        int width;
    } cases[] = {
        {SQL_TEXT, 0, 10, 10},     {SQL_VARYING + 1, 0, 40, 40}, {SQL_BLOB, 0, 8, 8},
        {SQL_ARRAY, 0, 8, 8},      {SQL_SHORT, 0, 2, 6},         {SQL_SHORT, -2, 2, 4},
        {SQL_LONG, -2, 4, 9},      {SQL_INT64, -4, 8, 17},       {SQL_INT64, 0, 8, 21},
        {SQL_FLOAT, 0, 4, 15},     {SQL_DOUBLE, 0, 8, 24},       {SQL_TIMESTAMP, 0, 8, 24},
        {SQL_TYPE_DATE, 0, 4, 10}, {SQL_TYPE_TIME, 0, 4, 13},    {SQL_BOOLEAN, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(support::documentedWidth(support::kindOf(c.code), c.scale, c.sqllen), c.width);
        // The overload that takes a descriptor must agree with the one above. The braces zero the
        // fields that are not set here.
        XSQLVAR column{};
        column.sqltype = static_cast<ISC_SHORT>(c.code);
        column.sqlscale = static_cast<ISC_SHORT>(c.scale);
        column.sqllen = static_cast<ISC_SHORT>(c.sqllen);
        EXPECT_EQ(support::documentedWidth(column), c.width);
    }
}

}  // namespace
