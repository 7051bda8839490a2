// Database::cancel from a second thread during an execute and during a fetch,
// with nothing running, without an attachment, and late for a short call (it
// ends that call or the next, never a later one); Query::setTimeout that ends
// a long call, that lets calls in time finish, many calls in a row near the
// limit, none of them cancelled early or by a cancel left behind, and a bound
// too long for the clock; an executeBatch that outlasts its bound, undone
// whole. Also run under ThreadSanitizer (build-tsan/).
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "status_codes.h"

#include <fbquery/database.h>
#include <fbquery/parameter.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

/// Work done inside isc_dsql_execute: seconds of a PSQL loop.
const std::string longExecute
    = "EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I < 100000000) DO I = I + 1; END";
/// Work done inside the first isc_dsql_fetch: a count over millions of combinations.
const std::string longFetch = "SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C";

/// Rounds of a late cancel: the engine keeps one only now and then.
constexpr int rounds = 500;

/// A loop of about `iterations` PSQL steps, done inside isc_dsql_execute.
std::string loopOf(int iterations)
{
    return "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(iterations)
           + ") DO I = I + 1; END";
}

/// Calls Database::cancel once, from a thread of its own, when the call under
/// test is well under way; remembers whether it reported a failure. Once, as a
/// second cancel could meet the call's end and so end the next call instead;
/// not at the call's start, where over TCP the server may queue it behind the
/// request (docs/events-cancel-backup.md).
class Canceller {
public:
    explicit Canceller(Database& database)
        : thread_([this, &database] {
              std::this_thread::sleep_for(50ms);
              failed_ = database.cancel();
          })
    {}
    ~Canceller() { stop(); }
    Canceller(const Canceller&) = delete;
    Canceller& operator=(const Canceller&) = delete;

    void stop()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool anyFailed() const { return failed_; }

private:
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

class Cancel : public SessionTest {
protected:
    Database& attached() { return session.database(); }

    /// The attachment, its transaction and the Query carry on after a cancel.
    void expectUsable(Query& query)
    {
        ASSERT_FALSE(query.execute("SELECT 42 FROM RDB$DATABASE")) << statusText(status());
        ASSERT_TRUE(query.fetch()) << statusText(status());
        EXPECT_EQ(query.getLong(0), 42);
        EXPECT_FALSE(query.fetch());
        EXPECT_EQ(status()[1], 0);
        EXPECT_FALSE(query.execute("UPDATE RDB$DATABASE SET RDB$DESCRIPTION = NULL WHERE 1 = 0"))
            << statusText(status());
        EXPECT_FALSE(query.commit()) << statusText(status());
    }
};

TEST_F(Cancel, ARunningExecuteFailsWithCancelledAndTheAttachmentCarriesOn)
{
    Query& query = session.bind();
    Canceller canceller(attached());
    EXPECT_TRUE(query.execute(longExecute));
    canceller.stop();
    EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    EXPECT_FALSE(canceller.anyFailed());
    expectUsable(query);
}

TEST_F(Cancel, ARunningFetchFailsWithCancelledAndTheAttachmentCarriesOn)
{
    Query& query = session.bind();
    ASSERT_FALSE(query.begin());
    ASSERT_FALSE(query.execute(longFetch)) << statusText(status());
    Canceller canceller(attached());
    EXPECT_FALSE(query.fetch());
    canceller.stop();
    EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    EXPECT_FALSE(canceller.anyFailed());
    // The explicit transaction survives the cancel and commits.
    EXPECT_FALSE(query.commit()) << statusText(status());
    expectUsable(query);
}

TEST_F(Cancel, WithNothingRunningNothingIsSentOnToTheNextStatement)
{
    Query& query = session.bind();
    const ISC_STATUS before[] = {isc_arg_gds, isc_lock_conflict, isc_arg_end};
    std::memcpy(status(), before, sizeof before);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(attached().cancel());
    }
    EXPECT_EQ(errorCodes(status()), errorCodes(before)) << "cancel wrote into the status vector";
    ASSERT_FALSE(query.execute(loopOf(200000))) << statusText(status());
    expectUsable(query);
}

TEST_F(Cancel, WithoutAnAttachmentTheFailedCallIsReportedAndTheVectorIsLeft)
{
    Database detached{};
    const ISC_STATUS before[] = {isc_arg_gds, isc_lock_conflict, isc_arg_end};
    std::memcpy(detached.statusVector, before, sizeof before);
    EXPECT_TRUE(detached.cancel());
    EXPECT_EQ(errorCodes(detached.statusVector), errorCodes(before));
}

TEST_F(Cancel, CancelFromAnotherThreadWhileTheDatabaseConnectsAndDisconnects)
{
    // Under ThreadSanitizer (build-tsan/) this is the race check: cancel()
    // reads the handle while connect() and disconnect() change it.
    Database db{};
    std::atomic<bool> done{false};
    std::atomic<int> cancels{0};
    std::thread canceller([&] {
        while (!done.load()) {
            static_cast<void>(db.cancel());
            cancels.fetch_add(1);
        }
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
            << statusText(db.statusVector);
        db.disconnect();
        ASSERT_EQ(db.statusVector[1], 0) << statusText(db.statusVector);
    }
    // At least one cancel ran, whatever the interleaving.
    while (cancels.load() == 0) {
        std::this_thread::yield();
    }
    done.store(true);
    canceller.join();
    EXPECT_EQ(db.dbHandle, 0u);
    EXPECT_TRUE(db.cancel()) << "a detached Database reported a cancel as sent";
}

TEST_F(Cancel, ALateCancelEndsTheRunningCallOrTheNextOneNeverALaterOne)
{
    if (isServer()) {
        // Rounds of raises near a statement's start hang a Firebird 3 server
        // now and then (docs/events-cancel-backup.md): the client waits for ever.
        GTEST_SKIP() << "cancels near a statement's start may hang the server";
    }
    Query& query = session.bind();
    ASSERT_FALSE(query.execute("CREATE TABLE COUNTS (N INTEGER)")) << statusText(status());
    ASSERT_FALSE(query.execute("INSERT INTO COUNTS VALUES (0)")) << statusText(status());
    std::mutex mutex;
    std::condition_variable changed;
    int round = -1;      // the round whose first call the canceller may cancel
    int cancelled = -1;  // the last round it cancelled in
    std::thread canceller([&] {
        for (int mine = 0;; ++mine) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return round >= mine; });
                if (round == rounds) {
                    return;
                }
            }
            // Somewhere in the first call, or just after it.
            const auto until
                = std::chrono::steady_clock::now() + std::chrono::microseconds((mine * 7) % 200);
            while (std::chrono::steady_clock::now() < until) {
            }
            EXPECT_FALSE(session.database().cancel());
            {
                const std::lock_guard<std::mutex> lock(mutex);
                cancelled = mine;
            }
            changed.notify_all();
        }
    });
    const std::string calls[]
        = {"UPDATE RDB$DATABASE SET RDB$DESCRIPTION = NULL WHERE 1 = 0",
           "SELECT 1 FROM RDB$DATABASE", loopOf(20000), loopOf(20000), loopOf(20000)};
    int endedFirstOrNext = 0;
    for (int mine = 0; mine < rounds; ++mine) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            round = mine;
        }
        changed.notify_all();
        for (std::size_t call = 0; call < std::size(calls); ++call) {
            const bool failed = query.execute(calls[call]);
            if (call == 0) {
                // The cancel is sent before the next call starts: it is late.
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return cancelled == mine; });
            }
            if (failed) {
                ASSERT_EQ(status()[1], isc_cancelled) << statusText(status());
                if (call < 2) {
                    ++endedFirstOrNext;
                } else {
                    ADD_FAILURE() << "round " << mine << ": call " << call + 1
                                  << " was ended by the cancel of call 1";
                }
            }
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        round = rounds;
    }
    changed.notify_all();
    canceller.join();
    expectUsable(query);
    RecordProperty("endedFirstOrNext", endedFirstOrNext);
}

/// Which call a timeout ends.
struct TimedOut {
    const char* name;
    bool inFetch;
};

void PrintTo(const TimedOut& row, std::ostream* out) { *out << row.name; }

class Timeouts : public Cancel, public ::testing::WithParamInterface<TimedOut> {};

TEST_P(Timeouts, EndTheCallThatRunsTooLong)
{
    Query& query = session.bind();
    query.setTimeout(100ms);
    bool failed = false;
    if (GetParam().inFetch) {
        ASSERT_FALSE(query.execute(longFetch)) << statusText(status());
        failed = !query.fetch();
    } else {
        failed = query.execute(longExecute);
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    // The bound stays: calls in time go through, the next long one ends too.
    expectUsable(query);
    EXPECT_TRUE(query.execute(longExecute));
    EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    expectUsable(query);
}

const TimedOut timedOut[] = {{"Execute", false}, {"Fetch", true}};

INSTANTIATE_TEST_SUITE_P(Calls, Timeouts, ::testing::ValuesIn(timedOut), RowName{});

TEST_F(Cancel, ATimeoutOfZeroRemovesTheBound)
{
    Query& query = session.bind();
    query.setTimeout(5ms);
    query.setTimeout(0ms);
    ASSERT_FALSE(query.execute(loopOf(3000000))) << statusText(status());
    expectUsable(query);
}

TEST_F(Cancel, AHugeTimeoutNeverExpires)
{
    Query& query = session.bind();
    // Past what the clock holds once added to now: they must not wrap into the past.
    const std::chrono::milliseconds huge[]
        = {std::chrono::milliseconds::max(), std::chrono::hours(24 * 365 * 300)};
    for (const auto limit : huge) {
        query.setTimeout(limit);
        ASSERT_FALSE(query.execute(loopOf(3000000))) << statusText(status());
        ASSERT_FALSE(query.execute(longFetch)) << statusText(status());
        EXPECT_TRUE(query.fetch()) << statusText(status());
    }
    query.setTimeout(0ms);
    expectUsable(query);
}

TEST_F(Cancel, CallsInTimeAreNeverCancelledEvenWhenTheTimerExpiresAsTheyEnd)
{
    Query& query = session.bind();
    const auto limit = 4ms;
    query.setTimeout(limit);
    int cancelled = 0;
    int finished = 0;
    for (int round = 0; round < 150; ++round) {
        // From well inside the limit to past it, so that the timer often
        // expires as a call ends.
        const std::string sql = round % 2 == 0 ? loopOf((round * 7919) % 100000)
                                               : "SELECT COUNT(*) FROM RDB$RELATIONS";
        const auto started = std::chrono::steady_clock::now();
        bool failed = query.execute(sql);
        if (!failed && query.columnCount() > 0) {
            failed = !query.fetch() && status()[1] != 0;
        }
        const auto took = std::chrono::steady_clock::now() - started;
        if (failed) {
            ASSERT_EQ(status()[1], isc_cancelled)
                << "round " << round << ": " << statusText(status());
            // Early means: a cancel meant for another call, or left behind by one.
            EXPECT_GE(took, limit) << "round " << round << " was cancelled early";
            ++cancelled;
        } else {
            ++finished;
        }
    }
    EXPECT_GT(finished, 0);
    query.setTimeout(0ms);
    expectUsable(query);
    RecordProperty("cancelled", cancelled);
}

/// Threads of this process, as the kernel lists them.
std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST_F(Cancel, EveryBoundedQueryOfTheProcessSharesOneTimerThread)
{
    Query& first = session.bind();
    Query& second = session.bind();
    Query& third = session.bind();
    const std::size_t before = threadCount();
    first.setTimeout(1s);
    second.setTimeout(2s);
    third.setTimeout(3s);
    EXPECT_EQ(threadCount(), before + 1);
    second.setTimeout(0ms);
    std::unique_ptr<Query> gone = session.release(first);
    gone.reset();
    // Still bounded: the thread serves it.
    EXPECT_EQ(threadCount(), before + 1);
    third.setTimeout(100ms);
    EXPECT_TRUE(third.execute(longExecute));
    EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    third.setTimeout(0ms);
    EXPECT_EQ(threadCount(), before);
    expectUsable(third);
}

/// ROWS_OF(slow): rows 1 to 5, each counted in the session's PRODUCED as the
/// procedure produces it; row `slow` takes a PSQL loop of seconds first.
class FetchBatches : public Cancel, public ::testing::WithParamInterface<bool> {
protected:
    void createTables() override
    {
        ASSERT_TRUE(exec(
            "CREATE PROCEDURE ROWS_OF (SLOW INTEGER) RETURNS (N INTEGER) AS"
            " DECLARE I BIGINT; DECLARE R INTEGER; BEGIN N = 1; WHILE (N <= 5) DO BEGIN"
            " IF (N = SLOW) THEN BEGIN I = 0; WHILE (I < 100000000) DO I = I + 1; END"
            " R = RDB$SET_CONTEXT('USER_SESSION', 'PRODUCED', N); SUSPEND; N = N + 1; END END"));
    }

    /// The select, one row at a time over TCP when `forUpdate`.
    static std::string rowsOf(int slow, bool forUpdate)
    {
        return "SELECT N FROM ROWS_OF(" + std::to_string(slow) + ")"
               + (forUpdate ? " FOR UPDATE" : "");
    }

    /// Rows the procedure has produced so far in this session.
    long long produced(Query& reader)
    {
        EXPECT_FALSE(reader.execute("SELECT CAST(RDB$GET_CONTEXT('USER_SESSION', 'PRODUCED')"
                                    " AS INTEGER) FROM RDB$DATABASE"))
            << statusText(status());
        EXPECT_TRUE(reader.fetch()) << statusText(status());
        return reader.getLong(0);
    }
};

TEST_P(FetchBatches, OverTcpOneFetchWaitsForABatchOfRowsUnlessForUpdate)
{
    const bool forUpdate = GetParam();
    Query& query = session.bind();
    Query& reader = session.bind();
    ASSERT_FALSE(query.execute(rowsOf(0, forUpdate))) << statusText(status());
    ASSERT_TRUE(query.fetch()) << statusText(status());
    EXPECT_EQ(query.getLong(0), 1);
    // What the first fetch waited for: one row, or over TCP all five at once.
    EXPECT_EQ(produced(reader), isServer() && !forUpdate ? 5 : 1);
}

TEST_P(FetchBatches, ABoundEndsTheFetchThatWaitsForTheSlowRowAndTheRowsBeforeItArrive)
{
    Query& query = session.bind();
    query.setTimeout(200ms);
    ASSERT_FALSE(query.execute(rowsOf(3, GetParam()))) << statusText(status());
    // Over TCP the first fetch waits for the batch, row 3 included, and is
    // cancelled; the rows made before the cancel still come, then the failure.
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(query.fetch()) << statusText(status());
        EXPECT_EQ(query.getLong(0), n);
    }
    EXPECT_FALSE(query.fetch());
    EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    query.setTimeout(0ms);
    expectUsable(query);
}

INSTANTIATE_TEST_SUITE_P(Selects, FetchBatches, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return row.param ? std::string("ForUpdate") : std::string("Plain");
                         });

/// How many rows a batch under a bound runs: several blocks, each under a
/// savepoint of the call, or one block alone.
struct SlowBatch {
    const char* name;
    int rows;
};

void PrintTo(const SlowBatch& row, std::ostream* out) { *out << row.name; }

/// SLOW_ROWS, whose trigger spends a PSQL loop of some 100 ms on each row.
class BatchTimeouts : public Cancel, public ::testing::WithParamInterface<SlowBatch> {
protected:
    void createTables() override
    {
        ASSERT_TRUE(exec({"CREATE TABLE SLOW_ROWS (N INTEGER)",
                          "CREATE TRIGGER SLOW_ROWS_BI FOR SLOW_ROWS BEFORE INSERT AS"
                          " DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000000) DO I = I + 1; END"}));
    }
};

TEST_P(BatchTimeouts, EndTheBatchThatRunsTooLongAndKeepNoneOfItsRows)
{
    Query& query = session.bind();
    std::vector<std::vector<Parameter>> rows;
    for (int i = 0; i < GetParam().rows; ++i) {
        rows.push_back({i});
    }
    query.setTimeout(100ms);
    EXPECT_TRUE(query.executeBatch("INSERT INTO SLOW_ROWS (N) VALUES (?)", rows));
    EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    // The bound stays; the Query and its transaction carry on, without the rows.
    expectUsable(query);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM SLOW_ROWS"), 0);
    // One row alone takes about as long as the bound.
    query.setTimeout(0ms);
    ASSERT_FALSE(query.executeBatch("INSERT INTO SLOW_ROWS (N) VALUES (?)", {{1}}))
        << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM SLOW_ROWS"), 1);
}

const SlowBatch slowBatches[] = {{"SeveralBlocks", 600}, {"OneBlock", 8}};

INSTANTIATE_TEST_SUITE_P(Rows, BatchTimeouts, ::testing::ValuesIn(slowBatches), RowName{});

}  // namespace
}  // namespace fbtest
