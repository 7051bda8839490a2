// affectedRows: the rows the last successful statement inserted, updated or
// deleted, asked of the client only when called, and 0 where no statement of
// those kinds succeeded.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// Runs statements against two small tables and compares affectedRows() with the count worked out
// by hand, while CallDeltas shows how many information calls the client was asked for. One case
// table holds statements that succeed, another holds statements that fail after a successful one,
// and single tests cover commit, rollback, a Query that has run nothing and a failing information
// call. The expected counts rest on the rows createTables inserts: IDs 1, 2 and 3 in T, 2 and 4 in
// S.
class AffectedRows : public SessionTest {
protected:
    void createTables() override
    {
        ASSERT_TRUE(exec({
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))",
            "INSERT INTO T VALUES (1, 'one')",
            "INSERT INTO T VALUES (2, 'two')",
            "INSERT INTO T VALUES (3, 'three')",
            "CREATE TABLE S (ID INTEGER, NAME VARCHAR(20))",
            "INSERT INTO S VALUES (2, 'deux')",
            "INSERT INTO S VALUES (4, 'quatre')",
        }));
    }
};

/// A statement, its parameters (none: run by execute(sql)) and the rows it
/// changes in the tables as createTables leaves them.
struct CountCase {
    const char* name;
    std::string sql;
    std::vector<Parameter> values;
    // Kept apart from `values` being empty, because AlterTableWithNoValues goes through
    // execute(sql, values) with an empty list.
    bool withParameters;
    long long rows;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// bytes of the struct.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

// The counts follow from the rows of T and S. The first merge matches ID 2 and updates it, then
// inserts ID 4, which makes 2. "NAME = NAME" counts 3, since a row updated to its old value is
// still an updated row. Selects and definitions count 0.
const CountCase countCases[] = {
    {"Insert", "INSERT INTO T VALUES (10, 'ten')", {}, false, 1},
    {"InsertWithParameters", "INSERT INTO T VALUES (?, ?)", {11, "eleven"}, true, 1},
    {"InsertSelect", "INSERT INTO T SELECT ID + 100, NAME FROM S", {}, false, 2},
    {"Update", "UPDATE T SET NAME = NAME", {}, false, 3},
    {"UpdateWithParameters", "UPDATE T SET NAME = ? WHERE ID > ?", {"big", 1}, true, 2},
    {"UpdateMatchingNone", "UPDATE T SET NAME = ? WHERE ID = ?", {"none", 99}, true, 0},
    {"Delete", "DELETE FROM T WHERE ID = 3", {}, false, 1},
    {"DeleteWithParameters", "DELETE FROM T WHERE ID < ?", {3}, true, 2},
    {"MergeUpdatingAndInserting",
     "MERGE INTO T USING S ON T.ID = S.ID WHEN MATCHED THEN UPDATE SET NAME = S.NAME "
     "WHEN NOT MATCHED THEN INSERT VALUES (S.ID, S.NAME)",
     {},
     false,
     2},
    {"MergeDeletingWithParameters",
     "MERGE INTO T USING (SELECT CAST(? AS INTEGER) AS ID FROM RDB$DATABASE) N "
     "ON T.ID = N.ID WHEN MATCHED THEN DELETE",
     {2},
     true,
     1},
    {"UpdateOrInsertUpdating", "UPDATE OR INSERT INTO T VALUES (1, 'uno')", {}, false, 1},
    {"UpdateOrInsertInserting", "UPDATE OR INSERT INTO T VALUES (?, ?)", {20, "x"}, true, 1},
    {"InsertReturning", "INSERT INTO T VALUES (?, ?) RETURNING ID", {30, "y"}, true, 1},
    {"DeleteReturning", "DELETE FROM T WHERE ID = 1 RETURNING NAME", {}, false, 1},
    {"Select", "SELECT * FROM T", {}, false, 0},
    {"SelectWithParameters", "SELECT * FROM T WHERE ID > ?", {0}, true, 0},
    {"CreateTable", "CREATE TABLE U (A INTEGER)", {}, false, 0},
    {"AlterTableWithNoValues", "ALTER TABLE S ADD B INTEGER", {}, true, 0},
};

class CountRows : public AffectedRows, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountRows, AreTheRowsTheStatementChanged)
{
    const CountCase& c = GetParam();
    Query& q = session.bind();
    // Made just before execute, so that it measures this statement alone.
    const CallDeltas atExecute;
    ASSERT_FALSE(c.withParameters ? q.execute(c.sql, c.values) : q.execute(c.sql))
        << statusText(status());
    // A select or a RETURNING statement has columns and costs one information call; the others
    // cost none.
    EXPECT_EQ(atExecute(ClientCall::SqlInfo), q.columnCount() > 0 ? 1 : 0)
        << "execute asks nothing for the counts (only a statement type with columns)";
    // A second measure, so that the call execute may have made is not counted here.
    const CallDeltas asked;
    EXPECT_EQ(q.affectedRows(), c.rows);
    EXPECT_EQ(asked(ClientCall::SqlInfo), 1) << "asked when affectedRows is called";
    // Comes after the call count is checked: a repeat has to give the same answer, whatever it
    // costs.
    EXPECT_EQ(q.affectedRows(), c.rows) << "asked again";
}

INSTANTIATE_TEST_SUITE_P(Statements, CountRows, ::testing::ValuesIn(countCases), fbtest::RowName{});

TEST_F(AffectedRows, TheCountsSurviveTheCommit)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = 'x' WHERE ID < 3")) << statusText(status());
    EXPECT_EQ(q.trHandle, 0u) << "the statement was committed";
    EXPECT_EQ(q.affectedRows(), 2);
    // From here the transaction is explicit. ID 1 is deleted and committed, then ID 2 is deleted
    // and rolled back; both leave a count of 1.
    ASSERT_FALSE(q.begin());
    ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = ?", {1}));
    ASSERT_FALSE(q.commit());
    EXPECT_EQ(q.affectedRows(), 1);
    ASSERT_FALSE(q.begin());
    ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = ?", {2}));
    ASSERT_FALSE(q.rollback());
    EXPECT_EQ(q.affectedRows(), 1) << "the statement's count, whatever became of its work";
}

TEST_F(AffectedRows, BeforeAnyStatementThereAreNoneWithoutACall)
{
    Query& q = session.bind();
    const CallDeltas calls;
    EXPECT_EQ(q.affectedRows(), 0);
    EXPECT_EQ(calls(ClientCall::SqlInfo), 0);
}

/// A statement that fails after one that changed a row.
struct FailureCase {
    const char* name;
    std::string sql;
    std::vector<Parameter> values;  // none: run by execute(sql)
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Some of these fail while running, others before a row is touched. The last text needs its
// length, 27 bytes: without it the string would end at the zero byte and become a valid "DELETE
// FROM T".
const FailureCase failureCases[] = {
    {"DuplicateKey", "INSERT INTO T VALUES (2, 'duplicate')", {}},
    {"DuplicateKeyWithParameters", "INSERT INTO T VALUES (?, ?)", {2, "duplicate"}},
    {"ValueTheColumnCannotTake", "UPDATE T SET ID = ?", {"not a number"}},
    {"UnknownTable", "UPDATE NO_SUCH_TABLE SET A = 1", {}},
    {"TooFewValues", "UPDATE T SET NAME = ? WHERE ID = ?", {"one value"}},
    {"ZeroByteInTheText", std::string("DELETE FROM T\0 WHERE ID = 2", 27), {}},
};

class FailureRows : public AffectedRows, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureRows, ForgetTheEarlierCountAndAskNothing)
{
    const FailureCase& c = GetParam();
    Query& q = session.bind();
    // Leaves a count of 1 behind, so that the 0 expected later shows it was forgotten. ID 2 stays
    // in T for the duplicate key cases.
    ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = 3")) << statusText(status());
    ASSERT_EQ(q.affectedRows(), 1);
    EXPECT_TRUE(c.values.empty() ? q.execute(c.sql) : q.execute(c.sql, c.values));
    // Saved before affectedRows() is called, to show afterwards that the call left the error in
    // place.
    const ISC_STATUS error = status()[1];
    ASSERT_NE(error, 0);
    const CallDeltas calls;
    EXPECT_EQ(q.affectedRows(), 0);
    EXPECT_EQ(calls(ClientCall::SqlInfo), 0);
    EXPECT_EQ(status()[1], error) << "the failure stays in the status vector";
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureRows, ::testing::ValuesIn(failureCases),
                         fbtest::RowName{});

TEST_F(AffectedRows, AFailingQuestionGivesZeroWithTheErrorInTheStatusVector)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = NAME")) << statusText(status());
    // The fault strikes one call: the first question fails, and the second reaches the client and
    // clears the status.
    faults::failCall(ClientCall::SqlInfo, isc_network_error);
    EXPECT_EQ(q.affectedRows(), 0);
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(q.affectedRows(), 3) << "the next question is answered";
    EXPECT_EQ(status()[1], 0);
}

}  // namespace
}  // namespace fbtest
