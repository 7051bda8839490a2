// Explicit transactions and the options of every transaction a Query starts:
// begin, commit, rollback and their edge cases, the parameter block each set
// of options gives, what the server then reports of the transaction, readOnly,
// out-of-range lock timeouts, and the destructor inside a transaction.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "firebird_version.h"
#include "row_names.h"
#include "status_codes.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <climits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

using Isolation = TransactionOptions::Isolation;

// Starts from a value-constructed TransactionOptions and overwrites these three fields, so the
// tables below can state a whole set in one line.
TransactionOptions options(Isolation isolation, bool readOnly, int lockTimeoutSeconds)
{
    TransactionOptions result;
    result.isolation = isolation;
    result.readOnly = readOnly;
    result.lockTimeoutSeconds = lockTimeoutSeconds;
    return result;
}

/// What MON$TRANSACTIONS says of the Query's own transaction.
struct Reported {
    int isolationMode;  // 0 consistency, 1 concurrency, 2 read committed with record
                        // versions (as Firebird 3 reports it: see onThisServer)
    int lockTimeout;    // -1 wait, 0 no wait, else seconds
    // 1 when the transaction refuses writes, 0 when it allows them.
    int readOnly;
};

// The select asks about the transaction it runs in itself. With none open, executing it starts one
// under the Query's current options, and being a select it leaves that transaction open
// afterwards; the tests below rely on both effects.
const char* const ownTransaction
    = "SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM MON$TRANSACTIONS "
      "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION";

// Fixture for the tests here. Table T begins with three rows, and `committed` looks at it from
// outside the Query under test, so work the Query has not committed does not show there.
class Transactions : public SmallTableTest {
protected:
    void createTables() override
    {
        // T has to exist first, because the procedure's body inserts into it.
        SmallTableTest::createTables();
        // A selectable procedure that also writes: selecting from it with 10 inserts row 10 and
        // returns 10. That gives the tests a select whose open transaction holds work, so it can
        // be seen whether the work was committed or rolled back.
        ASSERT_TRUE(exec("CREATE PROCEDURE ADD_AND_SELECT (X INTEGER) RETURNS (N INTEGER) AS "
                         "BEGIN INSERT INTO T VALUES (:X, 'selected', 0); N = X; SUSPEND; END"));
    }

    /// What the server reports of the transaction `q` runs its statements in.
    Reported reported(Query& q)
    {
        // execute returns true on failure, so the fetch is tried only after a successful execute.
        if (q.execute(ownTransaction) || !q.fetch()) {
            ADD_FAILURE() << "cannot read MON$TRANSACTIONS: " << statusText(status());
            // ADD_FAILURE does not leave the function, so a value must be returned. -9 is in none
            // of the expected results, so the caller's comparison fails as well.
            return {-9, -9, -9};
        }
        return {q.getLong(0), q.getLong(1), q.getLong(2)};
    }

    /// `r` as this server reports it: read committed is 4 from Firebird 4 on
    /// (readCommittedIsolationMode).
    Reported onThisServer(Reported r) const
    {
        // Only the read committed number depends on the server; 0 and 1 pass through unchanged. On
        // Firebird 4, {2, 3, 0} becomes {4, 3, 0}, while {1, -1, 0} stays as it is.
        if (r.isolationMode == 2) {
            r.isolationMode = fbtest::readCommittedIsolationMode(path());
        }
        return r;
    }

    // Counts committed rows only. Comparing it with a count made through the Query itself
    // separates pending work from lasting work.
    std::optional<long long> rows() const { return committed("SELECT COUNT(*) FROM T"); }

    // For statements that must succeed. ASSERT_FALSE needs a void function and returns from this
    // one only, so after a failure the calling test still goes on to its next line.
    void run(Query& q, const std::string& sql)
    {
        ASSERT_FALSE(q.execute(sql)) << sql << ": " << statusText(status());
    }
};

// EXPECT_EQ on two Reported values needs this; all three fields have to match.
bool operator==(const Reported& a, const Reported& b)
{
    return a.isolationMode == b.isolationMode && a.lockTimeout == b.lockTimeout
           && a.readOnly == b.readOnly;
}

// GoogleTest prints a Reported through this operator when a comparison fails, so the message shows
// the three values rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Reported& r)
{
    return out << "{isolation " << r.isolationMode << ", lock timeout " << r.lockTimeout
               << ", read only " << r.readOnly << "}";
}

// ---- Options -------------------------------------------------------------------

/// A set of options, the parameter block it gives (none for the defaults) and
/// what the server then reports of the transaction.
struct OptionsCase {
    const char* name;
    TransactionOptions options;
    // The expected bytes in their exact order, since the test compares the whole block. Empty
    // means that no block may be passed at all.
    std::vector<unsigned char> block;
    // Written with Firebird 3's numbers; the test passes it through onThisServer before comparing.
    Reported reported;
};

// GoogleTest finds this by its name and prints the row's name instead of the bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.name; }

// The timeout picks the end of the block: -1 gives wait alone, 0 gives nowait, and a positive
// number gives wait followed by the lock timeout item, a length of 4 and the seconds with the low
// byte first. So 5 is 5, 0, 0, 0, and 32767, which is 0x7FFF, is 0xFF, 0x7F, 0, 0. Spelling out
// the defaults must give the same result as leaving the options untouched: no block.
const OptionsCase optionsCases[] = {
    {"ValueInitialised", {}, {}, {1, -1, 0}},
    {"TheDefaultsSpeltOut", options(Isolation::Snapshot, false, -1), {}, {1, -1, 0}},
    {"ReadCommitted",
     options(Isolation::ReadCommitted, false, -1),
     {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_write, isc_tpb_wait},
     {2, -1, 0}},
    {"Consistency",
     options(Isolation::Consistency, false, -1),
     {isc_tpb_version3, isc_tpb_consistency, isc_tpb_write, isc_tpb_wait},
     {0, -1, 0}},
    {"ReadOnly",
     options(Isolation::Snapshot, true, -1),
     {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_read, isc_tpb_wait},
     {1, -1, 1}},
    {"NoWait",
     options(Isolation::Snapshot, false, 0),
     {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write, isc_tpb_nowait},
     {1, 0, 0}},
    {"LockTimeoutOf5",
     options(Isolation::Snapshot, false, 5),
     {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write, isc_tpb_wait, isc_tpb_lock_timeout, 4,
      5, 0, 0, 0},
     {1, 5, 0}},
    {"LockTimeoutOf1",
     options(Isolation::Snapshot, false, 1),
     {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write, isc_tpb_wait, isc_tpb_lock_timeout, 4,
      1, 0, 0, 0},
     {1, 1, 0}},
    {"ReadCommittedReadOnlyLongestTimeout",
     options(Isolation::ReadCommitted, true, 32767),
     {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_read, isc_tpb_wait,
      isc_tpb_lock_timeout, 4, 0xFF, 0x7F, 0, 0},
     {2, 32767, 1}},
    {"ConsistencyReadOnlyNoWait",
     options(Isolation::Consistency, true, 0),
     {isc_tpb_version3, isc_tpb_consistency, isc_tpb_read, isc_tpb_nowait},
     {0, 0, 1}},
};

class OptionsRows : public Transactions, public ::testing::WithParamInterface<OptionsCase> {};

TEST_P(OptionsRows, GiveTheirParameterBlockToBeginAndToExecute)
{
    const OptionsCase& c = GetParam();
    // The first pass starts the transaction with begin, and the select in `reported` then runs
    // inside it. In the second pass that select has to start the transaction itself. Both ways
    // must give the same block and exactly one start.
    for (const bool explicitly : {true, false}) {
        SCOPED_TRACE(explicitly ? "begin" : "execute");
        Query& q = session.bind();
        q.setTransactionOptions(c.options);
        // Made after the Query is bound, so that only calls from here on are counted.
        const CallDeltas calls;
        if (explicitly) {
            ASSERT_FALSE(q.begin()) << statusText(status());
        }
        EXPECT_EQ(reported(q), onThisServer(c.reported));
        EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
        EXPECT_EQ(faults::lastTpb(), c.block);
        // Comparing two booleans checks both directions: a default set must pass a null pointer,
        // and a set with a block must not.
        EXPECT_EQ(faults::lastTpbAddress() == nullptr, c.block.empty())
            << "the defaults start Firebird's default transaction, without a block";
    }
}

INSTANTIATE_TEST_SUITE_P(Options, OptionsRows, ::testing::ValuesIn(optionsCases),
                         fbtest::RowName{});

TEST_F(Transactions, OptionsSetWhileATransactionIsOpenServeTheNextOne)
{
    Query& q = session.bind();
    EXPECT_EQ(reported(q), (Reported{1, -1, 0}));
    // The first select has left its transaction open, so these options can only take effect at a
    // later start.
    q.setTransactionOptions(options(Isolation::ReadCommitted, false, 3));
    EXPECT_EQ(reported(q), (Reported{1, -1, 0})) << "the select's transaction is still open";
    // Outside begin, an update commits when it is done and so ends the transaction the selects
    // shared. Without this line the next select would go on in the old snapshot transaction and
    // still report {1, -1, 0}.
    run(q, "UPDATE T SET AMOUNT = AMOUNT");
    EXPECT_EQ(reported(q), onThisServer(Reported{2, 3, 0}))
        << "the automatic transactions take them too";
    // Ends the read committed transaction in the same way, so that the reset options below get a
    // new start to act on.
    run(q, "UPDATE T SET AMOUNT = AMOUNT");
    q.setTransactionOptions({});
    EXPECT_EQ(reported(q), (Reported{1, -1, 0}));
    EXPECT_EQ(faults::lastTpbAddress(), nullptr);
}

/// A lock timeout outside -1..32767.
struct OutOfRange {
    const char* name;
    int seconds;
};

void PrintTo(const OutOfRange& c, std::ostream* out) { *out << c.name; }

// -2 and 32768 lie directly outside the two ends of the range. The low 16 bits of INT_MAX read as
// -1 and those of INT_MIN as 0, both valid timeouts, so a value cut down to 16 bits would wrongly
// pass here.
const OutOfRange outOfRange[] = {
    {"MinusTwo", -2},    {"OnePastTheLongest", 32768}, {"AHundredThousand", 100000},
    {"IntMax", INT_MAX}, {"IntMin", INT_MIN},
};

class OutOfRangeRows : public Transactions, public ::testing::WithParamInterface<OutOfRange> {};

TEST_P(OutOfRangeRows, FailTheNextStartWithFirebirdsCode)
{
    Query& q = session.bind();
    // Setting the options reports nothing, even for a bad value; the refusal comes only when a
    // transaction is started.
    q.setTransactionOptions(options(Isolation::Snapshot, false, GetParam().seconds));
    const CallDeltas calls;
    EXPECT_TRUE(q.execute("SELECT * FROM T"));
    // Element 1 of a Firebird status vector is the primary error code. The more specific code
    // comes later in the vector, so it is looked for with `reports`.
    EXPECT_EQ(status()[1], isc_bad_tpb_content) << statusText(status());
    EXPECT_TRUE(reports(status(), isc_tpb_invalid_value)) << statusText(status());
    EXPECT_TRUE(q.begin());
    EXPECT_EQ(status()[1], isc_bad_tpb_content) << statusText(status());
    // One start for the execute and one for the begin: the bad value reaches the client library
    // both times.
    EXPECT_EQ(calls(ClientCall::StartTransaction), 2) << "Firebird itself refuses the value";
    // The statement is never prepared, because its transaction could not be started.
    EXPECT_EQ(calls(ClientCall::Prepare), 0);
    EXPECT_EQ(q.trHandle, 0u);
    // The same Query must work again once its options are valid; a refused start leaves nothing
    // behind that blocks the next one.
    q.setTransactionOptions(options(Isolation::Snapshot, false, 32767));
    EXPECT_FALSE(q.begin()) << "32767 seconds is the longest: " << statusText(status());
}

INSTANTIATE_TEST_SUITE_P(LockTimeouts, OutOfRangeRows, ::testing::ValuesIn(outOfRange),
                         fbtest::RowName{});

TEST_F(Transactions, AnIsolationTheEnumDoesNotNameIsRefusedWithoutACall)
{
    Query& q = session.bind();
    TransactionOptions unnamed;
    // 7 matches no isolation level, so no block can be built for it. Unlike a bad timeout, this
    // fails before the client library is called, with the status filled in by the Query: hence the
    // count of 0 starts below.
    unnamed.isolation = static_cast<Isolation>(7);
    q.setTransactionOptions(unnamed);
    const CallDeltas calls;
    EXPECT_TRUE(q.begin());
    EXPECT_EQ(status()[1], isc_bad_tpb_content);
    EXPECT_TRUE(q.execute("SELECT * FROM T"));
    EXPECT_EQ(status()[1], isc_bad_tpb_content);
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
    EXPECT_EQ(q.trHandle, 0u);
}

TEST_F(Transactions, ReadOnlyRefusesWritesWithTheServersCode)
{
    Query& q = session.bind();
    q.setTransactionOptions(options(Isolation::ReadCommitted, true, -1));
    // The refusal is checked without parameters, with parameters, and then inside an explicit
    // transaction.
    EXPECT_TRUE(q.execute("INSERT INTO T VALUES (4, 'four', 400)"));
    EXPECT_TRUE(reports(status(), isc_read_only_trans)) << statusText(status());
    EXPECT_TRUE(q.execute("UPDATE T SET NAME = ? WHERE ID = ?", {"uno", 1}));
    EXPECT_TRUE(reports(status(), isc_read_only_trans)) << statusText(status());
    ASSERT_FALSE(q.begin());
    EXPECT_TRUE(q.execute("DELETE FROM T"));
    EXPECT_TRUE(reports(status(), isc_read_only_trans)) << statusText(status());
    // The refused delete has not ended the explicit transaction: a select still runs in it, and
    // the commit below succeeds.
    ASSERT_FALSE(q.execute("SELECT COUNT(*) FROM T WHERE ID > ?", {0})) << statusText(status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.getInt64(0), 3) << "reading works";
    EXPECT_FALSE(q.commit());
    EXPECT_EQ(rows(), 3);
}

// ---- begin, commit, rollback -----------------------------------------------------

TEST_F(Transactions, BeginSuspendsTheCommitsUntilCommit)
{
    Query& q = session.bind();
    {
        const CallDeltas calls;
        ASSERT_FALSE(q.begin()) << statusText(status());
        EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
        EXPECT_NE(q.trHandle, 0u);
    }
    // The handle identifies the transaction. It has to stay the same across the four statements
    // below, which shows that none of them ended it and started another.
    const isc_tr_handle explicitOne = q.trHandle;
    {
        const CallDeltas calls;
        // Four statements that cover plain text, parameters and RETURNING. Outside begin each of
        // them would be committed on its own.
        run(q, "INSERT INTO T VALUES (4, 'four', 400)");
        ASSERT_FALSE(q.execute("INSERT INTO T VALUES (?, ?, ?)", {5, "five", 500}));
        run(q, "UPDATE T SET AMOUNT = 0 WHERE ID = 1");
        ASSERT_FALSE(q.execute("INSERT INTO T VALUES (?, ?, ?) RETURNING ID", {6, "six", 600}));
        EXPECT_EQ(calls(ClientCall::Commit), 0);
        // A retaining commit has to be ruled out separately: it makes the work lasting yet keeps
        // the transaction open, so an open handle alone would not reveal it.
        EXPECT_EQ(calls(ClientCall::CommitRetaining), 0);
        EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
        EXPECT_EQ(q.trHandle, explicitOne);
    }
    EXPECT_EQ(rows(), 3) << "another session sees none of it yet";
    {
        const CallDeltas calls;
        ASSERT_FALSE(q.commit()) << statusText(status());
        EXPECT_EQ(calls(ClientCall::Commit), 1);
        EXPECT_EQ(q.trHandle, 0u);
    }
    // The three rows from the start plus 4, 5 and 6.
    EXPECT_EQ(rows(), 6);
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 1"), 0);
    // The automatic commits are back.
    const CallDeltas calls;
    run(q, "DELETE FROM T WHERE ID = 6");
    EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
    EXPECT_EQ(calls(ClientCall::Commit), 1);
    EXPECT_EQ(rows(), 5);
}

TEST_F(Transactions, RollbackUndoesEveryStatementSinceBegin)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin());
    run(q, "INSERT INTO T VALUES (4, 'four', 400)");
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = ? WHERE ID = ?", {"uno", 1}));
    run(q, "DELETE FROM T WHERE ID = 2");
    ASSERT_FALSE(q.execute("SELECT COUNT(*) FROM T")) << statusText(status());
    ASSERT_TRUE(q.fetch());
    // Three rows plus one inserted minus one deleted is 3 again, the same as at the start. The
    // count alone therefore proves little, and the checks after the rollback look for the changed
    // rows by name and ID.
    EXPECT_EQ(q.getInt64(0), 3) << "the Query sees its own work";
    {
        const CallDeltas calls;
        ASSERT_FALSE(q.rollback()) << statusText(status());
        EXPECT_EQ(calls(ClientCall::Rollback), 1);
        EXPECT_EQ(q.trHandle, 0u);
    }
    EXPECT_FALSE(q.fetch()) << "the transaction's end closed the select's cursor";
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE NAME = 'uno' OR ID = 4"), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 2"), 1);
}

TEST_F(Transactions, BeginAfterASelectMakesItsOpenTransactionTheExplicitOne)
{
    for (const bool commitIt : {true, false}) {
        SCOPED_TRACE(commitIt ? "commit" : "rollback");
        Query& q = session.bind();
        // A select that writes: the work stays in the select's open transaction.
        ASSERT_FALSE(q.execute("SELECT N FROM ADD_AND_SELECT(?)", {10})) << statusText(status());
        ASSERT_TRUE(q.fetch()) << statusText(status());
        const isc_tr_handle selects = q.trHandle;
        ASSERT_NE(selects, 0u);
        // Set while the select's transaction is open, so that begin has the chance to apply them
        // wrongly to a transaction that is already running.
        q.setTransactionOptions(options(Isolation::ReadCommitted, false, 0));
        {
            const CallDeltas calls;
            // A marker in the status: if begin cleared or rewrote the vector, the marker would be
            // gone.
            status()[1] = isc_random;
            ASSERT_FALSE(q.begin());
            for (const ClientCall call : allClientCalls) {
                EXPECT_EQ(calls(call), 0) << callName(call);
            }
            EXPECT_EQ(status()[1], isc_random) << "no call, so nothing reported";
            EXPECT_EQ(q.trHandle, selects);
        }
        EXPECT_EQ(reported(q), (Reported{1, -1, 0})) << "it keeps the options it was started with";
        // Row 10 was written before begin and row 11 after it. Their common fate shows that both
        // belong to one transaction.
        run(q, "INSERT INTO T VALUES (11, 'after', 0)");
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID IN (10, 11)"), 0);
        ASSERT_FALSE(commitIt ? q.commit() : q.rollback()) << statusText(status());
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID IN (10, 11)"), commitIt ? 2 : 0)
            << "the work before and after begin ended together";
        EXPECT_EQ(reported(q), onThisServer(Reported{2, 0, 0}))
            << "the next transaction takes the options";
        // The commit pass leaves rows 10 and 11 behind. They have to go, or the rollback pass
        // would find them committed before it has done anything.
        ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID IN (10, 11)")) << statusText(status());
    }
}

TEST_F(Transactions, BeginInsideTheExplicitTransactionKeepsIt)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin());
    const isc_tr_handle first = q.trHandle;
    run(q, "INSERT INTO T VALUES (4, 'four', 400)");
    const CallDeltas calls;
    // A second begin neither nests nor sets a savepoint, so the single rollback below takes back
    // row 4 as well as row 5.
    ASSERT_FALSE(q.begin());
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
    EXPECT_EQ(q.trHandle, first);
    run(q, "INSERT INTO T VALUES (5, 'five', 500)");
    ASSERT_FALSE(q.rollback());
    EXPECT_EQ(rows(), 3) << "one transaction, rolled back whole";
}

TEST_F(Transactions, CommitAndRollbackWithNoTransactionOpenReturnFalseWithoutACall)
{
    Query& fresh = session.bind();
    Query& ran = session.bind();
    run(ran, "UPDATE T SET AMOUNT = AMOUNT");
    ASSERT_EQ(ran.trHandle, 0u) << "its statement committed";
    Query& ended = session.bind();
    ASSERT_FALSE(ended.begin());
    ASSERT_FALSE(ended.commit());
    // Three ways to have no transaction open: nothing run yet, an automatic one already committed,
    // and an explicit one already ended.
    for (Query* q : {&fresh, &ran, &ended}) {
        const CallDeltas calls;
        status()[1] = isc_random;
        EXPECT_FALSE(q->commit());
        EXPECT_FALSE(q->rollback());
        EXPECT_FALSE(q->commit());
        for (const ClientCall call : allClientCalls) {
            EXPECT_EQ(calls(call), 0) << callName(call);
        }
        EXPECT_EQ(status()[1], isc_random);
    }
}

TEST_F(Transactions, CommitAndRollbackEndAnAutomaticTransactionToo)
{
    Query& q = session.bind();
    // The select leaves its transaction open with row 20 in it. No begin is involved, yet rollback
    // discards the row, and with row 21 commit keeps it.
    ASSERT_FALSE(q.execute("SELECT N FROM ADD_AND_SELECT(20)")) << statusText(status());
    ASSERT_TRUE(q.fetch());
    ASSERT_FALSE(q.rollback());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 20"), 0);
    ASSERT_FALSE(q.execute("SELECT N FROM ADD_AND_SELECT(21)")) << statusText(status());
    ASSERT_TRUE(q.fetch());
    ASSERT_FALSE(q.commit());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 21"), 1);
    EXPECT_EQ(q.trHandle, 0u);
}

TEST_F(Transactions, AFailedCommitKeepsTheTransactionExplicit)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin());
    run(q, "INSERT INTO T VALUES (4, 'four', 400)");
    // Makes the next commit call fail with this code. The injected failure serves one call only,
    // as the second rollback below shows by succeeding.
    faults::failCall(ClientCall::Commit, isc_network_error);
    EXPECT_TRUE(q.commit());
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_NE(q.trHandle, 0u);
    const CallDeltas calls;
    // If the failed commit had cleared the explicit state, this insert would commit itself and row
    // 4 along with it.
    run(q, "INSERT INTO T VALUES (5, 'five', 500)");
    EXPECT_EQ(calls(ClientCall::Commit), 0) << "statements still commit nothing";
    faults::failCall(ClientCall::Rollback, isc_network_error);
    EXPECT_TRUE(q.rollback());
    EXPECT_NE(q.trHandle, 0u);
    // After a failed rollback the handle is still there, so the call can simply be repeated; it
    // undoes both inserts.
    ASSERT_FALSE(q.rollback()) << statusText(status());
    EXPECT_EQ(rows(), 3);
}

TEST_F(Transactions, AFailedBeginLeavesNoTransaction)
{
    Query& q = session.bind();
    faults::failCall(ClientCall::StartTransaction, isc_network_error);
    EXPECT_TRUE(q.begin());
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(q.trHandle, 0u);
    const CallDeltas calls;
    // A begin that failed must not leave the Query believing it is inside an explicit transaction.
    // The insert starts and commits its own, which gives 4 rows.
    run(q, "INSERT INTO T VALUES (4, 'four', 400)");
    EXPECT_EQ(calls(ClientCall::Commit), 1) << "not explicit: the statement committed";
    EXPECT_EQ(rows(), 4);
}

TEST_F(Transactions, AQueryDestroyedInsideAnExplicitTransactionRollsItBack)
{
    // The second pass lets begin take over a transaction that a select started, so the destructor
    // must go by the explicit state and not by who started the transaction.
    for (const bool afterSelect : {false, true}) {
        SCOPED_TRACE(afterSelect ? "begin after a select" : "begin");
        Query& bound = session.bind();
        if (afterSelect) {
            ASSERT_FALSE(bound.execute("SELECT N FROM ADD_AND_SELECT(30)")) << statusText(status());
            ASSERT_TRUE(bound.fetch());
        }
        ASSERT_FALSE(bound.begin());
        run(bound, "INSERT INTO T VALUES (31, 'lost', 0)");
        // Takes ownership away from the session, so that the reset below runs the destructor at a
        // point where its calls can be counted.
        std::unique_ptr<Query> q = session.release(bound);
        const CallDeltas calls;
        q.reset();
        EXPECT_EQ(calls(ClientCall::Rollback), 1);
        EXPECT_EQ(calls(ClientCall::Commit), 0);
        EXPECT_EQ(calls(ClientCall::FreeStatement), 1) << "the statement, dropped";
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID IN (30, 31)"), 0);
    }
    // Without begin, the destructor still commits what a select left open.
    Query& bound = session.bind();
    // The same open select without begin: the only difference from the second pass above is the
    // explicit state, and it turns the rollback into a commit.
    ASSERT_FALSE(bound.execute("SELECT N FROM ADD_AND_SELECT(32)")) << statusText(status());
    ASSERT_TRUE(bound.fetch());
    std::unique_ptr<Query> q = session.release(bound);
    const CallDeltas calls;
    q.reset();
    EXPECT_EQ(calls(ClientCall::Commit), 1);
    EXPECT_EQ(calls(ClientCall::Rollback), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 32"), 1);
}

TEST_F(Transactions, ARowDeliveredAtExecuteInsideATransactionIsRolledBackWithIt)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.begin());
    const CallDeltas calls;
    // The returned row is deliberately not fetched: the next execute has to work and the insert
    // has to stay uncommitted all the same.
    run(q, "INSERT INTO T VALUES (4, 'four', 400) RETURNING ID");
    // OLD.NAME is the value before the update, so the row must read "one" although the name is now
    // "x".
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = ? WHERE ID = ? RETURNING OLD.NAME", {"x", 1}));
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.getVarchar(0), "one");
    EXPECT_EQ(calls(ClientCall::CommitRetaining), 0);
    // Checked before and after the rollback: the first shows that nothing was committed at
    // execute, the second that the rollback kept nothing.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 4 OR NAME = 'x'"), 0);
    ASSERT_FALSE(q.rollback());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 4 OR NAME = 'x'"), 0);
}

}  // namespace
}  // namespace fbtest
