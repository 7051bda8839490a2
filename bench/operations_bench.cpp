// Latency of what runs beside SQL, on the embedded engine and over TCP, in
// interleaved passes: an event's delivery after the poster's commit (the
// library's callback and wait forms beside a raw isc_que_events loop), the
// return of a running call after Database::cancel (beside a raw
// fb_cancel_operation), a 100 ms timeout on a query of about 5 s, and backup
// and restore of a database of about 10 MB. Prints the median of the pass
// medians with the range of the pass medians.
//
// Usage: fbquery-operations-bench [PASSES]   (default 7; scripts/bench.sh --smoke runs 1)
// Environment: FBQUERY_SERVER_HOST, FBQUERY_SERVER_PASSWORD_FILE, FIREBIRD_LOCK.
#include "database_admin.h"
#include "environment.h"

#include <fbquery/fbquery.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;
using Clock = std::chrono::steady_clock;

namespace {

/// Event deliveries per pass and mode; cancels per pass and mode.
constexpr int eventSamples = 40;
constexpr int cancelSamples = 5;

// Gives fractional milliseconds: 1,500,000 ns between the two points becomes 1.5, not a truncated
// 1.
double millisecondsSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Takes its own copy, because sorting reorders the values and callers still need theirs. An even
// count averages the two middle values: for {4, 1, 3, 2}, n is 4 and the result is (2 + 3) / 2 =
// 2.5. An empty vector gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Ends the process from any depth or thread, so callers need no error path of their own. main's
// cleanup is then not reached, and the temporary folder stays on disk.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "operations bench: %s\n", what.c_str());
    std::exit(1);
}

struct Target {
    const char* name;
    std::string host;      ///< empty for the embedded engine
    std::string folder;    ///< the server's view of the files' folder
    std::string password;  ///< SYSDBA's; the embedded engine checks none

    std::string location(const std::string& file) const
    {
        return host.empty() ? folder + "/" + file : host + ":" + folder + "/" + file;
    }
};

// connect returns true on failure, as do the library's other calls in this file except fetch; the
// support functions return true on success.
void attach(Database& database, const Target& target, const std::string& file)
{
    if (database.connect("SYSDBA", target.password.c_str(), target.location(file).c_str())) {
        fail("attach " + target.location(file) + ": " + database.errorText());
    }
}

void run(Query& query, const std::string& sql)
{
    if (query.execute(sql)) {
        fail(sql + ": " + std::to_string(query.statusVector[1]));
    }
}

/// Commits a POST_EVENT through `poster`; the moment its commit starts.
Clock::time_point post(Query& poster)
{
    if (poster.begin() || poster.execute("EXECUTE BLOCK AS BEGIN POST_EVENT 'TICK'; END")) {
        fail("post");
    }
    // The engine delivers events only once the posting transaction commits, so the clock starts
    // after the statement has run and just before the commit. Each sample therefore includes the
    // commit itself.
    const Clock::time_point start = Clock::now();
    if (poster.commit()) {
        fail("commit of the post");
    }
    return start;
}

/// Commit to callback of the library's callback form.
double libraryCallback(Database& listened, Query& poster)
{
    std::mutex mutex;
    std::condition_variable delivered;
    Clock::time_point arrival{};
    int arrivals = 0;
    // Declared after the mutex, the condition variable and the counters, so it is destroyed before
    // them: its callback refers to all of them.
    EventListener listener;
    if (listener.listen(listened, {"TICK"}, [&](const EventCounts&) {
            // Read before the lock is taken, so that waiting for the mutex does not count as
            // delivery time.
            const Clock::time_point now = Clock::now();
            const std::lock_guard<std::mutex> guard(mutex);
            arrival = now;
            ++arrivals;
            delivered.notify_all();
        })) {
        fail("listen: " + listener.errorText());
    }
    std::vector<double> samples;
    for (int i = 0; i < eventSamples; ++i) {
        const Clock::time_point start = post(poster);
        std::unique_lock<std::mutex> lock(mutex);
        // Pairs post i with callback i + 1: post 0 waits until arrivals is 1. This needs exactly
        // one callback per commit. Counting, instead of using a flag, also covers a callback that
        // ran before this wait began.
        if (!delivered.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals > i; })) {
            fail("no delivery");
        }
        // The lock is still held here, so the callback cannot change arrival during the read.
        samples.push_back(millisecondsSince(start, arrival));
    }
    return median(samples);
}

/// Commit to the return of wait() on another thread.
double libraryWait(Database& listened, Query& poster)
{
    EventListener listener;
    if (listener.listen(listened, {"TICK"})) {
        fail("listen: " + listener.errorText());
    }
    std::vector<double> samples;
    for (int i = 0; i < eventSamples; ++i) {
        Clock::time_point returned{};
        // A new thread per sample blocks in wait() while this one posts. An empty set of counts is
        // treated as a failure, just like an error, so no sample comes from a wait that reported
        // no event.
        std::thread waiter([&] {
            EventCounts counts;
            if (listener.wait(std::chrono::seconds(10), counts) || counts.empty()) {
                fail("wait");
            }
            returned = Clock::now();
        });
        // Gives the waiter time to enter wait(), so that thread start-up is not part of the
        // sample.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Clock::time_point start = post(poster);
        // The join orders the waiter's write to returned before the read below; no lock is needed.
        waiter.join();
        samples.push_back(millisecondsSince(start, returned));
    }
    return median(samples);
}

/// The raw loop: isc_que_events, a callback that copies and signals, and a
/// re-queue after each delivery, as the client's documentation has it.
struct RawEvents {
    std::mutex mutex;
    std::condition_variable delivered;
    std::vector<ISC_UCHAR> result;
    Clock::time_point arrival{};
    int arrivals = 0;

    // Static because the C interface takes a plain function and one pointer, which brings the
    // object back as self. A null buffer leaves result as it was but still counts as an arrival;
    // the copy never exceeds the size result was given beforehand.
    static void callback(void* self, ISC_USHORT length, const ISC_UCHAR* updated)
    {
        auto* raw = static_cast<RawEvents*>(self);
        const Clock::time_point now = Clock::now();
        const std::lock_guard<std::mutex> guard(raw->mutex);
        if (updated != nullptr) {
            std::memcpy(raw->result.data(), updated,
                        std::min<std::size_t>(length, raw->result.size()));
        }
        raw->arrival = now;
        ++raw->arrivals;
        raw->delivered.notify_all();
    }
};

double rawCallback(Database& listened, Query& poster)
{
    RawEvents raw;
    ISC_UCHAR* events = nullptr;
    ISC_UCHAR* result = nullptr;
    const ISC_LONG length = isc_event_block(&events, &result, 1, "TICK");
    // Sized before the first isc_que_events, because the callback copies into this buffer and
    // never grows it.
    raw.result.assign(result, result + length);
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    ISC_LONG id = 0;
    ISC_ULONG counts[1] = {};
    // A queued request yields one delivery and is then spent, so it must be queued again before
    // every post.
    const auto queue = [&] {
        if (isc_que_events(status, &listened.dbHandle, &id, static_cast<short>(length), events,
                           RawEvents::callback, &raw)
            != 0) {
            fail("isc_que_events");
        }
    };
    const auto awaitArrival = [&](int count) {
        std::unique_lock<std::mutex> lock(raw.mutex);
        if (!raw.delivered.wait_for(lock, std::chrono::seconds(10),
                                    [&] { return raw.arrivals >= count; })) {
            fail("no raw delivery");
        }
        // Besides computing the differences, this call copies the new counts into events, which
        // the next queue() sends as its baseline. Without it the next request would still hold the
        // old counts and fire at once, before any post. It runs under the lock because the
        // callback writes result.
        isc_event_counts(counts, static_cast<short>(length), events, raw.result.data());
    };
    queue();
    awaitArrival(1);  // the first delivery comes at once
    std::vector<double> samples;
    for (int i = 0; i < eventSamples; ++i) {
        // Queued before the post, so the request is already pending when the commit starts.
        queue();
        const Clock::time_point start = post(poster);
        // The delivery at the start was number 1, so sample 0 waits for number 2 and sample 39 for
        // number 41.
        awaitArrival(i + 2);
        samples.push_back(millisecondsSince(start, raw.arrival));
    }
    isc_cancel_events(status, &listened.dbHandle, &id);
    // isc_event_block allocated both buffers, and the client's own isc_free must release them.
    isc_free(reinterpret_cast<ISC_SCHAR*>(events));
    isc_free(reinterpret_cast<ISC_SCHAR*>(result));
    return median(samples);
}

// A count over a triple cross join has its single row ready only after all combinations are
// counted, which keeps the fetch busy long enough to be cancelled.
const char* const longCount = "SELECT COUNT(*) FROM RDB$TYPES A, RDB$TYPES B, RDB$TYPES C";

/// From the cancel to the return of the fetch it cancelled, through `cancel`.
double cancelReturn(Database& database, const std::function<void()>& cancel)
{
    std::vector<double> samples;
    Query query{};
    if (query.init(database.statusVector, database)) {
        fail("init");
    }
    for (int i = 0; i < cancelSamples; ++i) {
        run(query, longCount);
        std::atomic<Clock::rep> cancelledAt{0};
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cancelledAt = Clock::now().time_since_epoch().count();
            cancel();
        });
        const bool row = query.fetch();
        const Clock::time_point returned = Clock::now();
        // Joined before any check, since cancelledAt is certain to be set only once the thread has
        // ended.
        canceller.join();
        // A returned row means the count finished before the cancel took hold, and any other error
        // code means something else broke; neither may become a sample.
        if (row || database.statusVector[1] != isc_cancelled) {
            fail("the fetch was not cancelled");
        }
        samples.push_back(
            millisecondsSince(Clock::time_point(Clock::duration(cancelledAt.load())), returned));
        // Ends the cancelled statement's transaction, so the next sample starts afresh.
        if (query.rollback()) {
            fail("rollback");
        }
    }
    return median(samples);
}

/// A 100 ms timeout on a loop of about 5 s (7 s on the embedded engine here).
double timeoutEnd(Database& database)
{
    Query query{};
    if (query.init(database.statusVector, database)) {
        fail("init");
    }
    query.setTimeout(std::chrono::milliseconds(100));
    const Clock::time_point start = Clock::now();
    // The block returns no rows, so the whole loop runs inside execute and no fetch is needed. The
    // time includes the timeout itself: a result of 103 ms means the statement ended 3 ms after
    // its limit.
    const bool failed = query.execute(
        "EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I < 70000000) DO I = I + 1; END");
    const Clock::time_point end = Clock::now();
    if (!failed || database.statusVector[1] != isc_cancelled) {
        fail("the timeout did not end the loop");
    }
    return millisecondsSince(start, end);
}

// Both times are in milliseconds.
struct ServiceTimes {
    double backup;
    double restore;
    int lines;
};

// Backs up ops.fdb and restores the result under another name, so the source database stays usable
// for the next pass. The restore needs the file the backup has just written.
ServiceTimes backupAndRestore(const Target& target)
{
    ServiceManager service;
    if (service.connect(target.host, "SYSDBA", target.password)) {
        fail("service attach: " + service.errorText());
    }
    int lines = 0;
    const auto count = [&lines](const std::string&) { ++lines; };
    const std::string file = target.folder + "/ops.fbk";
    Clock::time_point start = Clock::now();
    if (service.backup(target.folder + "/ops.fdb", file, count)) {
        fail("backup: " + service.errorText());
    }
    const double backup = millisecondsSince(start, Clock::now());
    RestoreOptions options;
    // From the second pass on, ops-restored.fdb already exists, as main drops it only after the
    // last pass.
    options.replace = true;
    start = Clock::now();
    if (service.restore(file, target.folder + "/ops-restored.fdb", options, count)) {
        fail("restore: " + service.errorText());
    }
    return {backup, millisecondsSince(start, Clock::now()), lines};
}

void makeDatabase(const Target& target)
{
    std::string error;
    if (!support::createDatabase(target.location("ops.fdb"), "SYSDBA", target.password, 8192,
                                 error)) {
        fail(error);
    }
    isc_db_handle db = 0;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    if (!support::attachDatabase(target.location("ops.fdb"), "SYSDBA", target.password, db,
                                 status)) {
        fail("attach for the fill");
    }
    // Order matters: the table must exist for the fill, and the index is built over the finished
    // rows. LPAD pads to 80 characters, so the longest text, for row 49999, has 10 + 80 = 90 of
    // the column's 100.
    for (const char* sql :
         {"CREATE TABLE P (ID INTEGER PRIMARY KEY, S VARCHAR(100), N NUMERIC(15,2), D TIMESTAMP)",
          "EXECUTE BLOCK AS DECLARE I INT = 0; BEGIN WHILE (I < 50000) DO BEGIN "
          "INSERT INTO P VALUES (:I, 'row ' || :I || ' ' || LPAD('', 80, 'x'), :I * 1.5, "
          "CURRENT_TIMESTAMP); I = I + 1; END END",
          "CREATE INDEX P_S ON P (S)"}) {
        if (!support::runStatement(db, sql, error)) {
            fail(error);
        }
    }
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    isc_detach_database(scratch, &db);
}

// Dropping works on an attached handle, hence the attach first. Failures are ignored, as this is
// cleanup after the results are printed.
void dropDatabase(const Target& target, const std::string& file)
{
    isc_db_handle db = 0;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    std::string ignored;
    if (support::attachDatabase(target.location(file), "SYSDBA", target.password, db, status)) {
        support::dropDatabase(db, ignored);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Text that is no number, zero and negative values all become one pass, which also guarantees
    // that no result vector is empty in the report.
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::string folder = support::environmentOr("TMPDIR", "/tmp") + "/fbquery-ops-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so folder holds the real name from here on.
    if (mkdtemp(folder.data()) == nullptr) {
        fail(std::string("mkdtemp: ") + std::strerror(errno));
    }
    // The server writes its files here as its own user.
    ::chmod(folder.c_str(), 01777);
    const std::string lock = folder + "/lock";
    // A value set by the caller is kept. Otherwise the lock folder is set before makeDatabase
    // opens the first attachment.
    if (std::getenv("FIREBIRD_LOCK") == nullptr) {
        std::filesystem::create_directory(lock);
        setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    }
    std::string password;
    std::string error;
    if (!support::readSysdbaPassword(support::passwordFile(), password, error)) {
        fail(error);
    }
    std::filesystem::create_directory(folder + "/embedded");
    std::filesystem::create_directory(folder + "/server");
    ::chmod((folder + "/server").c_str(), 01777);
    const std::vector<Target> targets = {
        {"embedded", "", folder + "/embedded", ""},
        {"tcp", support::serverHost(), folder + "/server", password},
    };

    // Keyed by case name, so the report comes out in alphabetical order, not in the order of
    // measurement.
    std::map<std::string, std::vector<double>> results;
    for (const Target& target : targets) {
        makeDatabase(target);
    }
    // Zeroed, so a failed stat prints 0.0 MB. Megabytes are decimal: 10,485,760 bytes print as
    // 10.5.
    struct stat size {};
    ::stat((folder + "/embedded/ops.fdb").c_str(), &size);
    std::printf("database for backup and restore: %.1f MB; %d passes\n",
                static_cast<double>(size.st_size) / 1e6, passes);
    // Passes are the outer loop, so a slow drift of the machine spreads over both targets instead
    // of falling on one.
    for (int pass = 0; pass < passes; ++pass) {
        for (const Target& target : targets) {
            const std::string mode = target.name;
            Database listened{};
            // The poster gets an attachment of its own, so events travel between two attachments,
            // and its status vector is not shared with the listening side.
            Database posting{};
            attach(listened, target, "ops.fdb");
            attach(posting, target, "ops.fdb");
            Query poster{};
            if (poster.init(posting.statusVector, posting)) {
                fail("init");
            }
            results[mode + " event: raw isc_que_events loop"].push_back(
                rawCallback(listened, poster));
            results[mode + " event: library callback"].push_back(libraryCallback(listened, poster));
            results[mode + " event: library wait()"].push_back(libraryWait(listened, poster));
            results[mode + " cancel: raw fb_cancel_operation"].push_back(
                cancelReturn(listened, [&listened] {
                    // Runs on the cancelling thread while the fetch uses listened.statusVector, so
                    // it needs its own status vector and works on a copy of the handle.
                    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
                    isc_db_handle handle = listened.dbHandle;
                    fb_cancel_operation(status, &handle, fb_cancel_raise);
                }));
            results[mode + " cancel: library cancel()"].push_back(
                cancelReturn(listened, [&listened] { static_cast<void>(listened.cancel()); }));
            results[mode + " timeout 100 ms on a ~5 s loop: end"].push_back(timeoutEnd(listened));
            const ServiceTimes times = backupAndRestore(target);
            results[mode + " backup (verbose)"].push_back(times.backup);
            results[mode + " restore (verbose, replace)"].push_back(times.restore);
        }
    }
    std::printf("%-48s %12s %22s\n", "case", "median ms", "range of pass medians");
    for (const auto& [name, values] : results) {
        // With the default 7 passes each case has 7 values and the median is the fourth smallest;
        // low and high show the spread around it.
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        std::printf("%-48s %12.3f %10.3f - %9.3f\n", name.c_str(), median(values), *low, *high);
    }
    for (const Target& target : targets) {
        dropDatabase(target, "ops.fdb");
        dropDatabase(target, "ops-restored.fdb");
    }
    // The error_code overload does not throw, so a folder that cannot be removed leaves the exit
    // status at 0.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
