// affectedRows: the rows the last successful statement inserted, updated or
// deleted, asked of the client only when called, and 0 where no statement of
// those kinds succeeded.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"

#include "query/query.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <string>
#include <vector>

namespace fbtest {
namespace {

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

/// A statement, its parameters (none: run by execute(sql)) and the rows it changes.
struct CountCase {
    const char* kind;
    std::string sql;
    std::vector<Parameter> values;
    bool withParameters;
    long long rows;
};

const CountCase countCases[] = {
    {"INSERT", "INSERT INTO T VALUES (10, 'ten')", {}, false, 1},
    {"INSERT", "INSERT INTO T VALUES (?, ?)", {11, "eleven"}, true, 1},
    {"INSERT ... SELECT", "INSERT INTO T SELECT ID + 100, NAME FROM S", {}, false, 2},
    {"UPDATE", "UPDATE T SET NAME = NAME WHERE ID < 4", {}, false, 3},
    {"UPDATE", "UPDATE T SET NAME = ? WHERE ID > ? AND ID < ?", {"big", 1, 4}, true, 2},
    {"UPDATE matching none", "UPDATE T SET NAME = ? WHERE ID = ?", {"none", 99}, true, 0},
    {"DELETE", "DELETE FROM T WHERE ID = 3", {}, false, 1},
    {"DELETE", "DELETE FROM T WHERE ID < ?", {3}, true, 2},
    {"MERGE",
     "MERGE INTO T USING S ON T.ID = S.ID WHEN MATCHED THEN UPDATE SET NAME = S.NAME "
     "WHEN NOT MATCHED THEN INSERT VALUES (S.ID, S.NAME)",
     {},
     false,
     2},
    {"MERGE",
     "MERGE INTO T USING (SELECT CAST(? AS INTEGER) AS ID FROM RDB$DATABASE) N "
     "ON T.ID = N.ID WHEN MATCHED THEN DELETE",
     {2},
     true,
     1},
    {"UPDATE OR INSERT, updating", "UPDATE OR INSERT INTO T VALUES (4, 'four')", {}, false, 1},
    {"UPDATE OR INSERT, inserting", "UPDATE OR INSERT INTO T VALUES (?, ?)", {20, "x"}, true, 1},
    {"INSERT ... RETURNING", "INSERT INTO T VALUES (?, ?) RETURNING ID", {30, "y"}, true, 1},
    {"DELETE ... RETURNING", "DELETE FROM T WHERE ID = 30 RETURNING NAME", {}, false, 1},
    {"select", "SELECT * FROM T", {}, false, 0},
    {"select", "SELECT * FROM T WHERE ID > ?", {0}, true, 0},
    {"DDL", "CREATE TABLE U (A INTEGER)", {}, false, 0},
    {"DDL", "ALTER TABLE S ADD B INTEGER", {}, true, 0},
};

TEST_F(AffectedRows, EachKindOfStatementCountsTheRowsItChanged)
{
    for (const CountCase& c : countCases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.sql);
        Query& q = session.bind();
        const CallDeltas atExecute;
        ASSERT_FALSE(c.withParameters ? q.execute(c.sql, c.values) : q.execute(c.sql))
            << statusText(status());
        const int infoAtExecute = atExecute(ClientCall::SqlInfo);
        const CallDeltas asked;
        EXPECT_EQ(q.affectedRows(), c.rows);
        EXPECT_EQ(asked(ClientCall::SqlInfo), 1) << "asked when affectedRows is called";
        EXPECT_EQ(infoAtExecute, q.columnCount() > 0 ? 1 : 0)
            << "execute asks nothing for the counts (only a statement type with columns)";
        EXPECT_EQ(q.affectedRows(), c.rows) << "asked again";
        // Undoes nothing: each case sees what the ones before it left.
        support::endQuery(q, support::TransactionEnd::Commit);
    }
}

TEST_F(AffectedRows, TheCountsSurviveTheCommit)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = 'x' WHERE ID < 3")) << statusText(status());
    EXPECT_EQ(q.trHandle, 0u) << "the statement was committed";
    EXPECT_EQ(q.affectedRows(), 2);
    ASSERT_FALSE(q.begin());
    ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = ?", {1}));
    ASSERT_FALSE(q.commit());
    EXPECT_EQ(q.affectedRows(), 1);
    ASSERT_FALSE(q.begin());
    ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = ?", {2}));
    ASSERT_FALSE(q.rollback());
    EXPECT_EQ(q.affectedRows(), 1) << "the statement's count, whatever became of its work";
}

TEST_F(AffectedRows, NoSuccessfulStatementMeansZeroWithoutACall)
{
    Query& unrun = session.bind();
    {
        const CallDeltas calls;
        EXPECT_EQ(unrun.affectedRows(), 0);
        EXPECT_EQ(calls(ClientCall::SqlInfo), 0);
    }
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = 1")) << statusText(status());
    ASSERT_EQ(q.affectedRows(), 1);
    // Each kind of failure forgets the earlier statement's count.
    const std::vector<std::pair<std::string, std::vector<Parameter>>> failures = {
        {"INSERT INTO T VALUES (2, 'duplicate')", {}},
        {"INSERT INTO T VALUES (?, ?)", {2, "duplicate"}},
        {"UPDATE T SET ID = ?", {"not a number"}},
        {"UPDATE NO_SUCH_TABLE SET A = 1", {}},
        {"UPDATE T SET NAME = ? WHERE ID = ?", {"one value"}},
        {std::string("DELETE FROM T\0 WHERE ID = 2", 27), {}},
    };
    for (const auto& [sql, values] : failures) {
        SCOPED_TRACE(sql);
        ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = 3")) << statusText(status());
        ASSERT_EQ(q.affectedRows(), 1);
        EXPECT_TRUE(values.empty() ? q.execute(sql) : q.execute(sql, values));
        const ISC_STATUS error = status()[1];
        const CallDeltas calls;
        EXPECT_EQ(q.affectedRows(), 0);
        EXPECT_EQ(calls(ClientCall::SqlInfo), 0);
        EXPECT_EQ(status()[1], error) << "the failure stays in the status vector";
        ASSERT_FALSE(q.execute("INSERT INTO T VALUES (3, 'three')")) << statusText(status());
    }
}

TEST_F(AffectedRows, AFailingQuestionGivesZeroWithTheErrorInTheStatusVector)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = NAME")) << statusText(status());
    faults::failCall(ClientCall::SqlInfo, isc_network_error);
    EXPECT_EQ(q.affectedRows(), 0);
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(q.affectedRows(), 3) << "the next question is answered";
    EXPECT_EQ(status()[1], 0);
}

}  // namespace
}  // namespace fbtest
