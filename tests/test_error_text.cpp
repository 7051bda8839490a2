// Database::errorText and sqlState for the failures a program meets: a failed
// attach, a syntax error, a missing table, an update conflict between two
// attachments, and the errors the library reports itself. Neither call may
// change the status vector.
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "test_target.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

using namespace fbquery;

namespace {

using Vector = std::array<ISC_STATUS, ISC_STATUS_LENGTH>;

// A copy by value lets two states of the vector be compared with ==. String arguments sit in it as
// addresses, so the comparison covers the pointer and not the characters behind it.
Vector copyOf(const Database& db)
{
    Vector words{};
    std::copy(std::begin(db.statusVector), std::end(db.statusVector), words.begin());
    return words;
}

/// The texts of the vector, each call made twice, the vector unchanged by them.
struct Texts {
    std::string error;
    std::string state;
};

// Every test here reads its texts through this function, so each vector shape is also checked for
// repeatable, non-modifying calls. The checks are EXPECT because GoogleTest's ASSERT macros need a
// function returning void; after a mismatch the first call's texts are still returned.
Texts textsOf(const Database& db)
{
    // Has to be taken before the first errorText call, or a change made by that call would go
    // unnoticed.
    const Vector before = copyOf(db);
    Texts texts{db.errorText(), db.sqlState()};
    EXPECT_EQ(db.errorText(), texts.error) << "a second call differs";
    EXPECT_EQ(db.sqlState(), texts.state) << "a second call differs";
    EXPECT_EQ(copyOf(db), before) << "the vector changed";
    return texts;
}

class ErrorTexts : public fbtest::SmallTableTest {};

TEST_F(ErrorTexts, NothingToSayWhenWordOneIsZero)
{
    // Never connected, so both calls must also work on a Database without an attachment.
    Database fresh{};
    EXPECT_EQ(textsOf(fresh).error, "");
    EXPECT_EQ(textsOf(fresh).state, "00000");
    // A success that carries a warning after it is still a success.
    fresh.statusVector[0] = isc_arg_gds;
    fresh.statusVector[1] = 0;
    fresh.statusVector[2] = isc_arg_warning;
    fresh.statusVector[3] = isc_random;
    fresh.statusVector[4] = isc_arg_end;
    EXPECT_EQ(textsOf(fresh).error, "");
    EXPECT_EQ(textsOf(fresh).state, "00000");

    EXPECT_EQ(textsOf(session.database()).error, "") << "after the session's connect";
    Query& query = session.bind();
    // execute and connect return true on failure, so ASSERT_FALSE is the check for success.
    ASSERT_FALSE(query.execute("select NAME from T"));
    EXPECT_EQ(textsOf(session.database()).state, "00000");
}

TEST_F(ErrorTexts, FailedAttachNamesTheFile)
{
    const std::string missing = fbtest::databaseLocation("no-such-database.fdb");
    // Drops what stands before the first slash: "host:/data/x.fdb" becomes "/data/x.fdb", the form
    // the message quotes. A location without a slash would make substr throw std::out_of_range.
    const std::string file = missing.substr(missing.find('/'));
    Database db{};
    ASSERT_TRUE(db.connect(user().c_str(), password().c_str(), missing.c_str()));
    const Texts texts = textsOf(db);
    EXPECT_EQ(texts.error, "I/O error during \"open\" operation for file \"" + file
                               + "\"\nError while trying to open file\nNo such file or directory");
    EXPECT_EQ(texts.state, "08001");
}

// A statement the server refuses, and the texts of its failure.
struct RefusedStatement {
    const char* name;
    const char* sql;
    const char* error;
    const char* state;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages.
void PrintTo(const RefusedStatement& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class ErrorTextsOfStatement : public ErrorTexts,
                              public ::testing::WithParamInterface<RefusedStatement> {};

TEST_P(ErrorTextsOfStatement, StatementsTheServerRefuses)
{
    const RefusedStatement& c = GetParam();
    Query& query = session.bind();
    ASSERT_TRUE(query.execute(c.sql));
    const Texts texts = textsOf(session.database());
    EXPECT_EQ(texts.error, c.error);
    EXPECT_EQ(texts.state, c.state);
}

// The texts depend on the exact SQL: NO_SUCH_TABLE starts at column 15 of its statement.
// KeyViolation needs a row with ID 1 already in T, and INTEG_2 is a name Firebird generates for an
// unnamed constraint, so changing T's constraints can change it.
const RefusedStatement refusedStatements[] = {
    {"SyntaxError", "selec 1 from rdb$database",
     "Dynamic SQL Error\nSQL error code = -104\nToken unknown - line 1, column 1\nselec", "42000"},
    {"MissingTable", "select * from NO_SUCH_TABLE",
     "Dynamic SQL Error\nSQL error code = -204\nTable unknown\nNO_SUCH_TABLE\n"
     "At line 1, column 15",
     "42S02"},
    {"KeyViolation", "insert into T values (1, 'again', 1)",
     "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_2\" on table \"T\"\n"
     "Problematic key value is (\"ID\" = 1)",
     "23000"},
};

INSTANTIATE_TEST_SUITE_P(Statements, ErrorTextsOfStatement, ::testing::ValuesIn(refusedStatements),
                         fbtest::RowName{});

TEST_F(ErrorTexts, UpdateConflictBetweenTwoAttachments)
{
    Query& query = session.bind();
    // The select starts the Query's snapshot and, like every select, leaves it open.
    ASSERT_FALSE(query.execute("select NAME from T")) << fbtest::statusText(status());
    // Must follow the select: made before the snapshot, this change would be visible to the Query
    // and the next update would have nothing to conflict with.
    ASSERT_TRUE(exec("update T set AMOUNT = 101 where ID = 1"));  // another attachment
    ASSERT_TRUE(query.execute("update T set AMOUNT = 102 where ID = 1"));
    const Texts texts = textsOf(session.database());
    // rfind with position 0 is a prefix test; the transaction number at the end differs from run
    // to run.
    EXPECT_EQ(texts.error.rfind("deadlock\nupdate conflicts with concurrent update\n"
                                "concurrent transaction number is ",
                                0),
              0u)
        << texts.error;
    EXPECT_EQ(texts.state, "40001");
}

TEST_F(ErrorTexts, FailuresTheLibraryReportsItself)
{
    Query& query = session.bind();
    // Five CHAR(32767) columns need more than the 131072-byte row buffer.
    ASSERT_TRUE(query.execute("select cast('' as char(32767)), cast('' as char(32767)),"
                              " cast('' as char(32767)), cast('' as char(32767)),"
                              " cast('' as char(32767)) from rdb$database"));
    // Four columns hold 131068 bytes and the fifth brings them to 163835. Checking the code first
    // shows that the intended limit was hit before its text is compared.
    ASSERT_EQ(status()[1], isc_imp_exc);
    Texts texts = textsOf(session.database());
    EXPECT_EQ(texts.error, "Implementation limit exceeded");
    EXPECT_EQ(texts.state, "54000");

    // bind() has already bound this query, so a second init is refused.
    ASSERT_TRUE(query.init(status(), session.database()));
    ASSERT_EQ(status()[1], isc_random);
    texts = textsOf(session.database());
    EXPECT_EQ(texts.error, "the query is already bound");
    EXPECT_EQ(texts.state, "HY000");

    // The explicit length keeps the zero byte and what follows it: 13 characters, the zero at
    // column 14, then 13 more. Built from the bare literal, the string would end at "delete from
    // T", a valid statement that empties the table.
    ASSERT_TRUE(query.execute(std::string("delete from T\0 where ID = 1", 27)));
    ASSERT_EQ(status()[1], isc_dsql_error);
    texts = textsOf(session.database());
    EXPECT_EQ(texts.error, "Dynamic SQL Error\nSQL error code = -104\n"
                           "Token unknown - line 1, column 14\n\\0");
    EXPECT_EQ(texts.state, "42000");

    // A separate Database keeps this failed connect out of the session's vector.
    Database db{};
    ASSERT_TRUE(db.connect(std::string(32, 'U').c_str(), "", path().c_str()));
    ASSERT_EQ(db.statusVector[1], isc_bad_dpb_content);
    texts = textsOf(db);
    EXPECT_EQ(texts.error, "bad parameters on attach or create database");
    EXPECT_EQ(texts.state, "HY000");
}

TEST(ErrorTextOfAVector, DynamicSqlErrorFollowedByFurtherCodes)
{
    // The shape of the report for a statement holding a zero byte: isc_dsql_error,
    // the SQL code, then the library's reason.
    Database db{};
    // Each argument is a tag followed by its value, up to isc_arg_end. The -104 fills in the
    // isc_sqlerr message and the string is the whole text of isc_random. The vector holds only the
    // literal's address, which stays valid because literals have static storage.
    const ISC_STATUS words[]
        = {isc_arg_gds,    isc_dsql_error,
           isc_arg_gds,    isc_sqlerr,
           isc_arg_number, -104,
           isc_arg_gds,    isc_random,
           isc_arg_string, reinterpret_cast<ISC_STATUS>("the statement holds a zero byte"),
           isc_arg_end};
    std::copy(std::begin(words), std::end(words), db.statusVector);
    const Texts texts = textsOf(db);
    EXPECT_EQ(texts.error,
              "Dynamic SQL Error\nSQL error code = -104\nthe statement holds a zero byte");
    // isc_random alone gives HY000, as in the already bound case above; here the SQL error before
    // it decides the state.
    EXPECT_EQ(texts.state, "42000");
}

}  // namespace
