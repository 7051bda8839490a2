// Pool and Lease: many threads, transactions left open, the wait bound, kept
// statements, idle closing, broken attachments, and failures of acquire.
#include "pool_fixture.h"
#include "row_names.h"

#include <atomic>
#include <chrono>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

// The attachment a lease holds, as the server numbers it.
long long connectionId(Lease& lease)
{
    Query& q = lease.query("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    // execute returns true on failure, so -1 stands for a failed select as well as for one without
    // a row.
    if (q.execute("SELECT CURRENT_CONNECTION FROM RDB$DATABASE") || !q.fetch()) {
        return -1;
    }
    return q.getInt64(0);
}

TEST_F(PoolTest, ThirtyTwoThreadsReadEveryKeyRight)
{
    constexpr int threads = 32;
    constexpr int leases = 1000;
    Pool pool(options(8));
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < leases; ++i) {
                // Each thread starts 1000 keys after the one before it and wraps at poolRows, so
                // threads ask for different keys at the same time and a row delivered to the wrong
                // lease would show.
                const int id = (t * leases + i) % poolRows;
                // The lease ends with each round of the loop, which gives its attachment to a
                // waiting thread. The long bound keeps a slow machine from turning contention into
                // timeouts.
                Lease lease = pool.acquire(60s);
                if (readKey(lease, id) != "v" + std::to_string(id)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        // The counters below hold only once every worker has ended: by then all leases are back,
        // so none is leased and each open attachment is idle.
        worker.join();
    }
    EXPECT_EQ(wrong, 0);
    const PoolCounters counts = pool.counters();
    EXPECT_EQ(counts.acquired, threads * leases);
    EXPECT_LE(counts.open, 8);
    EXPECT_EQ(counts.leased, 0);
    EXPECT_EQ(counts.idle, counts.open);
    EXPECT_GT(counts.waits, 0) << "32 threads on 8 attachments never waited";
    EXPECT_EQ(counts.timeouts, 0);
    EXPECT_EQ(counts.replaced, 0);
    EXPECT_EQ(counts.rolledBack, 0) << "a select's own transaction counted as the user's";
    // One prepare per attachment, every later lease reusing it.
    EXPECT_LE(counts.statementMisses, 8);
    // Each lease asks for one statement, so hits and misses together make the 32000 leases. All
    // use one text, which leaves one kept statement for each open attachment.
    EXPECT_EQ(counts.statementHits + counts.statementMisses, threads * leases);
    EXPECT_EQ(counts.statementsKept, counts.open);
}

TEST_F(PoolTest, KeptStatementIsPreparedOncePerAttachment)
{
    Pool pool(options(1));
    for (int i = 0; i < 5; ++i) {
        // With a single attachment the lease has to end in each round, or the next acquire would
        // find nothing to hand out.
        Lease lease = pool.acquire();
        EXPECT_EQ(readKey(lease, i), "v" + std::to_string(i));
    }
    // The first of the five leases attaches and prepares; the other four find the statement kept,
    // hence four hits.
    EXPECT_EQ(faults::calls(ClientCall::Prepare), 1);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
    EXPECT_EQ(pool.counters().statementHits, 4);
}

TEST_F(PoolTest, LeastRecentlyUsedStatementGoesBeyondTheBound)
{
    PoolOptions o = options(1);
    o.keptStatements = 2;
    Pool pool(o);
    const std::string texts[] = {"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE",
                                 "SELECT 3 FROM RDB$DATABASE"};
    {
        Lease lease = pool.acquire();
        for (const std::string& text : texts) {
            Query& q = lease.query(text);
            ASSERT_FALSE(q.execute(text)) << statusText(lease.database().statusVector);
        }
        // The bound of two applies when the lease ends, not while it runs: a Query reference
        // handed out by the lease must stay usable until then. So three are kept here and two
        // after the block.
        EXPECT_EQ(pool.counters().statementsKept, 3) << "a statement of the lease went early";
    }
    EXPECT_EQ(pool.counters().statementsKept, 2);
    Lease lease = pool.acquire();
    // Texts 1 and 2 were used last and survive, which gives two hits. Text 0 was the oldest, so
    // asking for it adds a fourth miss to the three of the first lease.
    lease.query(texts[2]);
    lease.query(texts[1]);
    EXPECT_EQ(pool.counters().statementHits, 2);
    lease.query(texts[0]);
    EXPECT_EQ(pool.counters().statementMisses, 4) << "the least recently used one was kept";
}

// The two ways a user can leave a transaction open on a lease; release has to find and end both.
struct LeftOpen {
    const char* name;
    bool transactionObject;  // a Transaction on the lease's Database, else begin()
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const LeftOpen& c, std::ostream* out) { *out << c.name; }

class PoolLeftOpen : public PoolTest, public ::testing::WithParamInterface<LeftOpen> {};

TEST_P(PoolLeftOpen, IsRolledBackAndSaidSo)
{
    Pool pool(options(1));
    Lease lease = pool.acquire();
    // Both objects outlive the release below, so the test can see that the Transaction learns of
    // the rollback. In the begin() case it was never started and is inactive anyway.
    Transaction transaction;
    Query bound;
    const std::string insert = "INSERT INTO K VALUES (?, 'left open')";
    if (GetParam().transactionObject) {
        ASSERT_FALSE(transaction.start(lease.database()));
        ASSERT_FALSE(bound.init(lease.database().statusVector, lease.database(), transaction));
        ASSERT_FALSE(bound.execute(insert, {1000})) << statusText(lease.database().statusVector);
    } else {
        Query& q = lease.query(insert);
        // Without begin() the insert would commit by itself, as the one with key 1001 does further
        // down, and nothing would be left open.
        ASSERT_FALSE(q.begin());
        ASSERT_FALSE(q.execute(insert, {1000})) << statusText(lease.database().statusVector);
    }
    EXPECT_EQ(lease.release(), LeaseEnd::RolledBack);
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(committedScalar(database(), "SELECT COUNT(*) FROM K WHERE ID = 1000"), 0);
    EXPECT_EQ(pool.counters().rolledBack, 1);
    // The attachment came back clean: the next lease's work commits as usual.
    Lease next = pool.acquire();
    Query& q = next.query(insert);
    ASSERT_FALSE(q.execute(insert, {1001})) << statusText(next.database().statusVector);
    EXPECT_EQ(next.release(), LeaseEnd::Returned);
    EXPECT_EQ(committedScalar(database(), "SELECT COUNT(*) FROM K WHERE ID = 1001"), 1);
}

const LeftOpen leftOpen[] = {{"BeginOnKeptQuery", false}, {"TransactionObject", true}};
INSTANTIATE_TEST_SUITE_P(Cases, PoolLeftOpen, ::testing::ValuesIn(leftOpen), RowName{});

struct SelectOptions {
    const char* name;
    TransactionOptions options;
    int startsPerLease;  // transactions started by each later lease's select
};

void PrintTo(const SelectOptions& c, std::ostream* out) { *out << c.name; }

class PoolSelect : public PoolTest, public ::testing::WithParamInterface<SelectOptions> {};

// A snapshot select's transaction ends with the lease; a read-only read
// committed one stays open for the next, which still sees every commit.
TEST_P(PoolSelect, NextLeaseSeesWorkCommittedInBetween)
{
    // With one attachment each round gets the same connection and the same kept select, so a
    // transaction left open by one lease is the one the next lease meets.
    Pool pool(options(1));
    for (int round = 0; round < 3; ++round) {
        const std::string value = "changed " + std::to_string(round);
        ASSERT_TRUE(exec("UPDATE K SET V = '" + value + "' WHERE ID = 7"));
        // Taken after the update, so that a transaction started for it is not counted as the
        // select's.
        const int startsBefore = faults::calls(ClientCall::StartTransaction);
        Lease lease = pool.acquire();
        lease.query(selectByKey).setTransactionOptions(GetParam().options);
        EXPECT_EQ(readKey(lease, 7), value);
        // The first round has to start a transaction whatever the options are. Only later rounds
        // show whether the one before was kept: 0 starts if it was, 1 if not.
        if (round > 0) {
            EXPECT_EQ(faults::calls(ClientCall::StartTransaction) - startsBefore,
                      GetParam().startsPerLease);
        }
        EXPECT_EQ(lease.release(), LeaseEnd::Returned);
    }
    EXPECT_EQ(pool.counters().rolledBack, 0);
}

// Both properties are needed to keep the transaction: the read-only snapshot and the read-write
// read committed row each lack one of them and start anew in every lease.
const SelectOptions selectOptions[] = {
    {"Snapshot", {}, 1},
    {"ReadOnlySnapshot", {TransactionOptions::Isolation::Snapshot, true, -1}, 1},
    {"ReadWriteReadCommitted", {TransactionOptions::Isolation::ReadCommitted, false, -1}, 1},
    {"ReadOnlyReadCommitted", {TransactionOptions::Isolation::ReadCommitted, true, -1}, 0},
};
INSTANTIATE_TEST_SUITE_P(Options, PoolSelect, ::testing::ValuesIn(selectOptions), RowName{});

TEST_F(PoolTest, WaitBoundWhenAllAreOut)
{
    Pool pool(options(2));
    Lease first = pool.acquire();
    Lease second = pool.acquire();
    try {
        pool.acquire(50ms);
        ADD_FAILURE() << "a third lease from two attachments";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), isc_random);
        EXPECT_NE(
            std::string(error.what()).find("no attachment of the pool came free within 50 ms"),
            std::string::npos)
            << error.what();
    }
    PoolCounters counts = pool.counters();
    // An acquire that times out counts as a wait and as a timeout, which is why the thread below
    // looks for a second wait.
    EXPECT_EQ(counts.waits, 1);
    EXPECT_EQ(counts.timeouts, 1);
    EXPECT_EQ(counts.leased, 2);

    // A lease that comes back ends the wait of another thread.
    std::thread giver([&] {
        // The count reaches 2 once the main thread waits in its third acquire. Releasing earlier
        // would let that acquire take an idle attachment without waiting, and the test would prove
        // nothing.
        while (pool.counters().waits < 2) {
            std::this_thread::yield();
        }
        first.release();
    });
    Lease third = pool.acquire(60s);
    giver.join();
    EXPECT_TRUE(third);
    EXPECT_EQ(pool.counters().timeouts, 1);
}

TEST_F(PoolTest, IdleAttachmentsBeyondTheMinimumAreClosed)
{
    PoolOptions o = options(4);
    o.minAttachments = 1;
    o.closeAfterIdle = 20ms;
    Pool pool(o);
    EXPECT_EQ(pool.counters().open, 1);
    {
        // Three leases held at once force three attachments open; one after another they could
        // share the first.
        Lease a = pool.acquire();
        Lease b = pool.acquire();
        Lease c = pool.acquire();
        EXPECT_EQ(pool.counters().open, 3);
    }
    // Closing happens without any further call of acquire. The loop polls for up to 6000 * 10 ms,
    // a minute, and ends as soon as one attachment is left: three opened, two closed.
    for (int i = 0; i < 6000 && pool.counters().open > 1; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const PoolCounters counts = pool.counters();
    EXPECT_EQ(counts.open, 1);
    EXPECT_EQ(counts.closedIdle, 2);
}

TEST_F(PoolTest, ConnectionErrorOfTheLastCallReplacesTheAttachment)
{
    Pool pool(options(1));
    long long before = 0;
    {
        Lease lease = pool.acquire();
        before = connectionId(lease);
        // Set after connectionId has run, whose own execute would otherwise take the failure.
        faults::failCall(ClientCall::Execute, isc_network_error);
        Query& q = lease.query(selectByKey);
        EXPECT_TRUE(q.execute(selectByKey, {1}));
        EXPECT_EQ(lease.database().statusVector[1], isc_network_error);
        // The release judges the attachment by the error of the last call and gives it up. It
        // counts as replaced at once, although a new one is attached only by the next acquire.
        EXPECT_EQ(lease.release(), LeaseEnd::Dropped);
    }
    EXPECT_EQ(pool.counters().replaced, 1);
    EXPECT_EQ(pool.counters().open, 0);
    Lease lease = pool.acquire();
    EXPECT_NE(connectionId(lease), before);
    EXPECT_EQ(readKey(lease, 3), "v3");
}

TEST_F(PoolTest, IdleAttachmentThatFailsItsCheckIsReplacedOnAcquire)
{
    PoolOptions o = options(1);
    // With 0 ms each idle attachment is checked as it is acquired, however briefly it was idle.
    o.checkAfterIdle = 0ms;
    Pool pool(o);
    long long before = 0;
    {
        Lease lease = pool.acquire();
        before = connectionId(lease);
    }
    faults::failCall(ClientCall::DatabaseInfo, isc_network_error);
    Lease lease = pool.acquire();
    EXPECT_EQ(pool.counters().replaced, 1);
    EXPECT_NE(connectionId(lease), before);
    // No failure pending means that the check did make its information call and met the error.
    EXPECT_EQ(faults::pendingFailures(), 0);
}

TEST_F(PoolTest, LeaseOutlivingItsPoolClosesItsAttachment)
{
    Lease lease;
    {
        Pool pool(options(2));
        Lease idle = pool.acquire();
        lease = pool.acquire();
        // The pool ends with one attachment idle and one leased. The leased one stays usable
        // afterwards, but has no pool to go back to, so its release drops it.
        idle.release();
    }
    EXPECT_EQ(readKey(lease, 5), "v5");
    EXPECT_EQ(lease.release(), LeaseEnd::Dropped);
    EXPECT_EQ(lease.release(), LeaseEnd::Empty);
    EXPECT_THROW(lease.database(), std::logic_error);
}

TEST_F(PoolTest, FailedAttachSaysWhy)
{
    PoolOptions o = options(2);
    o.path = databaseLocation("missing-" + uniqueDatabaseName());
    try {
        Pool pool(o);
        pool.acquire();
        ADD_FAILURE() << "a lease on a missing database";
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), isc_io_error) << error.what();
    }
    o.minAttachments = 1;
    // With a minimum of one the constructor attaches by itself, so the error comes from there and
    // not from acquire.
    EXPECT_THROW(Pool{o}, Error);
    o.minAttachments = 3;
    EXPECT_THROW(Pool{o}, std::invalid_argument);
    o.maxAttachments = 0;
    // The minimum goes back to 0, so that the maximum of 0 alone makes these options invalid.
    o.minAttachments = 0;
    EXPECT_THROW(Pool{o}, std::invalid_argument);
}

TEST_F(PoolTest, FailedAttachFreesItsSlot)
{
    PoolOptions o = options(1);
    o.checkAfterIdle = 0ms;
    Pool pool(o);
    faults::failCall(ClientCall::AttachDatabase, isc_network_error);
    EXPECT_THROW(pool.acquire(), Error);
    PoolCounters counts = pool.counters();
    EXPECT_EQ(counts.attachFailures, 1);
    EXPECT_EQ(counts.open, 0);
    // The pool's single slot must be free again. Had the failed attach kept it, this acquire would
    // time out after 50 ms.
    Lease lease = pool.acquire(50ms);
    EXPECT_EQ(readKey(lease, 9), "v9");
}

}  // namespace
}  // namespace fbtest
