// Threads at once, each with a Database and Queries of its own, writing and
// reading the same tables: every thread reads back exactly its own work and
// sees the others' grow, and afterwards the tables hold everyone's. Also built
// and run under ThreadSanitizer (build-tsan/, tests/tsan.supp).
#include "attachment.h"
#include "client_faults.h"
#include "committed_scalar.h"
#include "database_fixtures.h"
#include "scratch_database.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// Four Workers, one thread apiece, meet at a StartLine and then run their rounds. A round commits
// one EVENTS row and reads it back through one Query, then raises and reads the thread's TOTALS
// row through another. Event supplies both the SQL and the expected texts, so what is written and
// what is compared come from the same two numbers. The StartLine is the one object declared here
// that the threads change in common. A failed check ends its own thread's rounds; after the joins
// the main thread checks the sums of all the work.
constexpr int threadCount = 4;
// Event relies on the size of both constants: amount() gives distinct values for up to 1000
// rounds, and insertSql() puts a literal 0 before the thread number in the day and the seconds, so
// threadCount must stay at 9 or below.
constexpr int rounds = 100;

// Holds every thread until all have arrived, so that their rounds overlap.
class StartLine {
public:
    // The count must equal the number of threads that will call arriveAndWait(); with fewer
    // arrivals the waiting threads would block forever.
    explicit StartLine(int threads) : waiting_(threads) {}

    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The last arrival finds the count at 0, wakes the others and goes on without waiting
        // itself.
        if (--waiting_ == 0) {
            allThere_.notify_all();
            return;
        }
        // The predicate is tested again after a wakeup, so a spurious one does not let a thread
        // through early. Since waiting_ changes under the same mutex, the last arrival cannot slip
        // in between the test and the sleep.
        allThere_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable allThere_;
    // Arrivals still missing, guarded by mutex_. It is not reset, so a StartLine serves one start.
    int waiting_;
};

// What thread `thread` writes in round `round`, and how the getters give it back.
struct Event {
    int thread;
    int round;

    // Thread 3 in round 7 gives 3007, so a row read by the wrong thread or from the wrong round
    // shows up in the amount.
    int amount() const { return thread * 1000 + round; }
    std::string note() const
    {
        return "thread " + std::to_string(thread) + " round " + std::to_string(round);
    }
    std::string body() const { return "body of " + note(); }
    int hour() const { return round % 24; }
    int minute() const { return round % 60; }

    // Thread 2 in round 30 writes amount 2030 and the timestamp '2024-01-02 6:30:02', the hour
    // being 30 % 24. The texts hold no quotes, so they can be spliced into the literals.
    std::string insertSql() const
    {
        return "INSERT INTO EVENTS (THREAD_ID, SEQ, AMOUNT, NOTE, HAPPENED, BODY) VALUES ("
               + std::to_string(thread) + ", " + std::to_string(round) + ", "
               + std::to_string(amount()) + ", '" + note() + "', '2024-01-0"
               + std::to_string(thread) + " " + std::to_string(hour()) + ":"
               + std::to_string(minute()) + ":0" + std::to_string(thread) + "', '" + body() + "')";
    }
    // Names the full primary key, so at most one row can match.
    std::string selectSql() const
    {
        return "SELECT SEQ, AMOUNT, NOTE, HAPPENED, BODY FROM EVENTS WHERE THREAD_ID = "
               + std::to_string(thread) + " AND SEQ = " + std::to_string(round);
    }
    // Day-first, unpadded; in the order of selectSql's columns.
    std::vector<std::string> texts() const
    {
        // For thread 2 in round 30 the timestamp is expected as "2/1/2024 6:30:2": the zeros
        // insertSql() wrote are gone.
        return {std::to_string(round), std::to_string(amount()), note(),
                std::to_string(thread) + "/1/2024 " + std::to_string(hour()) + ":"
                    + std::to_string(minute()) + ":" + std::to_string(thread),
                body()};
    }
};

// Adds up what the thread has put into TOTALS by the end of `round`: for thread 2 after round 3,
// 2001 + 2002 + 2003 = 6006.
long long amountsUpTo(int thread, int round)
{
    long long sum = 0;
    for (int r = 1; r <= round; ++r) {
        sum += Event{thread, r}.amount();
    }
    return sum;
}

class Threads : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone, so it has to be
        // checked before the tables are created.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(exec({"CREATE TABLE EVENTS (THREAD_ID INTEGER NOT NULL, SEQ INTEGER NOT NULL, "
                          "AMOUNT INTEGER NOT NULL, NOTE VARCHAR(40) NOT NULL, "
                          "HAPPENED TIMESTAMP NOT NULL, BODY BLOB SUB_TYPE TEXT NOT NULL, "
                          "PRIMARY KEY (THREAD_ID, SEQ))",
                          "CREATE TABLE TOTALS (THREAD_ID INTEGER NOT NULL PRIMARY KEY, "
                          "ROUNDS INTEGER NOT NULL, AMOUNT BIGINT NOT NULL)"}));
        // The rows exist before any thread starts, so the workers just update. Each has a row of
        // its own, which keeps their updates from conflicting.
        for (int thread = 1; thread <= threadCount; ++thread) {
            ASSERT_TRUE(exec("INSERT INTO TOTALS VALUES (" + std::to_string(thread) + ", 0, 0)"));
        }
    }
};

// One thread's session, on an attachment of its own: query `events` inserts a
// row and reads it back, query `totals` adds it to the thread's TOTALS row and
// reads that row and the count of everyone's events. Each write commits the
// transaction its query's last select left open, so every select sees what was
// committed before it.
class Worker {
public:
    // Path, user and password are copied into the worker; the StartLine is held by reference and
    // must outlive run().
    Worker(const ScratchDatabase& database, int thread, StartLine& start)
        : path_(database.path()), user_(database.user()), password_(database.password()),
          thread_(thread), start_(start)
    {}

    // The session is made, used and ended on the worker's own thread.
    void run()
    {
        Attachment session;
        // fail() reads the status through this pointer, and it is called within run(), while the
        // session still exists.
        status_ = session.status();
        const bool connected = session.connect(path_, user_, password_);
        Query* events = connected ? &session.bind() : nullptr;
        Query* totals = connected ? &session.bind() : nullptr;
        // Reached after a failed connect too; returning earlier would leave the other threads
        // waiting for an arrival that does not come.
        start_.arriveAndWait();
        if (!connected) {
            return;
        }
        for (int round = 1; round <= rounds; ++round) {
            const Event event{thread_, round};
            // The totals are left alone when the event could not be read back, so the first
            // failure is the one reported.
            if (!writeAndReadBack(*events, event) || !addAndReadTotals(*totals, event)) {
                return;
            }
        }
    }

private:
    // Returns false so that a caller can report and give up in one statement. ADD_FAILURE is used
    // because the ASSERT macros need a function returning void.
    bool fail(const Event& event, const std::string& what)
    {
        ADD_FAILURE() << "thread " << thread_ << ", round " << event.round << ": " << what
                      << " (status: " << statusText(status_) << ")";
        return false;
    }

    bool writeAndReadBack(Query& query, const Event& event)
    {
        // execute() and close() return true on failure, whereas fetch() returns true when there is
        // a row.
        if (query.execute(event.insertSql())) {
            return fail(event, "insert failed");
        }
        if (query.execute(event.selectSql())) {
            return fail(event, "select of the new row failed");
        }
        if (!query.fetch()) {
            return fail(event, "the new row is not there");
        }
        const std::vector<std::string> expected = event.texts();
        for (int column = 0; column < static_cast<int>(expected.size()); ++column) {
            const std::string text = query.asString(column);
            if (text != expected[static_cast<std::size_t>(column)]) {
                return fail(event, "column " + std::to_string(column) + " reads '" + text
                                       + "', not '" + expected[static_cast<std::size_t>(column)]
                                       + "'");
            }
        }
        // Reading past the row shows that the select found exactly one.
        if (query.fetch()) {
            return fail(event, "a second row");
        }
        if (query.close()) {
            return fail(event, "close failed");
        }
        return true;
    }

    bool addAndReadTotals(Query& query, const Event& event)
    {
        // The increment is done by the server on the stored values, so a lost or repeated update
        // stays visible in the totals of later rounds.
        if (query.execute("UPDATE TOTALS SET ROUNDS = ROUNDS + 1, AMOUNT = AMOUNT + "
                          + std::to_string(event.amount())
                          + " WHERE THREAD_ID = " + std::to_string(thread_))) {
            return fail(event, "update failed");
        }
        // The subselect counts the events of all threads in the same statement that reads this
        // thread's totals.
        if (query.execute("SELECT T.ROUNDS, T.AMOUNT, (SELECT COUNT(*) FROM EVENTS) FROM TOTALS T "
                          "WHERE T.THREAD_ID = "
                          + std::to_string(thread_))) {
            return fail(event, "select of the totals failed");
        }
        if (!query.fetch()) {
            return fail(event, "no totals row");
        }
        const int seenRounds = query.getLong(0);
        const long long amount = query.getInt64(1);
        const long long everyone = query.getInt64(2);
        if (seenRounds != event.round || amount != amountsUpTo(thread_, event.round)) {
            return fail(event, "totals read " + std::to_string(seenRounds) + " rounds, amount "
                                   + std::to_string(amount));
        }
        // Others' rows only accrue, and this thread's own are all there.
        if (everyone < seenEvents_ || everyone < event.round
            || everyone > static_cast<long long>(threadCount) * rounds) {
            return fail(event, "everyone's events counted " + std::to_string(everyone) + " after "
                                   + std::to_string(seenEvents_));
        }
        // The floor for the next round: a later select may not count fewer events than this one
        // did.
        seenEvents_ = everyone;
        if (query.close()) {
            return fail(event, "close failed");
        }
        return true;
    }

    const std::string path_;
    const std::string user_;
    const std::string password_;
    const int thread_;
    StartLine& start_;
    ISC_STATUS* status_ = nullptr;
    long long seenEvents_ = 0;
};

TEST_F(Threads, FourSessionsWriteAndReadTheSameTablesAtOnce)
{
    StartLine start(threadCount);
    std::vector<std::unique_ptr<Worker>> workers;
    for (int thread = 1; thread <= threadCount; ++thread) {
        workers.push_back(std::make_unique<Worker>(database(), thread, start));
    }
    std::vector<std::thread> threads;
    for (auto& worker : workers) {
        // The lambda holds a reference to the vector's element, so `workers` must not grow once
        // the first thread runs. It is filled completely beforehand.
        threads.emplace_back([&worker] { worker->run(); });
    }
    for (std::thread& thread : threads) {
        // The joins come before the workers and the StartLine go out of scope, and destroying a
        // std::thread that is still joinable would terminate the program.
        thread.join();
    }

    EXPECT_EQ(committedScalar(database(), "SELECT COUNT(*) FROM EVENTS"), threadCount * rounds);
    for (int thread = 1; thread <= threadCount; ++thread) {
        const std::string where = " WHERE THREAD_ID = " + std::to_string(thread);
        EXPECT_EQ(committedScalar(database(), "SELECT COUNT(*) FROM EVENTS" + where), rounds)
            << "thread " << thread;
        // For thread 2 the sum is 2 * 1000 * 100 + 5050 = 205050. The same figure is expected in
        // TOTALS, which was reached by 100 separate updates.
        EXPECT_EQ(committedScalar(database(), "SELECT SUM(AMOUNT) FROM EVENTS" + where),
                  amountsUpTo(thread, rounds))
            << "thread " << thread;
        EXPECT_EQ(committedScalar(database(), "SELECT ROUNDS FROM TOTALS" + where), rounds)
            << "thread " << thread;
        EXPECT_EQ(committedScalar(database(), "SELECT AMOUNT FROM TOTALS" + where),
                  amountsUpTo(thread, rounds))
            << "thread " << thread;
    }
}

}  // namespace
}  // namespace fbtest
