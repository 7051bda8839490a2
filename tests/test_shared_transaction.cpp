// A Transaction shared by the Queries bound to it: what a second connection
// sees after each step, bound Queries changing one row, cursors across its
// commit, commit retaining and rollback, what bound Queries refuse, starts
// that fail, and one transaction over two databases.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "firebird_version.h"
#include "row_names.h"
#include "status_codes.h"

#include <fbquery/fbquery.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// ID is the only parameter, so the tests pick IDs that do not collide with rows already present.
// Using the same text each time also matters: a Query that has prepared it once can be expected to
// run it again without another prepare.
const char* const insertRow = "INSERT INTO T VALUES (?, 'added', 0)";
// Run through a bound Query it counts the transaction's own pending rows as well; run through
// committed() it counts only what has been committed. The tests compare the two.
const char* const countRows = "SELECT COUNT(*) FROM T";

// Library calls such as init, start, execute and commit return true on failure, so ASSERT_FALSE
// around them means success. T starts each test with three rows, which is the base of the counts
// expected below.
class SharedTransaction : public SmallTableTest {
protected:
    /// A Query bound to the session's Database and `transaction`.
    Query& bindTo(Transaction& transaction)
    {
        // Binding comes before start in these tests: init accepts a Transaction that is not active
        // yet, and the Query only needs it active when a statement runs.
        Query& query = session.add();
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns a Query&.
        EXPECT_FALSE(query.init(status(), session.database(), transaction)) << statusText(status());
        return query;
    }

    /// The single integer a select yields on a bound Query.
    std::optional<long long> scalar(Query& query, const std::string& sql)
    {
        // The two calls have opposite senses: execute returns true on failure, fetch returns true
        // when there is a row. The || also keeps fetch from running after a failed execute.
        if (query.execute(sql) || !query.fetch()) {
            ADD_FAILURE() << sql << ": " << statusText(status());
            // An empty optional compares unequal to a number, so the caller's EXPECT_EQ fails too
            // instead of comparing a made-up value.
            return std::nullopt;
        }
        // One row is read and the select is not closed here, so the next statement on the same
        // Query follows a select that was not fetched to its end.
        return query.getInt64(0);
    }

    std::optional<long long> committedRows() const { return committed(countRows); }
};

// The committed count goes 3, 5 once rows 4 and 5 are committed, still 5 after row 6 is rolled
// back, then 7 with rows 7 and 8. One Transaction object is used throughout, started twice.
TEST_F(SharedTransaction, ASecondConnectionSeesTheWorkOfBothQueriesOnlyOnceCommitted)
{
    Transaction transaction;
    Query& first = bindTo(transaction);
    Query& second = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    EXPECT_TRUE(transaction.active());

    ASSERT_FALSE(first.execute(insertRow, {4})) << statusText(status());
    EXPECT_EQ(committedRows(), 3) << "a bound Query committed its own statement";
    ASSERT_FALSE(second.execute(insertRow, {5})) << statusText(status());
    // The count is 3 + 2 = 5: the first Query sees its own row 4 and also row 5, which the second
    // inserted, while the other connection still sees 3.
    EXPECT_EQ(scalar(first, countRows), 5) << "the Queries do not see each other's work";
    EXPECT_EQ(committedRows(), 3);

    // Retaining makes rows 4 and 5 permanent but leaves the transaction active, so the next insert
    // needs no start.
    ASSERT_FALSE(transaction.commitRetaining()) << statusText(status());
    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(committedRows(), 5);

    // Row 6 is the only work since the retaining commit, so the rollback can undo only that row
    // and the count stays at 5.
    ASSERT_FALSE(first.execute(insertRow, {6})) << statusText(status());
    ASSERT_FALSE(transaction.rollback()) << statusText(status());
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(committedRows(), 5) << "the rollback kept the row of 6";

    // Started again: both Queries run their prepared inserts without a prepare.
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    // Counting begins after start, so the start's own client call is left out. The counts are read
    // before committedRows runs, which keeps that helper's client calls out of them as well.
    const CallDeltas calls;
    ASSERT_FALSE(first.execute(insertRow, {7})) << statusText(status());
    ASSERT_FALSE(second.execute(insertRow, {8})) << statusText(status());
    EXPECT_EQ(calls(ClientCall::Prepare), 0);
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
    EXPECT_EQ(calls(ClientCall::Commit), 0);
    EXPECT_EQ(committedRows(), 5);
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(committedRows(), 7);
    // Naming the IDs rules out a total of 7 reached with the wrong rows: the four kept inserts
    // must be there, and row 6 is not among them.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID IN (4, 5, 7, 8)"), 4);
}

TEST_F(SharedTransaction, TwoBoundQueriesUpdateOneRowWithoutWaitingOrConflict)
{
    TransactionOptions noWait;
    // With no waiting, a lock conflict is reported at once instead of blocking the single thread
    // that also holds the other transaction.
    noWait.lockTimeoutSeconds = 0;
    Transaction transaction;
    Query& first = bindTo(transaction);
    Query& second = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database(), noWait)) << statusText(status());
    ASSERT_FALSE(first.execute("UPDATE T SET AMOUNT = AMOUNT + 1 WHERE ID = 1"))
        << statusText(status());
    ASSERT_FALSE(second.execute("UPDATE T SET AMOUNT = AMOUNT + 10 WHERE ID = 1"))
        << statusText(status());
    // Row 1 starts at 100, so 100 + 1 + 10 = 111 shows that the second update worked on the first
    // one's uncommitted value. Had it started from the committed 100, the result would be 110.
    EXPECT_EQ(scalar(first, "SELECT AMOUNT FROM T WHERE ID = 1"), 111);
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 1"), 111);

    // Each in a transaction of its own, the second update conflicts.
    Query& own = session.bind();
    // Unlike bindTo, bind() gives a Query that is not tied to a shared Transaction, so these two
    // work in separate transactions.
    Query& other = session.bind();
    own.setTransactionOptions(noWait);
    other.setTransactionOptions(noWait);
    // The explicit begin keeps this update uncommitted while the other Query tries the same row;
    // without a pending change there would be nothing to conflict with.
    ASSERT_FALSE(own.begin()) << statusText(status());
    ASSERT_FALSE(own.execute("UPDATE T SET AMOUNT = 0 WHERE ID = 1")) << statusText(status());
    EXPECT_TRUE(other.execute("UPDATE T SET AMOUNT = 1 WHERE ID = 1"));
    EXPECT_TRUE(reports(status(), isc_update_conflict)) << statusText(status());
    ASSERT_FALSE(other.rollback()) << statusText(status());
    ASSERT_FALSE(own.rollback()) << statusText(status());
}

/// How a case ends the Transaction while a bound Query's cursor is open.
struct Ending {
    const char* name;
    // A pointer to member lets one test body run all three endings, which works because they share
    // the signature bool().
    bool (Transaction::*end)();
    // Independent of workKept: a plain commit ends the transaction yet keeps the work, while
    // commit retaining does both, keeping it active and the work.
    bool staysActive;
    bool workKept;
};

// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace as the
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

// SharedTransaction already derives from ::testing::Test, so only the parameter interface is
// added. TestWithParam would bring in a second Test base.
class SharedTransactionEnding : public SharedTransaction,
                                public ::testing::WithParamInterface<Ending> {};

// The reader stops after row 1 with its cursor open while the writer adds row 4, and then the
// transaction is ended. For Rollback the committed count goes from 3 to 4 with row 5; for the two
// commits it goes from 4 to 5.
TEST_P(SharedTransactionEnding, WithACursorOpenOnABoundQuery)
{
    const Ending& ending = GetParam();
    Transaction transaction;
    Query& reader = bindTo(transaction);
    Query& writer = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    ASSERT_FALSE(reader.execute("SELECT ID FROM T ORDER BY ID")) << statusText(status());
    ASSERT_TRUE(reader.fetch()) << statusText(status());
    EXPECT_EQ(reader.getLong(0), 1);
    ASSERT_FALSE(writer.execute(insertRow, {4})) << statusText(status());

    // The inner parentheses are required: a function call binds more tightly than .*, so without
    // them the expression would try to call ending.end itself.
    ASSERT_FALSE((transaction.*ending.end)()) << statusText(status());
    EXPECT_EQ(transaction.active(), ending.staysActive);
    EXPECT_EQ(committedRows(), ending.workKept ? 4 : 3);
    if (ending.staysActive) {
        // Commit retaining keeps the cursor where it was.
        ASSERT_TRUE(reader.fetch()) << statusText(status());
        // Reading 2 after the earlier 1 shows that the cursor neither restarted nor skipped a row.
        EXPECT_EQ(reader.getLong(0), 2);
    } else {
        // The end of the transaction closed the cursor.
        EXPECT_FALSE(reader.fetch());
        EXPECT_TRUE(reports(status(), isc_dsql_cursor_err)) << statusText(status());
        // The statements that follow need an active transaction, so the two endings that stop it
        // must start it again. The retaining case skips this, since start refuses a Transaction
        // that is already active.
        ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    }
    // The Query runs again, as any Query after its cursor closed.
    EXPECT_EQ(scalar(reader, countRows), ending.workKept ? 4 : 3);
    ASSERT_FALSE(writer.execute(insertRow, {5})) << statusText(status());
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    EXPECT_EQ(committedRows(), ending.workKept ? 5 : 4);
}

const Ending endings[] = {
    {"Commit", &Transaction::commit, false, true},
    {"CommitRetaining", &Transaction::commitRetaining, true, true},
    {"Rollback", &Transaction::rollback, false, false},
};

INSTANTIATE_TEST_SUITE_P(Endings, SharedTransactionEnding, ::testing::ValuesIn(endings), RowName{});

TEST_F(SharedTransaction, ABoundQueryRefusesToBeginCommitOrRollBack)
{
    Transaction transaction;
    Query& query = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    ASSERT_FALSE(query.execute(insertRow, {4})) << statusText(status());
    // Created after the start and the insert, so the zero counts below cover just the three
    // refused calls.
    const CallDeltas calls;
    EXPECT_TRUE(query.begin());
    // Element 1 of a Firebird status vector holds the primary error code. isc_random is a general
    // code that carries free text, so the message is checked as well to tell this refusal from
    // others.
    EXPECT_EQ(status()[1], isc_random);
    EXPECT_NE(statusText(status()).find("does not begin, commit or roll back"), std::string::npos)
        << statusText(status());
    EXPECT_TRUE(query.commit());
    EXPECT_EQ(status()[1], isc_random);
    EXPECT_TRUE(query.rollback());
    EXPECT_EQ(status()[1], isc_random);
    // Both start calls are listed because a transaction can be started through either of them.
    // Zero for all four means the refusal happens without asking the client library to start or
    // end anything.
    for (const ClientCall call : {ClientCall::StartTransaction, ClientCall::StartMultiple,
                                  ClientCall::Commit, ClientCall::Rollback}) {
        EXPECT_EQ(calls(call), 0) << callName(call);
    }
    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(committedRows(), 3);
    // The refusals must leave the shared work untouched: row 4 is still pending at a committed
    // count of 3, and the Transaction's own commit then makes it 4.
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    EXPECT_EQ(committedRows(), 4);
}

/// A statement that would end or replace the shared transaction.
struct TransactionStatement {
    const char* name;
    const char* sql;
};

void PrintTo(const TransactionStatement& statement, std::ostream* out) { *out << statement.name; }

class SharedTransactionStatement : public SharedTransaction,
                                   public ::testing::WithParamInterface<TransactionStatement> {};

// One Query holds uncommitted work while another tries to end the transaction by SQL text.
// Afterwards the row must still be pending: 4 inside the transaction, 3 outside, and 3 again after
// the real rollback.
TEST_P(SharedTransactionStatement, IsRefusedThroughBothExecuteFormsAndTheWorkStaysOpen)
{
    const TransactionStatement& statement = GetParam();
    Transaction transaction;
    Query& writer = bindTo(transaction);
    Query& query = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    ASSERT_FALSE(writer.execute(insertRow, {4})) << statusText(status());

    const CallDeltas calls;
    EXPECT_TRUE(query.execute(statement.sql));
    EXPECT_EQ(status()[1], isc_random) << statusText(status());
    EXPECT_NE(statusText(status()).find("COMMIT, ROLLBACK and SET TRANSACTION"), std::string::npos)
        << statusText(status());
    // The empty list selects the execute form that takes parameters, so the refusal is checked on
    // both routes.
    EXPECT_TRUE(query.execute(statement.sql, {}));
    EXPECT_EQ(status()[1], isc_random) << statusText(status());
    // Prepare is left out of these checks, so the test requires only that the statement is not
    // executed, not that it is never prepared.
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(calls(ClientCall::Execute2), 0);

    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(committedRows(), 3);
    EXPECT_EQ(scalar(query, countRows), 4);
    ASSERT_FALSE(transaction.rollback()) << statusText(status());
    EXPECT_EQ(committedRows(), 3);
}

// The rows vary letter case, the optional WORK and RETAIN words and a leading comment, so
// comparing the raw text with one fixed spelling would not pass them all.
const TransactionStatement transactionStatements[] = {
    {"Commit", "commit"},
    {"CommitWork", "COMMIT WORK"},
    {"CommitRetain", "commit retain"},
    {"Rollback", "rollback"},
    {"RollbackRetain", "ROLLBACK WORK RETAIN"},
    {"CommitAfterAComment", "/* done */ commit"},
    {"SetTransaction", "SET TRANSACTION READ COMMITTED"},
};

INSTANTIATE_TEST_SUITE_P(Statements, SharedTransactionStatement,
                         ::testing::ValuesIn(transactionStatements), RowName{});

TEST_F(SharedTransaction, BlobsAndReturnedRowsStayInTheTransactionUntilItCommits)
{
    // The table is created outside the shared transaction and before it starts, so that its
    // definition is already committed when the bound Queries use it.
    ASSERT_FALSE(session.bind().execute("CREATE TABLE B (ID INTEGER, DOC BLOB SUB_TYPE TEXT)"))
        << statusText(status());
    Transaction transaction;
    Query& writer = bindTo(transaction);
    Query& reader = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    // 70000 bytes is more than the 65535 that one blob segment can hold, so writing and reading it
    // back takes more than one segment.
    const std::string document(70000, 'd');
    // Written as a blob first, in the shared transaction.
    ASSERT_FALSE(writer.execute("INSERT INTO B VALUES (?, ?)", {1, document}))
        << statusText(status());
    ASSERT_FALSE(writer.execute("INSERT INTO T VALUES (?, 'returned', 0) RETURNING ID", {4}))
        << statusText(status());
    ASSERT_TRUE(writer.fetch());
    EXPECT_EQ(writer.getLong(0), 4);
    EXPECT_EQ(committedRows(), 3) << "the returning insert committed itself";
    ASSERT_FALSE(reader.execute("SELECT DOC FROM B WHERE ID = 1")) << statusText(status());
    ASSERT_TRUE(reader.fetch()) << statusText(status());
    EXPECT_EQ(reader.text(0), document) << "the blob is not read in the shared transaction";
    // The reader just got the whole document, yet the other connection counts no row in B, so the
    // blob was stored and read inside the uncommitted transaction.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 0);
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 1);
    EXPECT_EQ(committedRows(), 4);
}

TEST_F(SharedTransaction, ASavepointRunsOnABoundQuery)
{
    Transaction transaction;
    Query& query = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    ASSERT_FALSE(query.execute(insertRow, {4})) << statusText(status());
    ASSERT_FALSE(query.execute("SAVEPOINT BEFORE_FIVE")) << statusText(status());
    ASSERT_FALSE(query.execute(insertRow, {5})) << statusText(status());
    // Although it begins with ROLLBACK, this statement undoes only what came after the savepoint
    // and leaves the transaction active. It must therefore not be caught by the refusal that
    // applies to a plain ROLLBACK.
    ASSERT_FALSE(query.execute("ROLLBACK TO SAVEPOINT BEFORE_FIVE")) << statusText(status());
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    // Row 4 came before the savepoint and is committed; row 5 came after it and was undone, which
    // leaves 1.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID IN (4, 5)"), 1);
}

/// When a bound Query's statement finds its Transaction not active.
struct Inactive {
    const char* name;
    /// Brings the Transaction into the state; false when a step failed.
    bool (*prepare)(Transaction& transaction, Database& database, Query& query);
    /// Rows of T committed by then.
    long long rows;
};

void PrintTo(const Inactive& inactive, std::ostream* out) { *out << inactive.name; }

class SharedTransactionInactive : public SharedTransaction,
                                  public ::testing::WithParamInterface<Inactive> {};

TEST_P(SharedTransactionInactive, AStatementFailsAndNothingRuns)
{
    Transaction transaction;
    Query& query = bindTo(transaction);
    // The prepare functions return true on success, the reverse of the library calls they wrap,
    // hence ASSERT_TRUE here.
    ASSERT_TRUE(GetParam().prepare(transaction, session.database(), query)) << statusText(status());
    ASSERT_FALSE(transaction.active());

    const CallDeltas calls;
    EXPECT_TRUE(query.execute("INSERT INTO T VALUES (4, 'four', 0)"));
    EXPECT_EQ(status()[1], isc_bad_trans_handle);
    EXPECT_NE(statusText(status()).find("the Query's Transaction is not active"), std::string::npos)
        << statusText(status());
    // In the Committed and RolledBack cases this Query has already run the same text, so the check
    // for an active Transaction has to cover a statement that is already prepared.
    EXPECT_TRUE(query.execute(insertRow, {4}));
    EXPECT_EQ(status()[1], isc_bad_trans_handle);
    // Prepare is among the calls that must stay at zero: the inactive Transaction is noticed
    // before the statement text goes to the client library. No start is counted either, so the
    // Query does not quietly open a transaction of its own.
    for (const ClientCall call :
         {ClientCall::Prepare, ClientCall::Execute, ClientCall::Execute2,
          ClientCall::StartTransaction, ClientCall::StartMultiple, ClientCall::Commit}) {
        EXPECT_EQ(calls(call), 0) << callName(call);
    }
    EXPECT_EQ(committedRows(), GetParam().rows);
}

// The setup inserts ID 9, so it cannot clash with the ID 4 tried by the test. Committed therefore
// expects 3 + 1 = 4 rows, and the other two states 3.
const Inactive inactives[] = {
    {"NeverStarted", [](Transaction&, Database&, Query&) { return true; }, 3},
    {"Committed",
     [](Transaction& transaction, Database& database, Query& query) {
         // The && chain stops at the first failing step, so a failed start does not go on to the
         // insert or the commit.
         return !transaction.start(database) && !query.execute(insertRow, {9})
                && !transaction.commit();
     },
     4},
    {"RolledBack",
     [](Transaction& transaction, Database& database, Query& query) {
         return !transaction.start(database) && !query.execute(insertRow, {9})
                && !transaction.rollback();
     },
     3},
};

INSTANTIATE_TEST_SUITE_P(States, SharedTransactionInactive, ::testing::ValuesIn(inactives),
                         RowName{});

// Ending an inactive Transaction is an error for both commits but a success for rollback, so
// cleanup code may roll back without first asking whether it is active. None of the three reaches
// the client library.
TEST_F(SharedTransaction, CommitAndRollbackOfATransactionThatIsNotActive)
{
    Transaction transaction;
    Database& database = session.database();
    ASSERT_FALSE(transaction.start(database)) << statusText(status());
    // After this commit the Transaction is inactive, yet the errors below are still read from the
    // Database it was last started on.
    ASSERT_FALSE(transaction.commit()) << statusText(status());

    const CallDeltas calls;
    EXPECT_TRUE(transaction.commit());
    EXPECT_EQ(status()[1], isc_random);
    EXPECT_NE(statusText(status()).find("the transaction is not active"), std::string::npos);
    EXPECT_TRUE(transaction.commitRetaining());
    EXPECT_EQ(status()[1], isc_random);
    // Nothing to undo.
    EXPECT_FALSE(transaction.rollback());
    EXPECT_EQ(calls(ClientCall::Commit), 0);
    EXPECT_EQ(calls(ClientCall::CommitRetaining), 0);
    EXPECT_EQ(calls(ClientCall::Rollback), 0);
}

TEST_F(SharedTransaction, AFailedCommitLeavesItActiveWithItsWork)
{
    Transaction transaction;
    Query& query = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    ASSERT_FALSE(query.execute(insertRow, {4})) << statusText(status());
    for (const ClientCall call : {ClientCall::Commit, ClientCall::CommitRetaining}) {
        SCOPED_TRACE(callName(call));
        // The injected error is used up by one matching call, which is why the real commit at the
        // end of the test gets through.
        faults::failCall(call, isc_network_error);
        EXPECT_TRUE(call == ClientCall::Commit ? transaction.commit()
                                               : transaction.commitRetaining());
        EXPECT_EQ(status()[1], isc_network_error);
        EXPECT_TRUE(transaction.active());
        EXPECT_EQ(committedRows(), 3);
    }
    // A failed rollback does not mark the Transaction as ended either, so the caller can still
    // choose to commit or to try again.
    faults::failCall(ClientCall::Rollback, isc_network_error);
    EXPECT_TRUE(transaction.rollback());
    EXPECT_TRUE(transaction.active());
    // The work is still there to commit.
    ASSERT_FALSE(query.execute(insertRow, {5})) << statusText(status());
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    // Three starting rows plus row 4, which survived three failed endings, plus row 5 make 5.
    EXPECT_EQ(committedRows(), 5);
}

TEST_F(SharedTransaction, StartsThatStartNothing)
{
    Transaction transaction;
    Database& database = session.database();
    // An empty list names no Database whose status vector could hold an error, so only the return
    // value is checked.
    EXPECT_TRUE(transaction.start({}));
    EXPECT_TRUE(transaction.start({&database, nullptr}));
    EXPECT_EQ(status()[1], isc_random);
    EXPECT_FALSE(transaction.active());

    TransactionOptions tooLong;
    // The options struct takes this value as it is; the error appears only when start uses it, and
    // the Transaction must stay inactive.
    tooLong.lockTimeoutSeconds = 40000;
    EXPECT_TRUE(transaction.start(database, tooLong));
    EXPECT_EQ(status()[1], isc_bad_tpb_content) << statusText(status());
    EXPECT_FALSE(transaction.active());

    // The failure is placed on StartMultiple because start goes through that call even for a
    // single Database.
    faults::failCall(ClientCall::StartMultiple, isc_network_error);
    EXPECT_TRUE(transaction.start(database));
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_FALSE(transaction.active());

    // Value initialization zeroes its status vector, so the nonzero code checked below must come
    // from the failed start. The error goes into this Database's own vector, not the session's.
    Database detached{};
    EXPECT_TRUE(transaction.start(detached));
    EXPECT_NE(detached.statusVector[1], 0);
    EXPECT_FALSE(transaction.active());

    // After five failed starts the same object starts normally, so none of them left it half
    // started. The next start is then refused without a client call and leaves the running
    // transaction active.
    ASSERT_FALSE(transaction.start(database)) << statusText(status());
    const CallDeltas calls;
    EXPECT_TRUE(transaction.start(database));
    EXPECT_EQ(status()[1], isc_random);
    EXPECT_NE(statusText(status()).find("already active"), std::string::npos);
    EXPECT_EQ(calls(ClientCall::StartMultiple), 0);
    EXPECT_TRUE(transaction.active());
    ASSERT_FALSE(transaction.rollback()) << statusText(status());
}

TEST_F(SharedTransaction, TheOptionsReachTheServer)
{
    TransactionOptions options;
    options.isolation = TransactionOptions::Isolation::ReadCommitted;
    options.readOnly = true;
    options.lockTimeoutSeconds = 7;
    Transaction transaction;
    Query& query = bindTo(transaction);
    ASSERT_FALSE(transaction.start(session.database(), options)) << statusText(status());
    // CURRENT_TRANSACTION selects the monitoring row of the very transaction running the query, so
    // the values are the ones the server applied rather than an echo of the options struct.
    ASSERT_FALSE(query.execute("SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY "
                               "FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = "
                               "CURRENT_TRANSACTION"))
        << statusText(status());
    ASSERT_TRUE(query.fetch()) << statusText(status());
    // The expected mode is looked up for the database in use instead of being written as a
    // constant.
    EXPECT_EQ(query.getShort(0), fbtest::readCommittedIsolationMode(path()))
        << "read committed with record versions";
    EXPECT_EQ(query.getLong(1), 7);
    EXPECT_EQ(query.getShort(2), 1);
    EXPECT_TRUE(query.execute("INSERT INTO T VALUES (4, 'four', 0)"));
    EXPECT_TRUE(reports(status(), isc_read_only_trans)) << statusText(status());
    ASSERT_FALSE(transaction.commit()) << statusText(status());
}

/// Two databases: the fixture's and one more, each with table T, and a
/// Database attached to each.
class TwoDatabases : public SmallTableTest {
protected:
    void SetUp() override
    {
        SmallTableTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before a second database is created.
        if (HasFatalFailure()) {
            return;
        }
        otherFile.emplace();
        ASSERT_TRUE(otherFile->created());
        ASSERT_TRUE(otherFile->exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME "
                                    "VARCHAR(20) NOT NULL, AMOUNT INTEGER NOT NULL)"));
        ASSERT_TRUE(other.connect(otherFile->path(), user(), password()));
    }

    void TearDown() override
    {
        // The connection is closed before its database goes away, and the base class is torn down
        // last, in reverse order of SetUp. gtest calls TearDown even when SetUp failed, so these
        // steps also run when the second database was never created.
        other.finish();
        otherFile.reset();
        SmallTableTest::TearDown();
    }

    /// Rows of T on each database, as a second connection sees them.
    std::vector<std::optional<long long>> committedOnEach() const
    {
        // The order is the fixture's database, then the other one: {3, 0} is the starting state,
        // since T in the second database is created empty.
        return {committed(countRows), committedScalar(*otherFile, countRows)};
    }

    using Counts = std::vector<std::optional<long long>>;

    // Declared before the attachment, so it is destroyed after it.
    std::optional<ScratchDatabase> otherFile;
    Attachment other;
};

TEST_F(TwoDatabases, OneTransactionCommitsOnBothAndRollsBackOnBoth)
{
    Database& first = session.database();
    Database& second = other.database();
    Transaction transaction;
    // bindTo is not used here because it always binds to the session's Database, and the second
    // Query needs the other one.
    Query& onFirst = session.add();
    Query& onSecond = other.add();
    ASSERT_FALSE(onFirst.init(first.statusVector, first, transaction));
    ASSERT_FALSE(onSecond.init(second.statusVector, second, transaction));

    ASSERT_FALSE(transaction.start({&first, &second})) << statusText(first.statusVector);
    ASSERT_FALSE(onFirst.execute(insertRow, {4})) << statusText(first.statusVector);
    ASSERT_FALSE(onSecond.execute(insertRow, {4})) << statusText(second.statusVector);
    EXPECT_EQ(committedOnEach(), (Counts{3, 0}));
    ASSERT_FALSE(transaction.commit()) << statusText(first.statusVector);
    EXPECT_EQ(committedOnEach(), (Counts{4, 1}));

    // The same Transaction and the same bound Queries are used again after the commit, with both
    // databases listed anew.
    ASSERT_FALSE(transaction.start({&first, &second})) << statusText(first.statusVector);
    ASSERT_FALSE(onFirst.execute(insertRow, {5})) << statusText(first.statusVector);
    ASSERT_FALSE(onSecond.execute(insertRow, {5})) << statusText(second.statusVector);
    ASSERT_FALSE(transaction.rollback()) << statusText(first.statusVector);
    EXPECT_EQ(committedOnEach(), (Counts{4, 1}));

    // Failures are reported into the first Database's vector.
    faults::failCall(ClientCall::Commit, isc_network_error);
    ASSERT_FALSE(transaction.start({&first, &second})) << statusText(first.statusVector);
    EXPECT_TRUE(transaction.commit());
    EXPECT_EQ(first.statusVector[1], isc_network_error);
    // The failed commit left the transaction active on both databases, so it still has to be ended
    // here.
    ASSERT_FALSE(transaction.rollback()) << statusText(first.statusVector);
}

TEST_F(TwoDatabases, AQueryOnADatabaseTheTransactionDoesNotIncludeFailsClearly)
{
    Database& first = session.database();
    Database& second = other.database();
    Transaction transaction;
    Query& onSecond = other.add();
    ASSERT_FALSE(onSecond.init(second.statusVector, second, transaction));
    ASSERT_FALSE(transaction.start(first)) << statusText(first.statusVector);
    const CallDeltas calls;
    EXPECT_TRUE(onSecond.execute(insertRow, {4}));
    EXPECT_EQ(second.statusVector[1], isc_bad_trans_handle);
    // An inactive Transaction gives the same isc_bad_trans_handle, so only the message tells the
    // two cases apart. Here the Transaction is active, but on the first Database alone.
    EXPECT_NE(statusText(second.statusVector).find("does not run on the Query's Database"),
              std::string::npos)
        << statusText(second.statusVector);
    EXPECT_EQ(calls(ClientCall::Prepare), 0);
    ASSERT_FALSE(transaction.rollback()) << statusText(first.statusVector);
}

TEST_F(TwoDatabases, ADisconnectRollsTheWholeTransactionBackFirst)
{
    Database& first = session.database();
    Database& second = other.database();
    Transaction transaction;
    Query& onFirst = session.add();
    Query& onSecond = other.add();
    ASSERT_FALSE(onFirst.init(first.statusVector, first, transaction));
    ASSERT_FALSE(onSecond.init(second.statusVector, second, transaction));
    ASSERT_FALSE(transaction.start({&first, &second})) << statusText(first.statusVector);
    ASSERT_FALSE(onFirst.execute(insertRow, {4})) << statusText(first.statusVector);
    ASSERT_FALSE(onSecond.execute(insertRow, {4})) << statusText(second.statusVector);

    const CallDeltas calls;
    // Only the first Database is disconnected, but the transaction spans both, so row 4 is undone
    // on each: the counts stay at {3, 0}. A single Rollback call covers the two databases.
    first.disconnect();
    EXPECT_EQ(first.statusVector[1], 0) << statusText(first.statusVector);
    EXPECT_EQ(calls(ClientCall::Rollback), 1);
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(committedOnEach(), (Counts{3, 0}));

    // The other Database carries on; the Query on it waits for a new start.
    EXPECT_TRUE(onSecond.execute(insertRow, {5}));
    EXPECT_EQ(second.statusVector[1], isc_bad_trans_handle);
    // Starting on the second Database alone is enough: the list is given afresh at each start, and
    // the disconnected one is no longer needed.
    ASSERT_FALSE(transaction.start(second)) << statusText(second.statusVector);
    ASSERT_FALSE(onSecond.execute(insertRow, {5})) << statusText(second.statusVector);
    ASSERT_FALSE(transaction.commit()) << statusText(second.statusVector);
    // Row 4 was undone by the disconnect and only row 5 was committed, so the second database
    // holds 1 row.
    EXPECT_EQ(committedScalar(*otherFile, countRows), 1);
}

}  // namespace
}  // namespace fbtest
