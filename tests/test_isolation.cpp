// Each isolation level and the lock timeout between two real connections:
// what a reader sees of another connection's commits, who keeps writers out,
// and how a conflicting update ends when it may not wait for ever.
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

using namespace fbquery;

namespace fbtest {
namespace {

using Isolation = TransactionOptions::Isolation;

TransactionOptions isolated(Isolation isolation, int lockTimeoutSeconds = -1)
{
    TransactionOptions options;
    options.isolation = isolation;
    options.lockTimeoutSeconds = lockTimeoutSeconds;
    return options;
}

/// SmallTableTest's session, and a second connection to the same database.
class TwoConnections : public SmallTableTest {
protected:
    void SetUp() override
    {
        SmallTableTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(other.connect(path(), user(), password()));
    }

    void TearDown() override
    {
        other.finish();
        SmallTableTest::TearDown();
    }

    /// COUNT(*) of T as `q` sees it in its transaction; -1 when that failed.
    long long countSeen(Query& q)
    {
        if (q.execute("SELECT COUNT(*) FROM T") || !q.fetch()) {
            ADD_FAILURE() << "cannot count: " << statusText(q.statusVector);
            return -1;
        }
        return q.getInt64(0);
    }

    Attachment other;
};

/// Whether a reader sees a row another connection commits while the reader's
/// transaction is open.
struct SeenCase {
    const char* name;
    Isolation isolation;
    bool seesTheRow;
};

void PrintTo(const SeenCase& c, std::ostream* out) { *out << c.name; }

const SeenCase seenCases[] = {
    {"Snapshot", Isolation::Snapshot, false},
    {"ReadCommitted", Isolation::ReadCommitted, true},
};

class SeenRows : public TwoConnections, public ::testing::WithParamInterface<SeenCase> {};

TEST_P(SeenRows, AnotherConnectionsCommitIsSeenOnlyUnderReadCommitted)
{
    const SeenCase& c = GetParam();
    Query& reader = session.bind();
    reader.setTransactionOptions(isolated(c.isolation));
    EXPECT_EQ(countSeen(reader), 3);
    const isc_tr_handle open = reader.trHandle;
    Query& writer = other.bind();
    ASSERT_FALSE(writer.execute("INSERT INTO T VALUES (?, 'new', 0)", {4}))
        << statusText(other.status());
    EXPECT_EQ(countSeen(reader), c.seesTheRow ? 4 : 3);
    EXPECT_EQ(reader.trHandle, open) << "the same transaction read twice";
    ASSERT_FALSE(reader.commit());
    EXPECT_EQ(countSeen(reader), 4) << "a new transaction sees the row";
}

INSTANTIATE_TEST_SUITE_P(Isolations, SeenRows, ::testing::ValuesIn(seenCases), fbtest::RowName{});

TEST_F(TwoConnections, ReadCommittedReadersDoNotWaitForAnUncommittedWriter)
{
    Query& writer = other.bind();
    ASSERT_FALSE(writer.begin());
    ASSERT_FALSE(writer.execute("UPDATE T SET NAME = 'pending' WHERE ID = 1"))
        << statusText(other.status());
    Query& reader = session.bind();
    // No wait at all: a read that had to wait would fail.
    reader.setTransactionOptions(isolated(Isolation::ReadCommitted, 0));
    ASSERT_FALSE(reader.execute("SELECT NAME FROM T WHERE ID = 1")) << statusText(status());
    ASSERT_TRUE(reader.fetch()) << statusText(status());
    EXPECT_EQ(reader.getVarchar(0), "one") << "the last committed version";
    ASSERT_FALSE(writer.commit());
    ASSERT_FALSE(reader.commit());
    ASSERT_FALSE(reader.execute("SELECT NAME FROM T WHERE ID = 1")) << statusText(status());
    ASSERT_TRUE(reader.fetch());
    EXPECT_EQ(reader.getVarchar(0), "pending");
}

TEST_F(TwoConnections, ConsistencyKeepsWritersOffTheTablesItRead)
{
    Query& reader = session.bind();
    reader.setTransactionOptions(isolated(Isolation::Consistency));
    EXPECT_EQ(countSeen(reader), 3);
    Query& writer = other.bind();
    writer.setTransactionOptions(isolated(Isolation::Snapshot, 0));
    EXPECT_TRUE(writer.execute("INSERT INTO T VALUES (4, 'four', 400)"));
    EXPECT_EQ(other.status()[1], isc_lock_conflict) << statusText(other.status());
    ASSERT_FALSE(writer.rollback());
    ASSERT_FALSE(reader.commit());
    ASSERT_FALSE(writer.execute("INSERT INTO T VALUES (4, 'four', 400)"))
        << "the reader's end releases the table: " << statusText(other.status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 4);
}

// A conflicting update that may wait a second, or not at all, fails with the
// server's update conflict. Only the codes are asserted, never the time.
struct ConflictCase {
    const char* name;
    Isolation isolation;
    int lockTimeoutSeconds;
};

void PrintTo(const ConflictCase& c, std::ostream* out) { *out << c.name; }

const ConflictCase conflictCases[] = {
    {"SnapshotWaitingASecond", Isolation::Snapshot, 1},
    {"SnapshotNotWaiting", Isolation::Snapshot, 0},
    {"ReadCommittedWaitingASecond", Isolation::ReadCommitted, 1},
    {"ReadCommittedNotWaiting", Isolation::ReadCommitted, 0},
};

class ConflictRows : public TwoConnections, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(ConflictRows, EndWithDeadlockAndUpdateConflict)
{
    const ConflictCase& c = GetParam();
    Query& holder = session.bind();
    ASSERT_FALSE(holder.begin());
    ASSERT_FALSE(holder.execute("UPDATE T SET AMOUNT = 101 WHERE ID = 1")) << statusText(status());
    Query& writer = other.bind();
    writer.setTransactionOptions(isolated(c.isolation, c.lockTimeoutSeconds));
    EXPECT_TRUE(writer.execute("UPDATE T SET AMOUNT = ? WHERE ID = ?", {102, 1}));
    EXPECT_EQ(other.status()[1], isc_deadlock) << statusText(other.status());
    EXPECT_TRUE(reports(other.status(), isc_update_conflict)) << statusText(other.status());
    ASSERT_FALSE(writer.rollback());
    ASSERT_FALSE(holder.commit());
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 1"), 101);
}

INSTANTIATE_TEST_SUITE_P(LockTimeouts, ConflictRows, ::testing::ValuesIn(conflictCases),
                         fbtest::RowName{});

}  // namespace
}  // namespace fbtest
