// The statements told apart by their first keywords before they reach the
// client: COMMIT, ROLLBACK and SET TRANSACTION in their spellings, past
// blanks and comments, the definitions, and what only looks like them.
#include "row_names.h"

#include "coding/statement_kind.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace fbtest {
namespace {

using fbquery::detail::StatementKind;

// One row of the table below: a statement text and the kind it must be told as. Each row runs as a
// test of its own, so one misread spelling fails alone and the others still report.
struct Spelling {
    const char* name;
    // Handed over exactly as written, with its blanks, line ends and comments, since skipping
    // those before the first keyword is what several rows check.
    std::string sql;
    // Ordinary is expected of whatever only resembles the other kinds. `rollback to savepoint s`
    // starts with ROLLBACK but leaves its transaction open, so telling it as Rollback would be
    // wrong; `rollback retain` is a Rollback.
    StatementKind kind;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Spelling& c, std::ostream* out) { *out << c.name; }

// clang-format off
const Spelling spellings[] = {
    {"Commit", "commit", StatementKind::Commit},
    {"CommitWork", "COMMIT WORK", StatementKind::Commit},
    {"CommitMixedCase", "CoMmIt", StatementKind::Commit},
    {"CommitRetain", "commit retain", StatementKind::Commit},
    {"CommitWorkRetainSnapshot", "commit work retain snapshot", StatementKind::Commit},
    {"CommitWithASemicolon", "commit;", StatementKind::Commit},
    {"CommitAfterBlockComment", "/* done */commit", StatementKind::Commit},
    {"CommitAfterLineComment", "-- done\ncommit", StatementKind::Commit},
    {"CommitAfterBlanksAndComments", " \t\r\n/* a */ -- b\n /*c*/\fCOMMIT", StatementKind::Commit},
    {"Rollback", "rollback", StatementKind::Rollback},
    {"RollbackWork", "ROLLBACK WORK", StatementKind::Rollback},
    {"RollbackRetain", "rollback retain", StatementKind::Rollback},
    {"RollbackWorkRetainAfterComment", "/* x */ ROLLBACK WORK RETAIN", StatementKind::Rollback},
    {"RollbackToSavepoint", "rollback to savepoint s", StatementKind::Ordinary},
    {"RollbackWorkTo", "ROLLBACK WORK TO S", StatementKind::Ordinary},
    {"RollbackToAfterComment", "rollback /* partly */ to s", StatementKind::Ordinary},
    {"SetTransaction", "set transaction", StatementKind::SetTransaction},
    {"SetTransactionReadOnly", "SET TRANSACTION READ ONLY WAIT", StatementKind::SetTransaction},
    {"SetTransactionAcrossAComment", "set/* */transaction", StatementKind::SetTransaction},
    {"SetGenerator", "set generator g to 1", StatementKind::Ordinary},
    {"SetStatistics", "SET STATISTICS INDEX I", StatementKind::Ordinary},
    {"Select", "select 1 from rdb$database", StatementKind::Ordinary},
    {"CommitInAString", "insert into t values ('commit')", StatementKind::Ordinary},
    {"CommitInsideALineComment", "-- commit\nselect 1 from rdb$database", StatementKind::Ordinary},
    {"CommitInsideABlockComment", "/* commit */ select 1 from rdb$database",
     StatementKind::Ordinary},
    {"CommitInAnUnendedComment", "/* commit", StatementKind::Ordinary},
    {"WordStartingWithCommit", "commits", StatementKind::Ordinary},
    {"WordStartingWithRollback", "rollback_all", StatementKind::Ordinary},
    {"QuotedCommit", "\"COMMIT\"", StatementKind::Ordinary},
    {"Empty", "", StatementKind::Ordinary},
    {"OnlyAComment", "-- commit", StatementKind::Ordinary},
};
// clang-format on

class SpellingRows : public ::testing::TestWithParam<Spelling> {};

TEST_P(SpellingRows, AreToldByTheirFirstKeywords)
{
    // A plain function of the text: the fixture opens no database, so these rows run without a
    // server.
    EXPECT_EQ(fbquery::detail::statementKind(GetParam().sql), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Statements, SpellingRows, ::testing::ValuesIn(spellings),
                         fbtest::RowName{});

// The statements whose RETURNING may come as a cursor are told by their first word.
TEST(ChangingStatements, AreToldByTheirFirstKeyword)
{
    // Case, leading blanks and a leading comment must not matter. Nor must RETURNING: the UPDATE
    // OR INSERT and the MERGE have none and still count, because only the first word decides.
    for (const char* sql : {"UPDATE T SET A = 1 RETURNING A", "delete from t returning a",
                            "/* c */ Update Or Insert INTO T VALUES (1)", "MERGE INTO T USING S",
                            "\n\tINSERT INTO T VALUES (1) RETURNING A"}) {
        EXPECT_TRUE(fbquery::detail::changesRows(sql)) << sql;
    }
    // A longer word (UPDATES), a quoted name and a word inside a comment are not the keyword, and
    // an empty text has no first word. A statement starting with WITH is a select here.
    for (const char* sql : {"SELECT * FROM T", "EXECUTE PROCEDURE P", "UPDATES", "\"UPDATE\"",
                            "-- UPDATE", "", "WITH X AS (SELECT 1 A FROM RDB$DATABASE) SELECT A"}) {
        EXPECT_FALSE(fbquery::detail::changesRows(sql)) << sql;
    }
}

TEST(Definitions, AreToldByTheirFirstKeyword)
{
    // `Create or alter` is told by its CREATE alone, and RECREATE is a keyword of its own, not a
    // CREATE with a prefix.
    for (const char* sql : {"create table T (X integer)", "  ALTER table T add Y integer",
                            "/* x */ drop table T", "-- a comment\nrecreate view V as select 1",
                            "Create or alter procedure P as begin end"}) {
        EXPECT_TRUE(fbquery::detail::changesDefinitions(sql)) << sql;
    }
    // DROPS stands here as a table name past the first word, and `dropped` merely begins like the
    // keyword. UPDATE changes rows but no definition, so changesRows accepts it and
    // changesDefinitions must not.
    for (const char* sql : {"insert into DROPS values (1)", "select 1 from RDB$DATABASE",
                            "\"DROP\"", "dropped", "", "update T set X = 1"}) {
        EXPECT_FALSE(fbquery::detail::changesDefinitions(sql)) << sql;
    }
}

}  // namespace
}  // namespace fbtest
