// Query's failure paths where a real Firebird cannot be made to fail: one client
// call (or malloc/realloc) fails through the seam, everything else is real.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "row_names.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// Makes one client call or allocation fail at a time, drives a Query into it, and checks the
// reported status, what the Query still holds and whether it can run statements afterwards.
// failCall arms the failure ahead of the call under test, CallDeltas counts calls from its
// construction on, and pendingFailures shows whether the armed failure was used up. init, execute
// and close return true on failure, whereas fetch returns true when it delivers a row. Filling the
// row buffer with this byte beforehand makes a stray write visible.
constexpr unsigned char pattern = 0x5A;

// Needs a row buffer that exists and was filled with the pattern; a null rowBuffer would be
// dereferenced here.
bool bufferUntouched(const Query& q)
{
    for (int i = 0; i < rowBufferSize; ++i) {
        if (static_cast<unsigned char>(q.rowBuffer[i]) != pattern) {
            return false;
        }
    }
    return true;
}

// Asks the client itself whether the statement has an open cursor (closing it).
bool cursorWasOpen(Query& q)
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    // Closing a statement without an open cursor is an error in the client, so a zero return means
    // there was one. The local status array keeps the session's status intact for later checks.
    return isc_dsql_free_statement(status, &q.stmtHandle, DSQL_close) == 0;
}

class Faults : public SmallTableTest {
protected:
    // Element 1 of a status vector holds the primary error code, and is 0 after a success.
    ISC_STATUS status1() { return session.status()[1]; }
};

// The injected and reported codes differ where an allocation fails: malloc has no status to give,
// so 0 is injected and Query itself must report isc_virmemexh.
struct InitFault {
    const char* name;
    ClientCall call;
    ISC_STATUS injected;
    ISC_STATUS reported;
    int allocations;  // isc_dsql_allocate_statement calls made
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InitFault; without it a failing row is printed as raw bytes.
void PrintTo(const InitFault& c, std::ostream* out) { *out << c.name; }

class FaultsAtInit : public Faults, public ::testing::WithParamInterface<InitFault> {};

TEST_P(FaultsAtInit, FailedInitHoldsNothingAndMayBeRepeated)
{
    const InitFault& c = GetParam();
    Query& q = session.add();
    faults::failCall(c.call, c.injected);
    const CallDeltas calls;
    EXPECT_TRUE(q.init(session.status(), session.database()));
    EXPECT_EQ(status1(), c.reported) << statusText(session.status());
    EXPECT_EQ(calls(ClientCall::AllocateStatement), c.allocations);
    EXPECT_EQ(calls(ClientCall::Malloc), 1);
    // The descriptor is taken before the statement is allocated. If the statement fails, one
    // descriptor has to be freed again; if malloc fails, there is neither a statement call nor
    // anything to free, so one number serves both counts.
    EXPECT_EQ(calls(ClientCall::FreeMemory), c.allocations) << "the descriptor was kept";
    EXPECT_EQ(q.stmtHandle, 0u);
    EXPECT_EQ(q.sqlda, nullptr);

    // The client refuses the zero statement at the prepare.
    const CallDeltas executeCalls;
    EXPECT_TRUE(q.execute("SELECT ID FROM T"));
    EXPECT_EQ(status1(), isc_bad_stmt_handle) << statusText(session.status());
    EXPECT_EQ(executeCalls(ClientCall::Prepare), 1);
    EXPECT_EQ(executeCalls(ClientCall::Malloc), 0) << "execute took a descriptor";
    EXPECT_EQ(q.sqlda, nullptr);
    EXPECT_FALSE(q.fetch());
    expectIndexRejected(q, 0);
    // With no statement to free, close reports an error both times, and the second call must cope
    // with a descriptor that is already null.
    EXPECT_TRUE(q.close());
    EXPECT_TRUE(q.close());
    EXPECT_EQ(q.sqlda, nullptr);

    // The armed failure was used up by the first init, so this one reaches the real client and the
    // Query becomes usable.
    ASSERT_FALSE(q.init(session.status(), session.database())) << statusText(session.status());
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 2")) << statusText(session.status());
    EXPECT_TRUE(q.fetch()) << statusText(session.status());
}

const InitFault initFaults[] = {
    {"StatementAllocation", ClientCall::AllocateStatement, isc_network_error, isc_network_error, 1},
    {"DescriptorAllocation", ClientCall::Malloc, 0, isc_virmemexh, 0},
};

INSTANTIATE_TEST_SUITE_P(Calls, FaultsAtInit, ::testing::ValuesIn(initFaults), RowName{});

struct ExecuteFault {
    const char* name;
    ClientCall call;
    ISC_STATUS code;
    const char* before;  // run first on the Query; its transaction ended when endBefore
    bool endBefore;
    const char* sql;
    bool transactionOpen;
    // The column count and the descriptor's capacity are separate: an UPDATE after a two-column
    // SELECT leaves 0 columns but still 2 entries.
    int columnsAfter;
    int sqlnAfter;
    // Must not exceed the number of columns in the result of `before`, because it indexes the slot
    // addresses saved from that statement.
    int laidOutBefore;  // entries `before` laid out, which keep their slots
};

void PrintTo(const ExecuteFault& c, std::ostream* out) { *out << c.name; }

class FaultsAtExecute : public Faults, public ::testing::WithParamInterface<ExecuteFault> {};

TEST_P(FaultsAtExecute, FailedExecuteLeavesTheStateOfTheFailingStep)
{
    const ExecuteFault& c = GetParam();
    Query& q = session.bind();
    ASSERT_FALSE(q.execute(c.before)) << statusText(session.status());
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    // An open transaction would be reused by the next execute, and the start that is meant to fail
    // would never be called. Committing through the client also zeroes q.trHandle.
    if (c.endBefore) {
        const faults::Untracked untracked;
        ASSERT_EQ(isc_commit_transaction(session.status(), &q.trHandle), 0)
            << statusText(session.status());
    }
    const isc_tr_handle transaction = q.trHandle;
    // The addresses are copied out because execute may reallocate the descriptor, after which a
    // saved pointer into sqlvar would dangle.
    const std::vector<const ISC_SCHAR*> slots = [&] {
        std::vector<const ISC_SCHAR*> data;
        for (int i = 0; i < q.columnCount(); ++i) {
            data.push_back(q.sqlda->sqlvar[i].sqldata);
        }
        return data;
    }();
    // Comes after the successful fetch, which both guarantees a buffer and would itself overwrite
    // the pattern.
    std::memset(q.rowBuffer, pattern, std::size_t{rowBufferSize});

    faults::failCall(c.call, c.code);
    EXPECT_TRUE(q.execute(c.sql));
    EXPECT_EQ(faults::pendingFailures(), 0) << "the failing call was never made";
    EXPECT_EQ(status1(), c.code) << statusText(session.status());
    if (c.transactionOpen) {
        EXPECT_NE(q.trHandle, 0u);
        if (transaction != 0) {
            EXPECT_EQ(q.trHandle, transaction) << "another transaction was started";
        }
    } else {
        EXPECT_EQ(q.trHandle, 0u);
    }
    EXPECT_EQ(q.columnCount(), c.columnsAfter);
    ASSERT_NE(q.sqlda, nullptr);
    EXPECT_EQ(q.sqlda->sqln, c.sqlnAfter);
    for (int i = 0; i < c.laidOutBefore; ++i) {
        EXPECT_EQ(q.sqlda->sqlvar[i].sqldata, slots[static_cast<std::size_t>(i)])
            << "column " << i << " was laid out again";
    }
    // Entries added by growth must hold null until they are laid out. In the Describe row the
    // descriptor grows from 1 entry to 3, so entry 0 keeps its slot and entries 1 and 2 are null.
    for (int i = c.laidOutBefore; i < q.sqlda->sqln; ++i) {
        EXPECT_EQ(q.sqlda->sqlvar[i].sqldata, nullptr) << "column " << i << " was laid out";
    }
    EXPECT_FALSE(q.fetch());
    EXPECT_TRUE(bufferUntouched(q)) << "the row buffer was written";
    expectIndexRejected(q, 0);
    EXPECT_FALSE(cursorWasOpen(q));

    // Nothing committed is lost, and the same statement then runs.
    EXPECT_EQ(committed("SELECT SUM(AMOUNT) FROM T"), 600);
    ASSERT_FALSE(q.execute(c.sql)) << statusText(session.status());
    if (q.columnCount() > 0) {
        EXPECT_TRUE(q.fetch()) << statusText(session.status());
    } else {
        EXPECT_EQ(q.trHandle, 0u);
        // The repeated UPDATE commits by itself: without a WHERE it zeroes all three rows, with
        // one only the row it names.
        EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE AMOUNT = 0"),
                  std::string(c.sql).find("WHERE") == std::string::npos ? 3 : 1);
    }
}

// The rows follow the order of steps inside execute, and the expected state shows how far each
// got. A failed start or prepare keeps the previous columns (3 and 2), while a failed describe
// already has the new count of 3 in a grown descriptor, with only the old first column laid out.
const ExecuteFault executeFaults[] = {
    {"TransactionStart", ClientCall::StartTransaction, isc_network_error,
     "SELECT ID, NAME, AMOUNT FROM T", true, "SELECT ID FROM T", false, 3, 3, 3},
    {"Prepare", ClientCall::Prepare, isc_net_read_err, "SELECT ID, NAME FROM T", false,
     "SELECT ID, NAME, AMOUNT FROM T", true, 2, 2, 2},
    {"Describe", ClientCall::Describe, isc_net_read_err, "SELECT ID FROM T", false,
     "SELECT ID, NAME, AMOUNT FROM T", true, 3, 3, 1},
    {"ExecuteWithoutOutput", ClientCall::Execute, isc_lock_conflict, "SELECT ID, NAME FROM T",
     false, "UPDATE T SET AMOUNT = 0", true, 0, 2, 2},
    {"ExecuteWithOutput", ClientCall::Execute, isc_net_read_err, "SELECT ID FROM T", false,
     "SELECT ID, NAME FROM T", true, 2, 2, 1},
    // The failed automatic commit's transaction is rolled back.
    {"Commit", ClientCall::Commit, isc_deadlock, "SELECT ID, NAME FROM T", false,
     "UPDATE T SET AMOUNT = 0 WHERE ID = 1", false, 0, 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Steps, FaultsAtExecute, ::testing::ValuesIn(executeFaults), RowName{});

TEST_F(Faults, FailedCommitRollsTheWorkBackAndReportsTheCommit)
{
    Query& q = session.bind();
    faults::failCall(ClientCall::Commit, isc_deadlock);
    {
        const CallDeltas calls;
        EXPECT_TRUE(q.execute("UPDATE T SET AMOUNT = 1 WHERE ID = 1"));
        EXPECT_EQ(calls(ClientCall::Rollback), 1);
    }
    EXPECT_EQ(status1(), isc_deadlock) << "the rollback's report replaced the commit's";
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 1"), 100);

    const CallDeltas calls;
    ASSERT_FALSE(q.execute("UPDATE T SET AMOUNT = 2 WHERE ID = 2")) << statusText(session.status());
    EXPECT_EQ(calls(ClientCall::StartTransaction), 1) << "no fresh transaction was started";
    EXPECT_EQ(q.trHandle, 0u);
    // Row 1 is read again because its abandoned change must not be carried along by the second
    // statement's commit.
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 1"), 100);
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 2"), 2);
}

TEST_F(Faults, FailedCursorCloseBeforeAStatementIsNotReported)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("UPDATE T SET AMOUNT = 5 WHERE ID = 3")) << statusText(session.status());
    faults::failCall(ClientCall::FreeStatement, isc_net_write_err);
    EXPECT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 3")) << statusText(session.status());
    // Shows that execute tries to close a cursor even after an UPDATE, which opened none; that is
    // why the failure can be ignored.
    EXPECT_EQ(faults::pendingFailures(), 0);
    EXPECT_EQ(status1(), 0);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(q.getVarchar(0), "three");

    // With the earlier cursor still open in the client, the prepare replaces it.
    faults::failCall(ClientCall::FreeStatement, isc_net_write_err);
    EXPECT_FALSE(q.execute("SELECT AMOUNT FROM T WHERE ID = 3")) << statusText(session.status());
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(q.getLong(0), 5);
}

TEST_F(Faults, FailedFetchEndsTheRowsWithTheError)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID FROM T ORDER BY ID")) << statusText(session.status());
    ASSERT_TRUE(q.fetch());

    faults::failCall(ClientCall::Fetch, isc_net_read_err);
    // A false return alone looks like the end of the rows; only the status tells the two apart.
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(status1(), isc_net_read_err);
    EXPECT_EQ(faults::pendingFailures(), 0);

    // The error never reached the client, whose cursor goes on.
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    // Row 1 was read before the failure and the failed call did not advance the cursor, so the
    // next row is 2 and none is skipped.
    EXPECT_EQ(q.getLong(0), 2);
    EXPECT_FALSE(q.close()) << statusText(session.status());
    EXPECT_FALSE(q.execute("DELETE FROM T WHERE ID = 0")) << statusText(session.status());
}

TEST_F(Faults, FailedCloseIsReportedAndStillReleasesTheDescriptor)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID, NAME, AMOUNT FROM T")) << statusText(session.status());
    ASSERT_TRUE(q.fetch());

    faults::failCall(ClientCall::FreeStatement, isc_net_write_err);
    const CallDeltas calls;
    EXPECT_TRUE(q.close());
    EXPECT_EQ(status1(), isc_net_write_err);
    EXPECT_EQ(calls(ClientCall::FreeMemory), 1);
    // A null descriptor makes the next execute allocate a new one.
    EXPECT_EQ(q.sqlda, nullptr);
    expectIndexRejected(q, 0);

    // The next statement closes the cursor the failed close left open.
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 1")) << statusText(session.status());
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(q.getVarchar(0), "one");
}

TEST_F(Faults, DescriptorThatCannotGrowStaysAsItWas)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 1")) << statusText(session.status());
    ASSERT_TRUE(q.fetch());
    const XSQLDA* const descriptor = q.sqlda;
    const ISC_SCHAR* const slot = q.sqlda->sqlvar[0].sqldata;
    const isc_tr_handle transaction = q.trHandle;
    std::memset(q.rowBuffer, pattern, std::size_t{rowBufferSize});

    faults::failCall(ClientCall::Realloc, 0);
    const CallDeltas calls;
    EXPECT_TRUE(q.execute("SELECT ID, NAME, AMOUNT FROM T"));
    EXPECT_EQ(status1(), isc_virmemexh);
    EXPECT_EQ(calls(ClientCall::Realloc), 1);
    // Growth sits between the prepare, which tells the column count, and the describe, so a
    // failure there must stop both later calls.
    EXPECT_EQ(calls(ClientCall::Describe), 0);
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(q.sqlda, descriptor);
    // sqln has to match the memory really held: with 3 here and room for 1, a later describe could
    // write past the block.
    EXPECT_EQ(q.sqlda->sqln, 1);
    EXPECT_EQ(q.sqlda->version, SQLDA_VERSION1);
    EXPECT_EQ(q.sqlda->sqlvar[0].sqldata, slot);
    EXPECT_EQ(q.trHandle, transaction);
    EXPECT_FALSE(q.fetch());
    EXPECT_TRUE(bufferUntouched(q));
    expectIndexRejected(q, 0);

    // One column fits the descriptor as it stands, so no growth is needed; the three-column SELECT
    // further down does grow it.
    ASSERT_FALSE(q.execute("SELECT AMOUNT FROM T WHERE ID = 2")) << statusText(session.status());
    EXPECT_EQ(q.sqlda, descriptor);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(q.getLong(0), 200);
    ASSERT_FALSE(q.execute("SELECT ID, NAME, AMOUNT FROM T WHERE ID = 3"))
        << statusText(session.status());
    EXPECT_EQ(q.sqlda->sqln, 3);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(q.getVarchar(1), "three");
}

TEST_F(Faults, FirstSelectThatCannotTakeARowBufferOpensNoCursor)
{
    Query& q = session.bind();
    ASSERT_EQ(q.rowBuffer, nullptr) << "taken before any row needed it";

    faults::failCall(ClientCall::Malloc, 0);
    const CallDeltas calls;
    EXPECT_TRUE(q.execute("SELECT AMOUNT FROM T WHERE ID = 2"));
    EXPECT_EQ(status1(), isc_virmemexh);
    // The descriptor already exists after bind, so the row buffer is the one allocation this
    // execute attempts and the one that fails.
    EXPECT_EQ(calls(ClientCall::Malloc), 1);
    EXPECT_EQ(calls(ClientCall::Execute), 0) << "a cursor opened without slots";
    EXPECT_EQ(q.rowBuffer, nullptr);
    EXPECT_NE(q.trHandle, 0u) << "the transaction stays open";
    EXPECT_FALSE(q.fetch());
    expectIndexRejected(q, 0);

    ASSERT_FALSE(q.execute("SELECT AMOUNT FROM T WHERE ID = 2")) << statusText(session.status());
    ASSERT_NE(q.rowBuffer, nullptr);
    // The first column's slot starts at offset 0 of the buffer.
    EXPECT_EQ(q.sqlda->sqlvar[0].sqldata, q.rowBuffer);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(q.getLong(0), 200);

    // Later statements reuse it, whatever their shape.
    char* const taken = q.rowBuffer;
    const CallDeltas later;
    ASSERT_FALSE(q.execute("SELECT ID, NAME, AMOUNT FROM T")) << statusText(session.status());
    EXPECT_EQ(q.rowBuffer, taken);
    EXPECT_EQ(later(ClientCall::Malloc), 0);
}

TEST_F(Faults, ClosedQueryThatCannotGetADescriptorRunsNothing)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID FROM T")) << statusText(session.status());
    // close released the descriptor, so the next execute must allocate one before it can prepare
    // anything.
    ASSERT_FALSE(q.close()) << statusText(session.status());

    faults::failCall(ClientCall::Malloc, 0);
    const CallDeltas calls;
    // Without a WHERE this would bring the sum to 0 if it ran, so the unchanged 600 below proves
    // that it did not.
    EXPECT_TRUE(q.execute("UPDATE T SET AMOUNT = 0"));
    EXPECT_EQ(status1(), isc_virmemexh);
    EXPECT_EQ(calls(ClientCall::Prepare), 0);
    EXPECT_EQ(q.sqlda, nullptr);
    EXPECT_FALSE(q.fetch());
    expectIndexRejected(q, 0);
    EXPECT_EQ(committed("SELECT SUM(AMOUNT) FROM T"), 600);

    ASSERT_FALSE(q.execute("UPDATE T SET AMOUNT = 0 WHERE ID = 1")) << statusText(session.status());
    // Zeroing row 1 takes its 100 off the 600.
    EXPECT_EQ(committed("SELECT SUM(AMOUNT) FROM T"), 500);
}

}  // namespace
}  // namespace fbtest
