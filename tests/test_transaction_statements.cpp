// COMMIT, ROLLBACK and SET TRANSACTION sent as SQL through both execute forms:
// COMMIT and ROLLBACK do what commit() and rollback() do, inside begin() and
// after a select; their RETAIN forms keep the transaction and its mode; SET
// TRANSACTION is refused with nothing changed. A second connection checks
// what is committed after every step.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "status_codes.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

/// Which execute runs the statement.
enum class Form { Literal, WithParameters };

// Forms the tail of the generated test names, so it has to consist of characters GoogleTest
// accepts in them.
const char* nameOf(Form form) { return form == Form::Literal ? "Literal" : "WithParameters"; }

// The empty list selects the overload with parameters while passing none. The result is that of
// execute(): true means failure.
bool run(Query& q, const std::string& sql, Form form)
{
    return form == Form::Literal ? q.execute(sql) : q.execute(sql, {});
}

class TransactionStatements : public SmallTableTest {
protected:
    // Counts what another connection can see. The table starts with three rows, so work still
    // waiting in q's transaction leaves this at 3.
    std::optional<long long> rows() const { return committed("SELECT COUNT(*) FROM T"); }

    // A failed assertion here returns from this helper and not from the test that called it.
    // Without begin() the insert is committed at once; after begin() it waits for the end of the
    // transaction.
    void insert(Query& q, int id)
    {
        ASSERT_FALSE(q.execute("INSERT INTO T VALUES (?, 'new', 0)", {id})) << statusText(status());
    }

    /// A select that leaves its automatic transaction open.
    void select(Query& q)
    {
        ASSERT_FALSE(q.execute("SELECT ID FROM T")) << statusText(status());
        ASSERT_TRUE(q.fetch()) << statusText(status());
        // A handle other than 0 proves that the transaction is open, which the tests calling this
        // depend on.
        ASSERT_NE(q.trHandle, 0u);
    }
};

/// A spelling of COMMIT or ROLLBACK that ends the transaction.
struct Ending {
    const char* name;
    const char* sql;
    // Whether work done before the statement is kept; the expected row counts are derived from it.
    bool commits;
};

// The spellings vary in case and put comments first, so handling that looked just at the first
// characters of the text would fail some rows.
const Ending endings[] = {
    {"Commit", "commit", true},
    {"CommitWork", "COMMIT WORK", true},
    {"CommitAfterABlockComment", "/* the end */ Commit", true},
    {"CommitAfterALineComment", "-- the end\ncommit work", true},
    {"Rollback", "rollback", false},
    {"RollbackWork", "ROLLBACK WORK", false},
    {"RollbackAfterAComment", "/* undo */ rollback", false},
};

using EndingRow = std::tuple<Ending, Form>;

// Joins spelling and form, as in CommitWorkLiteral, which keeps the names within the suite unique.
std::string endingRowName(const ::testing::TestParamInfo<EndingRow>& info)
{
    return std::string(std::get<0>(info.param).name) + nameOf(std::get<1>(info.param));
}

class EndingRows : public TransactionStatements, public ::testing::WithParamInterface<EndingRow> {
protected:
    const Ending& ending() const { return std::get<0>(GetParam()); }
    Form form() const { return std::get<1>(GetParam()); }
};

TEST_P(EndingRows, EndTheExplicitTransactionAndLeaveTheQueryOnAutomaticOnes)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin()) << statusText(status());
    insert(q, 4);
    EXPECT_EQ(rows(), 3);
    // Ends the transaction through SQL text instead of commit() or rollback(); the Query has to
    // notice that its handle is no longer valid.
    ASSERT_FALSE(run(q, ending().sql, form())) << statusText(status());
    EXPECT_EQ(status()[1], 0) << statusText(status());
    EXPECT_EQ(q.trHandle, 0u);
    // Row 4 is there after a commit and gone after a rollback, so the later counts are 5 or 4 once
    // row 5 has been added.
    EXPECT_EQ(rows(), ending().commits ? 4 : 3);
    // Automatic again: the next insert is committed at once.
    insert(q, 5);
    EXPECT_EQ(rows(), ending().commits ? 5 : 4);
    EXPECT_EQ(q.trHandle, 0u);
    // Nothing is left for the destructor to roll back.
    session.release(q).reset();
    EXPECT_EQ(rows(), ending().commits ? 5 : 4);
}

TEST_P(EndingRows, EndTheTransactionASelectLeftOpen)
{
    Query& q = session.bind();
    // begin() is not called in this test: the transaction to be ended is the automatic one that
    // the select keeps open for its cursor.
    select(q);
    ASSERT_FALSE(run(q, ending().sql, form())) << statusText(status());
    EXPECT_EQ(status()[1], 0) << statusText(status());
    EXPECT_EQ(q.trHandle, 0u);
    // The ending statement changes no rows itself, so no count from an earlier statement may show
    // through.
    EXPECT_EQ(q.affectedRows(), 0);
    insert(q, 4);
    // Four for commits and rollbacks alike, because the ended transaction had done nothing but
    // read.
    EXPECT_EQ(rows(), 4);
    // A fresh snapshot: the select sees what another connection committed since.
    ASSERT_TRUE(exec("INSERT INTO T VALUES (5, 'other', 0)"));
    ASSERT_FALSE(run(q, ending().sql, form())) << statusText(status());
    ASSERT_FALSE(q.execute("SELECT COUNT(*) FROM T")) << statusText(status());
    ASSERT_TRUE(q.fetch());
    // The three initial rows, row 4 from this Query and row 5 from the other connection.
    EXPECT_EQ(q.getInt64(0), 5);
}

TEST_P(EndingRows, WithNoTransactionOpenEndTheOneTheyRunIn)
{
    Query& q = session.bind();
    ASSERT_EQ(q.trHandle, 0u);
    // With no transaction open, one has to be started to run the statement in, and the statement
    // then ends that one. The handle must be 0 again afterwards.
    ASSERT_FALSE(run(q, ending().sql, form())) << statusText(status());
    EXPECT_EQ(q.trHandle, 0u);
    // The same text a second time, to show that the first run left nothing behind that makes a
    // repeat fail.
    ASSERT_FALSE(run(q, ending().sql, form())) << "run again: " << statusText(status());
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(rows(), 3);
}

// Seven spellings in two forms give 14 rows for each test of the suite.
INSTANTIATE_TEST_SUITE_P(Spellings, EndingRows,
                         ::testing::Combine(::testing::ValuesIn(endings),
                                            ::testing::Values(Form::Literal, Form::WithParameters)),
                         endingRowName);

/// A retaining spelling: the work so far ends, the transaction stays.
struct Retaining {
    const char* name;
    const char* sql;
    bool commits;
};

// The comments and the optional SNAPSHOT keep the word RETAIN away from a fixed place in the text.
// A retaining form taken for a plain one would clear the handle while the transaction lives on.
const Retaining retainings[] = {
    {"CommitRetain", "commit retain", true},
    {"CommitWorkRetain", "/* keep it */ COMMIT WORK RETAIN", true},
    {"CommitRetainSnapshot", "commit retain snapshot", true},
    {"RollbackRetain", "rollback retain", false},
    {"RollbackWorkRetain", "-- undo\nROLLBACK WORK RETAIN", false},
};

using RetainingRow = std::tuple<Retaining, Form>;

std::string retainingRowName(const ::testing::TestParamInfo<RetainingRow>& info)
{
    return std::string(std::get<0>(info.param).name) + nameOf(std::get<1>(info.param));
}

class RetainingRows : public TransactionStatements,
                      public ::testing::WithParamInterface<RetainingRow> {
protected:
    const Retaining& retaining() const { return std::get<0>(GetParam()); }
    Form form() const { return std::get<1>(GetParam()); }
};

TEST_P(RetainingRows, KeepTheExplicitTransactionExplicit)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin()) << statusText(status());
    // Kept for comparison: an equal handle afterwards shows that the transaction was retained and
    // not replaced by a new one.
    const isc_tr_handle transaction = q.trHandle;
    insert(q, 4);
    ASSERT_FALSE(run(q, retaining().sql, form())) << statusText(status());
    EXPECT_EQ(status()[1], 0) << statusText(status());
    EXPECT_EQ(q.trHandle, transaction);
    // COMMIT RETAIN makes row 4 visible to others although the transaction goes on; ROLLBACK
    // RETAIN has removed it.
    EXPECT_EQ(rows(), retaining().commits ? 4 : 3);
    // Still explicit: the next insert waits for commit().
    insert(q, 5);
    EXPECT_EQ(rows(), retaining().commits ? 4 : 3);
    ASSERT_FALSE(q.commit()) << statusText(status());
    // The final commit adds row 5 to whatever the retaining form left: 4 + 1 after a commit, 3 + 1
    // after a rollback.
    EXPECT_EQ(rows(), retaining().commits ? 5 : 4);
    EXPECT_EQ(q.trHandle, 0u);
}

TEST_P(RetainingRows, KeepTheTransactionASelectLeftOpen)
{
    Query& q = session.bind();
    select(q);
    const isc_tr_handle transaction = q.trHandle;
    // Retaining must not turn the automatic transaction into an explicit one; the insert below
    // tells the two apart.
    ASSERT_FALSE(run(q, retaining().sql, form())) << statusText(status());
    EXPECT_EQ(status()[1], 0) << statusText(status());
    EXPECT_EQ(q.trHandle, transaction) << "the retaining form ended the transaction";
    // Still automatic: the next insert is committed at once.
    insert(q, 4);
    EXPECT_EQ(rows(), 4);
    // The insert's own commit has ended the transaction that the select opened and the statement
    // retained.
    EXPECT_EQ(q.trHandle, 0u);
}

INSTANTIATE_TEST_SUITE_P(Spellings, RetainingRows,
                         ::testing::Combine(::testing::ValuesIn(retainings),
                                            ::testing::Values(Form::Literal, Form::WithParameters)),
                         retainingRowName);

/// A spelling of SET TRANSACTION.
struct SetTransaction {
    const char* name;
    const char* sql;
};

// One row carries options, since the refusal must not depend on the statement being bare.
const SetTransaction setTransactions[] = {
    {"Plain", "set transaction"},
    {"WithOptions", "SET TRANSACTION READ ONLY ISOLATION LEVEL READ COMMITTED NO WAIT"},
    {"AfterAComment", "/* mine */ Set Transaction"},
};

using SetTransactionRow = std::tuple<SetTransaction, Form>;

std::string setTransactionRowName(const ::testing::TestParamInfo<SetTransactionRow>& info)
{
    return std::string(std::get<0>(info.param).name) + nameOf(std::get<1>(info.param));
}

class SetTransactionRows : public TransactionStatements,
                           public ::testing::WithParamInterface<SetTransactionRow> {
protected:
    const char* sql() const { return std::get<0>(GetParam()).sql; }
    Form form() const { return std::get<1>(GetParam()); }

    /// The refusal, before any client call.
    void expectRefused(Query& q)
    {
        // Made anew on each call, so the calls of begin() and insert() between two refusals are
        // not counted.
        const CallDeltas calls;
        ASSERT_TRUE(run(q, sql(), form()));
        EXPECT_EQ(errorCodes(status()), (std::vector<ISC_STATUS>{isc_random}));
        // In the status vector the code stands at index 1, and index 3 holds the address of its
        // string argument, hence the cast from an integer to a pointer.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(status()[3])),
                  "SET TRANSACTION is not run by execute(): use setTransactionOptions() and "
                  "begin()");
        EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
        EXPECT_EQ(calls(ClientCall::Prepare), 0);
        EXPECT_EQ(calls(ClientCall::Execute), 0);
        EXPECT_EQ(calls(ClientCall::Commit), 0);
        EXPECT_EQ(calls(ClientCall::Rollback), 0);
    }
};

TEST_P(SetTransactionRows, IsRefusedWithNothingChanged)
{
    Query& q = session.bind();
    // Checked first with no transaction and later inside an explicit one, because the refusal has
    // to leave either state as it was.
    expectRefused(q);
    EXPECT_EQ(q.trHandle, 0u) << "a transaction was started";

    ASSERT_FALSE(q.begin()) << statusText(status());
    const isc_tr_handle transaction = q.trHandle;
    insert(q, 4);
    expectRefused(q);
    EXPECT_EQ(q.trHandle, transaction);
    // Still the explicit transaction: its insert waits for commit().
    insert(q, 5);
    EXPECT_EQ(rows(), 3);
    ASSERT_FALSE(q.commit()) << statusText(status());
    // Both inserts, the one before the refusal and the one after it, were in the same transaction
    // and are committed together: 3 + 2.
    EXPECT_EQ(rows(), 5);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SetTransactionRows,
                         ::testing::Combine(::testing::ValuesIn(setTransactions),
                                            ::testing::Values(Form::Literal, Form::WithParameters)),
                         setTransactionRowName);

// The text begins with ROLLBACK but does not end the transaction. Clearing the handle for it would
// lose row 4, which was inserted before the savepoint.
TEST_F(TransactionStatements, RollbackToASavepointKeepsTheExplicitTransaction)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin()) << statusText(status());
    insert(q, 4);
    ASSERT_FALSE(q.execute("SAVEPOINT S")) << statusText(status());
    insert(q, 5);
    const CallDeltas calls;
    ASSERT_FALSE(q.execute("ROLLBACK TO SAVEPOINT S")) << statusText(status());
    EXPECT_EQ(calls(ClientCall::SqlInfo), 0) << "an ordinary statement was typed";
    EXPECT_NE(q.trHandle, 0u);
    EXPECT_EQ(rows(), 3);
    ASSERT_FALSE(q.commit()) << statusText(status());
    // Row 5 was undone by going back to the savepoint and row 4 was kept, so 3 + 1.
    EXPECT_EQ(rows(), 4);
}

TEST_F(TransactionStatements, OrdinaryStatementsMakeNoFurtherCall)
{
    Query& q = session.bind();
    const CallDeltas calls;
    ASSERT_FALSE(q.execute("UPDATE T SET AMOUNT = 1 WHERE ID = 1")) << statusText(status());
    insert(q, 4);
    EXPECT_EQ(calls(ClientCall::SqlInfo), 0);
    // Two statements outside begin(), each in an automatic transaction of its own, make two starts
    // and two commits. Any extra call for recognising COMMIT or ROLLBACK would show up in the
    // SqlInfo count above.
    EXPECT_EQ(calls(ClientCall::StartTransaction), 2);
    EXPECT_EQ(calls(ClientCall::Commit), 2);
}

// The form with parameters keeps its prepared statement for the same text. A reused COMMIT must
// still be known as one, or the handle would stay set from the second round on.
TEST_F(TransactionStatements, ReusedCommitStatementEndsEachTransaction)
{
    Query& q = session.bind();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_FALSE(q.begin()) << statusText(status());
        ASSERT_NE(q.trHandle, 0u);
        // Created inside the loop, after begin(), so the counts cover this round's commit alone.
        const CallDeltas calls;
        ASSERT_FALSE(q.execute("commit", {})) << statusText(status());
        // The first round has to prepare the statement, so reuse is checked from the second round
        // on.
        if (round > 0) {
            EXPECT_EQ(calls(ClientCall::Prepare), 0) << "the statement was not reused";
        }
        EXPECT_EQ(q.trHandle, 0u);
    }
    // Automatic after the last one.
    insert(q, 4);
    EXPECT_EQ(rows(), 4);
}

TEST_F(TransactionStatements, FailedCommitStatementLeavesTheTransactionAsItWas)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin()) << statusText(status());
    insert(q, 4);
    // Set after the insert has run, so the failure hits the commit statement.
    faults::failCall(ClientCall::Execute, isc_network_error);
    EXPECT_TRUE(q.execute("commit"));
    EXPECT_EQ(status()[1], isc_network_error);
    // Nothing was ended, so the handle has to stay. Dropping it would leave row 4 out of reach of
    // the commit() below.
    EXPECT_NE(q.trHandle, 0u);
    EXPECT_EQ(rows(), 3);
    // Still explicit: a later insert is not committed behind the caller's back.
    insert(q, 5);
    EXPECT_EQ(rows(), 3);
    ASSERT_FALSE(q.commit()) << statusText(status());
    // The later commit() takes in the insert from before the failure as well as the one after it.
    EXPECT_EQ(rows(), 5);
}

}  // namespace
}  // namespace fbtest
