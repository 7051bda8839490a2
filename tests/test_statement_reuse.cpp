// A statement run with parameters is prepared once per text: running the same
// text again neither prepares nor describes it again, and closes a cursor only
// when one is open. Counted at the client boundary through the seam.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "status_codes.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// Reuse goes by the text, so the tests share this one string; a copy differing by a single blank
// would be prepared anew.
const std::string insertRow = "INSERT INTO T (ID, NAME) VALUES (?, ?)";
// ID is the primary key, so this select gives one row at most and a second fetch must find the
// end.
const std::string selectName = "SELECT NAME FROM T WHERE ID = ?";

class StatementReuse : public SessionTest {
protected:
    // Every test starts from these two rows, which the row counts further down include. DOUBLED
    // has no SUSPEND: it hands over its single row through EXECUTE PROCEDURE, not through a
    // cursor.
    void createTables() override
    {
        ASSERT_TRUE(exec({
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
            "NOTE BLOB SUB_TYPE TEXT)",
            "INSERT INTO T VALUES (1, 'one', 'first')",
            "INSERT INTO T VALUES (2, 'two', 'second')",
            "CREATE PROCEDURE DOUBLED (X INTEGER) RETURNS (Y INTEGER, LABEL VARCHAR(10)) AS "
            "BEGIN Y = X * 2; LABEL = 'x' || X; END",
        }));
    }

    /// Runs the statement, which must succeed.
    void run(Query& q, const std::string& sql, const std::vector<Parameter>& values)
    {
        // A fatal assertion leaves only this helper, so the calling test goes on after a failed
        // statement and its later expectations may fail as a consequence.
        ASSERT_FALSE(q.execute(sql, values)) << sql << ": " << statusText(status());
    }
};

/// The calls of one execute, as the seam counts them.
struct Calls {
    // The braced lists given to expectCalls follow this order of fields: {0, 0, 0, 1, 1} means no
    // close, no prepare, no description, one execute and one commit.
    int close;     // isc_dsql_free_statement (DSQL_close)
    int prepare;   // isc_dsql_prepare
    int describe;  // isc_dsql_describe_bind
    int execute;   // isc_dsql_execute
    int commit;    // isc_commit_transaction
};

// The deltas count from the construction of the CallDeltas, so it has to be made right before the
// statement it measures. Calls outside these five go unnoticed here; tests that care about them
// check them separately.
void expectCalls(const CallDeltas& calls, const Calls& expected)
{
    EXPECT_EQ(calls(ClientCall::FreeStatement), expected.close) << "cursor closes";
    EXPECT_EQ(calls(ClientCall::Prepare), expected.prepare) << "prepares";
    EXPECT_EQ(calls(ClientCall::DescribeBind), expected.describe) << "marker descriptions";
    EXPECT_EQ(calls(ClientCall::Execute), expected.execute) << "executes";
    EXPECT_EQ(calls(ClientCall::Commit), expected.commit) << "commits";
}

TEST_F(StatementReuse, TheSameInsertRunsAgainWithOnlyAnExecuteAndItsCommit)
{
    Query& q = session.bind();
    {
        const CallDeltas calls;
        run(q, insertRow, {10, "ten"});
        expectCalls(calls, {0, 1, 1, 1, 1});
        EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
        EXPECT_EQ(calls(ClientCall::SqlInfo), 0) << "no statement type without output columns";
    }
    for (int id = 11; id < 14; ++id) {
        SCOPED_TRACE(id);
        const CallDeltas calls;
        run(q, insertRow, {id, "again"});
        expectCalls(calls, {0, 0, 0, 1, 1});
        // The previous commit ended the transaction; each statement gets one.
        EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
    }
    // The two rows of createTables, row 10 and rows 11 to 13 make six.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 6);
}

TEST_F(StatementReuse, InsideATransactionEachRowIsOneExecuteAndNothingElse)
{
    Query& q = session.bind();
    // With a transaction begun explicitly, the executes no longer commit by themselves, which
    // removes the start and the commit seen in the previous test.
    ASSERT_FALSE(q.begin()) << statusText(status());
    run(q, insertRow, {10, "ten"});
    for (int id = 11; id < 20; ++id) {
        const CallDeltas calls;
        run(q, insertRow, {id, "row"});
        // Going through all the calls of the seam also catches an unexpected one that expectCalls
        // does not look at.
        for (const ClientCall call : allClientCalls) {
            EXPECT_EQ(calls(call), call == ClientCall::Execute ? 1 : 0) << callName(call);
        }
    }
    ASSERT_FALSE(q.commit()) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 12);
}

TEST_F(StatementReuse, AnyOtherTextPreparesAnewAndOnlyTheLastTextIsKept)
{
    Query& q = session.bind();
    run(q, insertRow, {10, "ten"});
    {
        const CallDeltas calls;
        run(q, "UPDATE T SET NAME = ? WHERE ID = ?", {"uno", 1});
        expectCalls(calls, {0, 1, 1, 1, 1});
    }
    {
        const CallDeltas calls;
        // This text was prepared two statements ago, but the UPDATE has taken its place, so it
        // costs a full prepare and description again.
        run(q, insertRow, {11, "eleven"});
        expectCalls(calls, {0, 1, 1, 1, 1});
    }
    {
        // Texts differing in a blank are other texts.
        const CallDeltas calls;
        run(q, insertRow + " ", {12, "twelve"});
        expectCalls(calls, {0, 1, 1, 1, 1});
    }
}

TEST_F(StatementReuse, ExecuteWithoutParametersKeepsItsCallsAndEndsTheReuse)
{
    Query& q = session.bind();
    const std::string update = "UPDATE T SET NAME = 'uno' WHERE ID = 1";
    // Its calls on a Query that never ran parameters, and on one that did.
    Query& plain = session.bind();
    const CallDeltas before;
    ASSERT_FALSE(plain.execute(update)) << statusText(status());
    std::vector<int> expected;
    for (const ClientCall call : allClientCalls) {
        // Copied out at once, because `before` would go on counting the calls of the statements
        // below.
        expected.push_back(before(call));
    }
    EXPECT_EQ(before(ClientCall::FreeStatement), 1) << "execute(sql) always closes first";

    run(q, insertRow, {10, "ten"});
    const CallDeltas after;
    ASSERT_FALSE(q.execute(update)) << statusText(status());
    // The index pairs each call with its expected count, as both loops walk allClientCalls in the
    // same order.
    for (std::size_t i = 0; i < std::size(allClientCalls); ++i) {
        EXPECT_EQ(after(allClientCalls[i]), expected[i]) << callName(allClientCalls[i]);
    }

    const CallDeltas again;
    run(q, insertRow, {11, "eleven"});
    expectCalls(again, {0, 1, 1, 1, 1});
}

TEST_F(StatementReuse, ASelectIsClosedOnlyWhenItsCursorIsOpen)
{
    Query& q = session.bind();
    {
        const CallDeltas calls;
        run(q, selectName, {1});
        expectCalls(calls, {0, 1, 1, 1, 0});
        EXPECT_EQ(calls(ClientCall::SqlInfo), 1) << "the statement type, once";
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.getVarchar(0), "one");
    }
    {
        // The cursor is still open: it is closed, and the statement kept.
        const CallDeltas calls;
        run(q, selectName, {2});
        // One close for the open cursor, then only the execute: the prepared statement survives
        // closing its cursor.
        expectCalls(calls, {1, 0, 0, 1, 0});
        EXPECT_EQ(calls(ClientCall::SqlInfo), 0);
        EXPECT_EQ(calls(ClientCall::StartTransaction), 0) << "a select keeps its transaction";
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.getVarchar(0), "two");
        EXPECT_FALSE(q.fetch());
        // A false fetch means either the end of the rows or an error; the zero status word tells
        // that this was the end.
        EXPECT_EQ(status()[1], 0);
    }
    {
        // After close(), no cursor is open: the descriptor is described again, nothing prepared.
        EXPECT_FALSE(q.close());
        // Made after close(), so that the close's own client call is not counted against the
        // execute.
        const CallDeltas calls;
        run(q, selectName, {1});
        expectCalls(calls, {0, 0, 0, 1, 0});
        EXPECT_EQ(calls(ClientCall::Describe), 1);
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.getVarchar(0), "one");
        EXPECT_EQ(q.columnCount(), 1);
    }
    {
        // The commit of an insert ended the select's transaction and its cursor.
        run(q, insertRow, {3, "three"});
        const CallDeltas calls;
        run(q, selectName, {3});
        // No close, since the cursor went with its transaction, but a prepare, since the insert
        // had replaced the select as the kept text.
        expectCalls(calls, {0, 1, 1, 1, 0});
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.getVarchar(0), "three");
    }
}

TEST_F(StatementReuse, StatementsThatDeliverTheirRowTakeParametersAndAreKept)
{
    Query& q = session.bind();
    const std::string returning = "INSERT INTO T (ID, NAME) VALUES (?, ?) RETURNING ID, NAME";
    for (int id = 10; id < 13; ++id) {
        SCOPED_TRACE(id);
        const CallDeltas calls;
        run(q, returning, {id, "r" + std::to_string(id)});
        EXPECT_EQ(calls(ClientCall::Prepare), id == 10 ? 1 : 0);
        EXPECT_EQ(calls(ClientCall::Execute2), 1);
        // Retaining makes the row permanent, as the committed count below shows, while the
        // transaction context goes on.
        EXPECT_EQ(calls(ClientCall::CommitRetaining), 1);
        EXPECT_EQ(calls(ClientCall::FreeStatement), 0);
        ASSERT_TRUE(q.fetch());
        EXPECT_EQ(q.getLong(0), id);
        EXPECT_EQ(q.getVarchar(1), "r" + std::to_string(id));
        EXPECT_FALSE(q.fetch());
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = " + std::to_string(id)), 1);
    }
    for (int x = 1; x < 4; ++x) {
        SCOPED_TRACE(x);
        const CallDeltas calls;
        run(q, "EXECUTE PROCEDURE DOUBLED(?)", {x});
        EXPECT_EQ(calls(ClientCall::Prepare), x == 1 ? 1 : 0);
        EXPECT_EQ(calls(ClientCall::Execute2), 1);
        ASSERT_TRUE(q.fetch());
        // For x = 3 the procedure gives Y = 6 and LABEL 'x3', so values left over from the
        // previous round would show.
        EXPECT_EQ(q.getLong(0), 2 * x);
        EXPECT_EQ(q.getVarchar(1), "x" + std::to_string(x));
    }
    const CallDeltas calls;
    run(q, "UPDATE T SET NAME = ? WHERE ID = ? RETURNING OLD.NAME, NOTE", {"uno", 1});
    ASSERT_TRUE(q.fetch());
    // OLD.NAME is the value before the update, hence 'one' although the statement has just written
    // 'uno'.
    EXPECT_EQ(q.getVarchar(0), "one");
    EXPECT_EQ(q.getBlob(1), "first") << "the row's blob is readable after the commit retaining";
}

TEST_F(StatementReuse, AFailedExecuteKeepsTheStatementForTheNextValues)
{
    Query& q = session.bind();
    // Row 1 already exists, so the failure comes from the execute, after a successful prepare;
    // that is why the statement can be kept.
    EXPECT_TRUE(q.execute(insertRow, {1, "duplicate"}));
    EXPECT_TRUE(reports(status(), isc_unique_key_violation)) << statusText(status());
    const CallDeltas calls;
    run(q, insertRow, {3, "three"});
    expectCalls(calls, {0, 0, 0, 1, 1});
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 3);
}

TEST_F(StatementReuse, AFailedPrepareKeepsNothingToReuse)
{
    Query& q = session.bind();
    const std::string wrong = "INSERT INTO NO_SUCH_TABLE VALUES (?)";
    // The second round shows that the failed text was not remembered: had it been, there would be
    // no prepare to count.
    for (int i = 0; i < 2; ++i) {
        const CallDeltas calls;
        EXPECT_TRUE(q.execute(wrong, {1}));
        EXPECT_TRUE(reports(status(), isc_dsql_relation_err)) << statusText(status());
        EXPECT_EQ(calls(ClientCall::Prepare), 1);
        EXPECT_EQ(calls(ClientCall::Execute), 0);
    }
    // Nor does a text that prepared before another failed to.
    run(q, insertRow, {3, "three"});
    EXPECT_TRUE(q.execute(wrong, {1}));
    const CallDeltas calls;
    run(q, insertRow, {4, "four"});
    // The text had run successfully just before, yet the failed prepare in between took its place,
    // so it is prepared once more.
    EXPECT_EQ(calls(ClientCall::Prepare), 1);
}

// A client call of an execute with parameters that fails: execute reports it
// and runs nothing; the next execute of the same text works.
struct CallFault {
    const char* name;
    ClientCall call;
    // Injected as the failure of the call, and expected back unchanged as the error code of
    // execute's status vector.
    ISC_STATUS code;
    // One where the blob already exists when the call fails, as in PutSegment and CloseBlob; zero
    // where the failure comes before there is a handle to release.
    int cancels;  // blob handles released by isc_cancel_blob
};

void PrintTo(const CallFault& fault, std::ostream* out) { *out << fault.name; }

const CallFault callFaults[] = {
    {"DescribeBind", ClientCall::DescribeBind, isc_network_error, 0},
    {"GrowingTheInputDescriptor", ClientCall::Realloc, isc_virmemexh, 0},
    {"CreateBlob", ClientCall::CreateBlob, isc_network_error, 0},
    {"PutSegment", ClientCall::PutSegment, isc_network_error, 1},
    {"CloseBlob", ClientCall::CloseBlob, isc_network_error, 1},
};

class BindingFaults : public StatementReuse, public ::testing::WithParamInterface<CallFault> {};

TEST_P(BindingFaults, RunNothingAndTheNextExecuteWorks)
{
    const CallFault& fault = GetParam();
    const std::string sql = "INSERT INTO T (ID, NOTE) VALUES (?, ?)";
    Query& q = session.bind();
    // Armed before the Query runs anything, so the fault strikes the first execute of this text.
    faults::failCall(fault.call, fault.code);
    const CallDeltas calls;
    // 70000 bytes are more than the 65535 that one blob segment can hold, so the value cannot be
    // written with a single isc_put_segment.
    EXPECT_TRUE(q.execute(sql, {10, std::string(70000, 'b')}));
    EXPECT_EQ(status()[1], fault.code) << statusText(status());
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(calls(ClientCall::CancelBlob), fault.cancels);
    // Nothing left pending proves that the armed call was really made, and that the next execute
    // meets no fault.
    EXPECT_EQ(faults::pendingFailures(), 0);
    run(q, sql, {10, "works"});
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 10"), 1);
}

INSTANTIATE_TEST_SUITE_P(Calls, BindingFaults, ::testing::ValuesIn(callFaults), fbtest::RowName{});

}  // namespace
}  // namespace fbtest
