// Statements that return their one row at execute (EXECUTE PROCEDURE with
// output parameters, INSERT/UPDATE/DELETE ... RETURNING): execute delivers the
// row and commits its work at once, keeping the transaction; fetch hands the
// row out without a client call. On Firebird 5 UPDATE, DELETE and UPDATE OR
// INSERT ... RETURNING are cursors, which execute reads to their end.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "firebird_version.h"
#include "row_names.h"
#include "slot.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// Equals what MADE_NOTE returns for X = 7: the 11 characters "note of 7: " and 200 z's, 211 in
// all. The prefix and the fill length must change together with the procedure.
const std::string longNote = "note of 7: " + std::string(200, 'z');

// Expected counts in the tests start from the three rows created here, IDs 1 to 3. Rows that tests
// add use higher IDs because ID is the primary key, and ID 99 serves as the one that matches
// nothing.
class Returning : public SessionTest {
protected:
    void createTables() override
    {
        // The procedures contain no SUSPEND: they are run with EXECUTE PROCEDURE, which hands back
        // the output parameters as one row. ADD_ROW is the one that writes, and it leaves NOTE
        // NULL.
        ASSERT_TRUE(exec({
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
            "NOTE BLOB SUB_TYPE TEXT)",
            "INSERT INTO T VALUES (1, 'one', 'first note')",
            "INSERT INTO T VALUES (2, 'two', 'second note')",
            "INSERT INTO T VALUES (3, 'three', 'third note')",
            "CREATE PROCEDURE DOUBLED (X INTEGER) RETURNS (Y INTEGER, LABEL VARCHAR(10)) AS "
            "BEGIN Y = X * 2; LABEL = 'x' || X; END",
            "CREATE PROCEDURE ADD_ROW (X INTEGER) RETURNS (NEW_ID INTEGER) AS "
            "BEGIN INSERT INTO T (ID, NAME) VALUES (:X, 'added'); NEW_ID = X; END",
            "CREATE PROCEDURE NOTHING RETURNS (Y INTEGER, LABEL VARCHAR(10)) AS "
            "BEGIN Y = NULL; LABEL = NULL; END",
            // A blob made in the call's transaction, not stored anywhere.
            "CREATE PROCEDURE MADE_NOTE (X INTEGER) RETURNS (NOTE BLOB SUB_TYPE TEXT) AS "
            "BEGIN NOTE = 'note of ' || X || ': ' || LPAD('', 200, 'z'); END",
        }));
    }

    /// Runs sql, which must deliver its row, and fetches it.
    void executeAndFetch(Query& q, const std::string& sql)
    {
        // execute returns true on failure, while fetch returns true when there is a row. A fatal
        // assertion here leaves only this helper, not the test that called it.
        ASSERT_FALSE(q.execute(sql)) << sql << ": " << statusText(status());
        ASSERT_TRUE(q.fetch()) << sql << ": " << statusText(status());
    }

    // Reads the indicator of the current output descriptor, where -1 marks NULL. The index is not
    // checked, so it must be below the column count.
    static bool isNullAt(const Query& q, int index) { return *q.sqlda->sqlvar[index].sqlind == -1; }
};

TEST_F(Returning, ExecuteDeliversTheRowAndCommitsItWithOneCallEach)
{
    Query& q = session.bind();
    // Counting starts here, after bind, so the numbers below belong to this one execute.
    const CallDeltas calls;
    ASSERT_FALSE(q.execute("EXECUTE PROCEDURE ADD_ROW(4)")) << statusText(status());
    EXPECT_EQ(calls(ClientCall::FreeStatement), 1) << "the previous cursor is closed";
    EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
    EXPECT_EQ(calls(ClientCall::Prepare), 1);
    EXPECT_EQ(calls(ClientCall::SqlInfo), 1) << "the statement type is asked once";
    EXPECT_EQ(calls(ClientCall::Execute2), 1);
    EXPECT_EQ(calls(ClientCall::CommitRetaining), 1);
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(calls(ClientCall::Commit), 0);
    EXPECT_EQ(calls(ClientCall::Fetch), 0);
    EXPECT_EQ(calls(ClientCall::Describe), 0) << "one output column fits the first descriptor";

    // The work is another session's to see before any fetch, and the
    // transaction stays open for the row's blobs.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE ID = 4"), 1);
    // A plain commit would have set the handle to 0, as it does after a statement without columns.
    EXPECT_NE(q.trHandle, 0u);

    const CallDeltas fetchCalls;
    // Plants an error code so that the zero expected after the fetch proves that fetch cleared the
    // word itself, not that execute had left it clean.
    status()[1] = isc_random;
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(status()[1], 0);
    EXPECT_EQ(q.getLong(0), 4);
    status()[1] = isc_random;
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(status()[1], 0) << "the end of the rows is no error";
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(status()[1], 0);
    // The counter spans three fetches, one that gives the row and two past the end, so neither the
    // row nor its end may cost a client call.
    for (const ClientCall call : allClientCalls) {
        EXPECT_EQ(fetchCalls(call), 0) << "fetch called " << callName(call);
    }
    EXPECT_EQ(q.getLong(0), 4) << "the row stays readable after the end";
    // close returns true here because nothing was open; after a statement with a real cursor it
    // returns false.
    EXPECT_TRUE(q.close()) << "there was no cursor to close";
}

TEST_F(Returning, TheEndOfTheRowsLeavesStatusWordOneAtZero)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID FROM T")) << statusText(status());
    while (q.fetch()) {
    }
    EXPECT_EQ(status()[1], 0) << statusText(status());
    // The client's cursor, past its end, reports an error; the delivered row
    // does not. Firebird 5's client over TCP answers it as the end again.
    EXPECT_FALSE(q.fetch());
    const bool endAgain = isServer() && fbtest::clientMajorVersion() >= 5;
    EXPECT_EQ(status()[1], endAgain ? 0 : isc_req_sync) << statusText(status());

    // Reuses the Query whose select has just run past its end, so the delivered row must not
    // inherit that cursor's state.
    executeAndFetch(q, "EXECUTE PROCEDURE DOUBLED(2)");
    // Two rounds, because the select above differs only on the second fetch past its rows.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(q.fetch());
        EXPECT_EQ(status()[1], 0) << statusText(status());
    }
}

TEST_F(Returning, SelectsAndStatementsWithoutColumnsKeepTheirCalls)
{
    Query& q = session.bind();
    {
        const CallDeltas calls;
        ASSERT_FALSE(q.execute("SELECT ID, NAME FROM T WHERE ID = 2")) << statusText(status());
        EXPECT_EQ(calls(ClientCall::SqlInfo), 1);
        // Two columns do not fit the first descriptor, so the select pays for one more describe;
        // the one-column procedure call needed none.
        EXPECT_EQ(calls(ClientCall::Describe), 1);
        EXPECT_EQ(calls(ClientCall::Execute), 1);
        EXPECT_EQ(calls(ClientCall::Execute2), 0);
        EXPECT_EQ(calls(ClientCall::CommitRetaining), 0);
        EXPECT_EQ(calls(ClientCall::Commit), 0);
        ASSERT_TRUE(q.fetch());
        EXPECT_FALSE(q.fetch());
        // One client fetch brings the row and the other finds the end.
        EXPECT_EQ(calls(ClientCall::Fetch), 2);
    }
    {
        const CallDeltas calls;
        ASSERT_FALSE(q.execute("UPDATE T SET NAME = 'deux' WHERE ID = 2")) << statusText(status());
        // The update has no output columns, and then the statement type is not asked for at all.
        EXPECT_EQ(calls(ClientCall::SqlInfo), 0);
        EXPECT_EQ(calls(ClientCall::Execute), 1);
        // Without a row to keep readable the work ends in a full commit, not a retaining one.
        EXPECT_EQ(calls(ClientCall::Commit), 1);
    }
}

// Each statement that returns its row at execute, the row it gives and the
// committed state another session then sees.
struct RowCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only characters
    // GoogleTest accepts in names.
    const char* name;
    const char* sql;
    std::vector<std::string> row;  // asString of each column
    const char* check;             // a count that another session must see
    long long checked;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RowCase. Failure messages then show the name.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

// Adds the parameter through WithParamInterface, since the fixture already brings in the
// GoogleTest base class and TestWithParam would bring it in a second time.
class ReturningStatement : public Returning, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ReturningStatement, DeliversItsRowAndItsWork)
{
    const RowCase& c = GetParam();
    Query& q = session.bind();
    executeAndFetch(q, c.sql);
    // Asked before the fetch that meets the end, so a commit made only at the end of the rows
    // would not pass.
    EXPECT_EQ(committed(c.check), c.checked) << "the work was not committed at execute";
    // Fatal on a mismatch, because the loop below indexes the expected row by column number.
    ASSERT_EQ(q.columnCount(), static_cast<int>(c.row.size()));
    for (int i = 0; i < q.columnCount(); ++i) {
        // Comparing as text lets one loop serve integer and character columns: DOUBLED(5) gives 5
        // * 2 as "10" and the label "x5".
        EXPECT_EQ(q.asString(i), c.row[static_cast<std::size_t>(i)]) << "column " << i;
        EXPECT_FALSE(isNullAt(q, i)) << "column " << i;
    }
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(status()[1], 0) << statusText(status());
}

// DOUBLED writes nothing, so its check still counts the 3 starting rows. The inserts and updates
// look for the one row they made, and the delete expects 0 for the row it removed.
const RowCase rowCases[] = {
    {"ProcedureOfTwoColumns",
     "EXECUTE PROCEDURE DOUBLED(5)",
     {"10", "x5"},
     "SELECT COUNT(*) FROM T",
     3},
    {"ProcedureOfANegativeArgument",
     "EXECUTE PROCEDURE DOUBLED(-21)",
     {"-42", "x-21"},
     "SELECT COUNT(*) FROM T",
     3},
    {"ProcedureThatInserts",
     "EXECUTE PROCEDURE ADD_ROW(5)",
     {"5"},
     "SELECT COUNT(*) FROM T WHERE ID = 5",
     1},
    {"InsertReturning",
     "INSERT INTO T (ID, NAME) VALUES (6, 'six') RETURNING ID, NAME",
     {"6", "six"},
     "SELECT COUNT(*) FROM T WHERE NAME = 'six'",
     1},
    {"UpdateReturningOldAndNew",
     "UPDATE T SET NAME = 'uno' WHERE ID = 1 RETURNING OLD.NAME, NEW.NAME",
     {"one", "uno"},
     "SELECT COUNT(*) FROM T WHERE NAME = 'uno'",
     1},
    {"UpdateOrInsertReturning",
     "UPDATE OR INSERT INTO T (ID, NAME) VALUES (7, 'seven') RETURNING ID",
     {"7"},
     "SELECT COUNT(*) FROM T WHERE ID = 7",
     1},
    {"DeleteReturning",
     "DELETE FROM T WHERE ID = 3 RETURNING ID, NAME",
     {"3", "three"},
     "SELECT COUNT(*) FROM T WHERE ID = 3",
     0},
};

INSTANTIATE_TEST_SUITE_P(Statements, ReturningStatement, ::testing::ValuesIn(rowCases), RowName{});

TEST_F(Returning, TheRowsBlobsAreReadableAfterTheCommit)
{
    Query& q = session.bind();
    executeAndFetch(q, "EXECUTE PROCEDURE MADE_NOTE(7)");
    // By now execute has already committed, so the text can be read only because the transaction
    // was retained.
    EXPECT_EQ(q.getBlob(0), longNote);
    EXPECT_EQ(q.asString(0), longNote) << "read twice";

    executeAndFetch(q, "INSERT INTO T (ID, NAME, NOTE) VALUES (8, 'eight', 'stored note') "
                       "RETURNING NOTE");
    EXPECT_EQ(q.getBlob(0), "stored note");

    // Why the commit retains: a full commit ends the made blob with its transaction.
    executeAndFetch(q, "EXECUTE PROCEDURE MADE_NOTE(9)");
    // Takes the blob's id out of the row's slot before the next statement runs, to try it again
    // once its transaction is gone.
    auto made = support::readSlot<ISC_QUAD>(q.sqlda->sqlvar[0].sqldata);
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = NAME WHERE ID = 1")) << statusText(status());
    EXPECT_EQ(q.trHandle, 0u) << "the statement without columns ended the retained transaction";
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY scratch{};
    isc_tr_handle transaction = 0;
    // The new transaction is on the same connection, so the only thing that has changed for the
    // blob id is the end of the transaction that made it.
    ASSERT_EQ(
        isc_start_transaction(scratch, &transaction, 1, &session.database().dbHandle, 0, nullptr),
        0)
        << statusText(scratch);
    isc_blob_handle blob = 0;
    EXPECT_NE(isc_open_blob(scratch, &session.database().dbHandle, &transaction, &blob, &made), 0);
    EXPECT_EQ(scratch[1], isc_bad_segstr_id) << statusText(scratch);
    isc_rollback_transaction(scratch, &transaction);
}

TEST_F(Returning, TheRetainedTransactionServesTheNextSelectAndEndsWithTheNextCommit)
{
    Query& q = session.bind();
    executeAndFetch(q, "EXECUTE PROCEDURE ADD_ROW(10)");
    // Kept to show that later statements run in the very same transaction, not in a new one that
    // is also open.
    const isc_tr_handle retained = q.trHandle;
    {
        const CallDeltas calls;
        executeAndFetch(q, "SELECT NAME FROM T WHERE ID = 10");
        EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
        EXPECT_EQ(q.trHandle, retained);
        EXPECT_EQ(q.getVarchar(0), "added");
        EXPECT_FALSE(q.fetch());
        EXPECT_EQ(calls(ClientCall::Fetch), 2) << "a select fetches through its cursor again";
    }
    executeAndFetch(q, "DELETE FROM T WHERE ID = 10 RETURNING NAME");
    EXPECT_EQ(q.trHandle, retained);
    ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID = 2")) << statusText(status());
    EXPECT_EQ(q.trHandle, 0u);
    // Three rows, plus ID 10, minus ID 10, minus ID 2, leaves 2.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 2);
}

// A statement that returns two columns and matches no row.
struct NoMatch {
    const char* name;
    const char* sql;
};

void PrintTo(const NoMatch& c, std::ostream* out) { *out << c.name; }

class ReturningNoMatch : public Returning, public ::testing::WithParamInterface<NoMatch> {};

TEST_P(ReturningNoMatch, DeliversARowOfNulls)
{
    Query& q = session.bind();
    // Fills the same slots with values first, so that stale bytes would show.
    executeAndFetch(q, "UPDATE T SET NAME = 'dos' WHERE ID = 2 RETURNING ID, NAME");
    EXPECT_EQ(q.getLong(0), 2);

    // The fetch inside must succeed: no match means a row of NULLs, not an immediate end. The test
    // has no version check, so it asks this of Firebird 5's cursors too.
    executeAndFetch(q, GetParam().sql);
    ASSERT_EQ(q.columnCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(isNullAt(q, i)) << "column " << i;
    }
    // The client zeroes a NULL column's slot: no bytes of the earlier row remain.
    EXPECT_EQ(q.getLong(0), 0);
    EXPECT_EQ(q.getVarchar(1), "");
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(status()[1], 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE NAME = 'none'"), 0);
    // Shows that the delete for ID 99 removed nothing.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 3);
}

// Each statement returns an integer and then a VARCHAR, the same shape as the update that fills
// the slots first. The test relies on this when it reads column 0 as a number and column 1 as
// text.
const NoMatch noMatches[] = {
    {"Update", "UPDATE T SET NAME = 'none' WHERE ID = 99 RETURNING ID, NAME"},
    {"Delete", "DELETE FROM T WHERE ID = 99 RETURNING ID, NAME"},
    {"ProcedureOfNulls", "EXECUTE PROCEDURE NOTHING"},
};

INSTANTIATE_TEST_SUITE_P(Statements, ReturningNoMatch, ::testing::ValuesIn(noMatches), RowName{});

TEST_F(Returning, AMatchedRowWhoseValuesAreNullIsARowOfNullsToo)
{
    Query& q = session.bind();
    executeAndFetch(q, "UPDATE T SET NAME = 'uno' WHERE ID = 1 RETURNING NAME");
    EXPECT_EQ(q.getVarchar(0), "uno");
    executeAndFetch(q, "UPDATE T SET NAME = NULL WHERE ID = 1 RETURNING NAME");
    EXPECT_TRUE(isNullAt(q, 0));
    // The NULL indicator alone cannot tell a changed row from no match; the committed count of 1
    // can.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE NAME IS NULL"), 1);
}

TEST_F(Returning, AnUpdateMatchingSeveralRowsFailsAtExecuteAndChangesNothing)
{
    if (fbtest::serverMajorVersion(path()) >= 5) {
        GTEST_SKIP() << "Firebird 5 returns every changed row: "
                        "AnUpdateMatchingSeveralRowsDeliversThemAllOnFirebird5";
    }
    Query& q = session.bind();
    // There is no WHERE, so all three rows match where only one may be returned.
    EXPECT_TRUE(q.execute("UPDATE T SET NAME = 'all' RETURNING ID"));
    EXPECT_EQ(status()[1], isc_sing_select_err) << statusText(status());
    expectIndexRejected(q, 0);
    EXPECT_FALSE(q.fetch());
    // A nonzero word sets this apart from the normal end of the rows, where fetch also returns
    // false but leaves 0.
    EXPECT_NE(status()[1], 0) << "a failed execute left a row to fetch";
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE NAME = 'all'"), 0);

    // The Query carries on in the same transaction.
    executeAndFetch(q, "EXECUTE PROCEDURE DOUBLED(1)");
    EXPECT_EQ(q.getLong(0), 2);
}

// Firebird 5 types UPDATE, DELETE and UPDATE OR INSERT ... RETURNING a select:
// execute reads all the changed rows, commits them, and fetch hands them out.
TEST_F(Returning, AnUpdateMatchingSeveralRowsDeliversThemAllOnFirebird5)
{
    if (fbtest::serverMajorVersion(path()) < 5) {
        GTEST_SKIP() << "Firebird 3 refuses several rows: "
                        "AnUpdateMatchingSeveralRowsFailsAtExecuteAndChangesNothing";
    }
    Query& q = session.bind();
    // OLD.NAME still gives the names from before the update, and NOTE makes the rows carry blobs
    // that are read after the commit.
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = 'all' RETURNING ID, OLD.NAME, NOTE"))
        << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE NAME = 'all'"), 3)
        << "the work was not committed at execute";
    // Starts after execute, so the client fetches that execute makes while reading the cursor are
    // not counted.
    const CallDeltas calls;
    std::vector<std::string> rows;
    while (q.fetch()) {
        EXPECT_EQ(status()[1], 0);
        rows.push_back(q.asString(0) + " " + q.asString(1) + " " + q.getBlob(2));
    }
    EXPECT_EQ(status()[1], 0) << "the end of the rows is no error";
    EXPECT_EQ(rows, (std::vector<std::string>{"1 one first note", "2 two second note",
                                              "3 three third note"}));
    EXPECT_EQ(calls(ClientCall::Fetch), 0) << "the rows were read at execute";
    EXPECT_EQ(q.affectedRows(), 3);
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(status()[1], 0);
    EXPECT_FALSE(q.close()) << "the cursor stayed open at its end";

    // The same statement with parameters, run twice through one prepare.
    for (const int id : {1, 2}) {
        // Pass 1 deletes ID 1. Pass 2 asks for ID <= 2, but ID 1 is already gone, so again exactly
        // one row comes back and its ID equals the parameter. ID 3 remains for the final count of
        // 1.
        ASSERT_FALSE(q.execute("DELETE FROM T WHERE ID <= ? RETURNING ID", {id}))
            << statusText(status());
        std::vector<int> ids;
        while (q.fetch()) {
            ids.push_back(q.getLong(0));
        }
        EXPECT_EQ(ids.size(), 1u) << "pass " << id;
        // The size check above does not stop the test, so an empty list must not be indexed here.
        EXPECT_EQ(ids.empty() ? 0 : ids[0], id);
        EXPECT_EQ(q.affectedRows(), 1);
    }
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 1);
}

// A row that fails halfway: the statement's work is undone on both versions,
// and the next statement's commit does not keep any of it.
TEST_F(Returning, AChangeFailingAtItsSecondRowChangesNothing)
{
    Query& q = session.bind();
    // ORDER BY fixes the sequence: ID 1 becomes 'n1' from 1 / (2 - 1), then ID 2 divides by zero,
    // so one change has been made when the statement fails.
    EXPECT_TRUE(q.execute("UPDATE T SET NAME = 'n' || (1 / (2 - ID)) ORDER BY ID RETURNING ID"));
    EXPECT_NE(status()[1], 0);
    expectIndexRejected(q, 0);
    EXPECT_FALSE(q.fetch());
    // Matches no row but still commits, which would make a leftover 'n1' visible to the count
    // below. None of the original names starts with 'n'.
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = NAME WHERE ID = 99")) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE NAME STARTING WITH 'n'"), 0);
}

// A client call of execute that fails: execute reports it, and no row is delivered.
struct CallFault {
    const char* name;
    ClientCall call;
    // 1 when the failing call comes before Execute2, otherwise 0.
    int executesAfter;  // statement executions the fault leaves out
};

void PrintTo(const CallFault& fault, std::ostream* out) { *out << fault.name; }

class ReturningFailedCall : public Returning, public ::testing::WithParamInterface<CallFault> {};

TEST_P(ReturningFailedCall, OfExecuteDeliversNoRow)
{
    const CallFault& fault = GetParam();
    Query& q = session.bind();
    faults::failCall(fault.call, isc_network_error);
    const CallDeltas calls;
    EXPECT_TRUE(q.execute("EXECUTE PROCEDURE DOUBLED(3)"));
    EXPECT_EQ(status()[1], isc_network_error);
    // A failing SqlInfo stops execute early, giving 1 - 1 = 0 executions. A failing Execute2 is
    // itself counted, and CommitRetaining comes after it, so both give 1.
    EXPECT_EQ(calls(ClientCall::Execute2), 1 - fault.executesAfter);
    // Matters most for CommitRetaining, where the statement has already run: its row must be
    // withheld all the same.
    expectIndexRejected(q, 0);
    EXPECT_FALSE(q.fetch());
    EXPECT_NE(status()[1], 0) << "a failed execute left a row to fetch";
    // The planted failure has been used up, so the error came from the intended call.
    EXPECT_EQ(faults::pendingFailures(), 0);
}

const CallFault callFaults[] = {
    {"SqlInfo", ClientCall::SqlInfo, 1},
    {"Execute2", ClientCall::Execute2, 0},
    {"CommitRetaining", ClientCall::CommitRetaining, 0},
};

INSTANTIATE_TEST_SUITE_P(Calls, ReturningFailedCall, ::testing::ValuesIn(callFaults), RowName{});

TEST_F(Returning, CloseForgetsTheDeliveredRow)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("EXECUTE PROCEDURE DOUBLED(4)")) << statusText(status());
    // Called before any fetch, while the row is still waiting to be handed out. Reaching the end
    // of the rows keeps the values readable, but close drops both the pending row and its columns.
    q.close();
    EXPECT_FALSE(q.fetch());
    expectIndexRejected(q, 0);
}

}  // namespace
}  // namespace fbtest
