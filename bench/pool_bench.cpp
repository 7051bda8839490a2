// Requests per second of a server application's request (attach or lease, one
// parameterised select of one row by key, detach or release) on 16 threads
// over TCP to the server on 127.0.0.1, three ways in the same run: attaching
// per request, a pool with a new Query per request, a pool with the kept
// statement; and the time of one acquire and release of an idle attachment.
// Each case checks every value it reads.
#include "database_admin.h"
#include "environment.h"

#include <fbquery/fbquery.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

// Shared by the fill and by Keys: the table holds IDs 0 to 999 and the threads wrap at the same
// bound, so every key has a row.
constexpr int keyCount = 1000;
constexpr int threads = 16;
// Half the number of threads, so threads compete for leases and the pool cases include the wait
// for a free attachment.
constexpr int attachments = 8;
const char* const selectByKey = "select V from K where ID = ?";

// State shared by main and the benchmark functions. main fills it before the benchmarks start, and
// their threads then only read the members and call acquire() on the pools.
struct Setup {
    std::filesystem::path folder;
    std::string path;  // "127.0.0.1:/..."
    std::string user;
    std::string password;
    isc_db_handle db{};  // kept to drop the database at the end
    std::unique_ptr<Pool> newQueryPool;
    std::unique_ptr<Pool> keptPool;
    std::unique_ptr<Pool> readCommittedPool;
    std::unique_ptr<Pool> latencyPool;
};

// Benchmark functions are handed only their state, so they reach the shared data here. The object
// is built on the first call, which main makes through makeDatabase before other threads run.
Setup& setup()
{
    static Setup s;
    return s;
}

// Creates the folder and the database through the library, then attaches again with a raw handle
// that fills the table and stays open in Setup. Returns false with error set at the first step
// that fails.
bool makeDatabase(std::string& error)
{
    Setup& s = setup();
    std::string pattern = support::environmentOr("TMPDIR", "/tmp") + "/fbquery-pool-bench-XXXXXX";
    // Rewrites the XXXXXX in pattern, so the folder may be taken from it only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a folder from " + pattern;
        return false;
    }
    s.folder = pattern;
    // The server runs as its own user and creates the file itself.
    if (chmod(s.folder.c_str(), 0777) != 0) {
        error = "cannot open " + s.folder.string() + " to the server";
        return false;
    }
    s.user = support::environmentOr("FBQUERY_SERVER_USER", "SYSDBA");
    if (!support::readSysdbaPassword(support::passwordFile(), s.password, error)) {
        return false;
    }
    s.path = "127.0.0.1:" + (s.folder / "pool.fdb").string();
    // FBQUERY_POOL_BENCH_FORCED_WRITES=0: each commit then waits for no disk.
    CreateOptions create;
    create.pageSize = 8192;
    // Only the exact value 0 turns forced writes off; any other text, like an unset variable,
    // leaves them on.
    create.forcedWrites = support::environmentOr("FBQUERY_POOL_BENCH_FORCED_WRITES", "1") != "0";
    std::printf("forced writes: %s\n", create.forcedWrites ? "on" : "off");
    Database db{};
    if (db.create(s.user.c_str(), s.password.c_str(), s.path.c_str(), create)) {
        error = "create: " + db.errorText();
        return false;
    }
    db.disconnect();
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    // The chain stops at the first failure. The comma expression sets a message for the attach and
    // yields false, while runStatement is given error to fill. Key 7 gets the value v7, which
    // valueIs rebuilds from the key.
    return (support::attachDatabase(s.path, s.user, s.password, s.db, status)
            || (error = "attach failed", false))
           && support::runStatement(
               s.db, "create table K (ID integer not null primary key, V varchar(20))", error)
           && support::runStatement(s.db,
                                    "execute block as declare i integer = 0; begin while (i < "
                                        + std::to_string(keyCount)
                                        + ") do begin insert into K values (:i, 'v' || :i); "
                                          "i = i + 1; end end",
                                    error);
}

std::unique_ptr<Pool> makePool(int maxAttachments)
{
    const Setup& s = setup();
    PoolOptions options;
    options.path = s.path;
    options.user = s.user;
    options.password = s.password;
    // Equal minimum and maximum keep the pool at one size, so growing and shrinking do not disturb
    // the timing.
    options.minAttachments = maxAttachments;
    options.maxAttachments = maxAttachments;
    // Attachments in use all the time: no health round trip in the way.
    options.checkAfterIdle = std::chrono::minutes(10);
    // Long enough that threads queueing for an attachment show up as lower throughput and not as
    // failed requests.
    options.acquireWait = std::chrono::minutes(1);
    return std::make_unique<Pool>(options);
}

/// The key a thread reads next, and the value it must find.
struct Keys {
    // Spreads the threads over the table: thread 1 starts at 61 and thread 15 at 915. take() steps
    // before it returns, so their first keys are 62 and 916, and 999 is followed by 0.
    explicit Keys(int thread) : next(thread * 61 % keyCount) {}
    int take()
    {
        next = (next + 1) % keyCount;
        return next;
    }
    int next;
};

// Here true from fetch() means a row arrived, unlike execute, where true means failure. Without a
// row the column is not read.
bool valueIs(Query& q, int key)
{
    return q.fetch() && q.getVarchar(0) == "v" + std::to_string(key);
}

// Called by each thread at its end. The library adds up the threads' counters and divides by the
// elapsed time, so the figure is the throughput of all threads together.
void finish(benchmark::State& state, long long requests, bool ok)
{
    if (!ok) {
        state.SkipWithError("a request failed or read a wrong value");
    }
    state.counters["requests/s"]
        = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
}

// The baseline: every request pays for connect, prepare, select and disconnect.
void attachPerRequest(benchmark::State& state)
{
    const Setup& s = setup();
    Keys keys(static_cast<int>(state.thread_index()));
    long long requests = 0;
    bool ok = true;
    for (auto _ : state) {
        const int key = keys.take();
        Database db{};
        // Once ok is false, the short circuit skips the remaining work of this and later
        // iterations; the loop still runs out, and finish reports the error.
        ok = ok && !db.connect(s.user.c_str(), s.password.c_str(), s.path.c_str());
        {
            // The inner block destroys the query before its attachment is closed below.
            Query q{};
            ok = ok && !q.init(db.statusVector, db) && !q.execute(selectByKey, {key})
                 && valueIs(q, key);
        }
        db.disconnect();
        ++requests;
    }
    finish(state, requests, ok);
}

/// Read-only read committed: a kept statement's transaction stays open
/// from lease to lease; a new Query's still starts and ends per request.
const TransactionOptions readCommitted{TransactionOptions::Isolation::ReadCommitted, true, -1};

void newQueryPerRequest(benchmark::State& state, bool readOnlyReadCommitted)
{
    Keys keys(static_cast<int>(state.thread_index()));
    long long requests = 0;
    bool ok = true;
    for (auto _ : state) {
        const int key = keys.take();
        Lease lease = setup().newQueryPool->acquire();
        // Declared after the lease, so it is destroyed first, while the attachment is still held.
        Query q{};
        if (readOnlyReadCommitted) {
            q.setTransactionOptions(readCommitted);
        }
        ok = ok && !q.init(lease.database().statusVector, lease.database())
             && !q.execute(selectByKey, {key}) && valueIs(q, key);
        ++requests;
    }
    finish(state, requests, ok);
}

void keptStatement(benchmark::State& state, bool readOnlyReadCommitted)
{
    Keys keys(static_cast<int>(state.thread_index()));
    long long requests = 0;
    bool ok = true;
    for (auto _ : state) {
        const int key = keys.take();
        // Read committed has a pool of its own, so its kept statements never serve the case with
        // default options. It also keeps the counters main prints for keptPool limited to the
        // default case.
        Lease lease
            = (readOnlyReadCommitted ? setup().readCommittedPool : setup().keptPool)->acquire();
        // A reference obtained through the lease, so it is used only while the lease is held.
        Query& q = lease.query(selectByKey);
        if (readOnlyReadCommitted) {
            q.setTransactionOptions(readCommitted);
        }
        ok = ok && !q.execute(selectByKey, {key}) && valueIs(q, key);
        ++requests;
    }
    finish(state, requests, ok);
}

// One thread on a pool of one attachment: no acquire has to wait for another thread. The lease
// must end with each iteration, or the next acquire would find the pool empty.
void acquireRelease(benchmark::State& state)
{
    Pool& pool = *setup().latencyPool;
    for (auto _ : state) {
        Lease lease = pool.acquire();
        benchmark::DoNotOptimize(&lease.database());
    }
}

/// The console table, only the aggregates when there are repetitions, and
/// the median of each case.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Collects the figures printRatio needs while filtering the table. With repetitions the single
    // runs are hidden and the median aggregate is recorded; without them the one run stands in for
    // the median. Failed runs are shown in either case.
    void ReportRuns(const std::vector<Run>& reports) override
    {
        std::vector<Run> shown;
        for (const Run& run : reports) {
            failed = failed || run.error_occurred;
            const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
            if (run.run_type == Run::RT_Aggregate || single || run.error_occurred) {
                shown.push_back(run);
            }
            if (single || run.aggregate_name == "median") {
                const auto rate = run.counters.find("requests/s");
                // function_name leaves out suffixes such as the thread count, so the key equals
                // the registered name. Cases without a request rate, here acquire_release, record
                // their time instead.
                medians[run.run_name.function_name]
                    = rate != run.counters.end() ? rate->second.value : run.GetAdjustedRealTime();
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }
    std::map<std::string, double> medians;
    bool failed = false;
};

// Prints nothing when either case did not run, for example under a benchmark filter, or when the
// divisor is zero. Rates of 3000 and 1500 give 2.00, so above 1 the first case is faster.
void printRatio(const MedianReporter& reporter, const char* of, const char* against)
{
    const auto a = reporter.medians.find(of);
    const auto b = reporter.medians.find(against);
    if (a != reporter.medians.end() && b != reporter.medians.end() && b->second > 0.0) {
        std::printf("ratio %s / %s (medians): %.2f\n", of, against, a->second / b->second);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!makeDatabase(error)) {
        std::fprintf(stderr, "fbquery-pool-bench: %s\n", error.c_str());
        return 1;
    }
    Setup& s = setup();
    // The pools report failure to open by exception, unlike the boolean calls above.
    try {
        s.newQueryPool = makePool(attachments);
        s.keptPool = makePool(attachments);
        s.readCommittedPool = makePool(attachments);
        s.latencyPool = makePool(1);
    } catch (const Error& failure) {
        std::fprintf(stderr, "fbquery-pool-bench: %s\n", failure.what());
        return 1;
    }
    benchmark::RegisterBenchmark("pool/attach_per_request", attachPerRequest)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pool/new_query_per_request", newQueryPerRequest, false)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pool/new_query_per_request_read_committed", newQueryPerRequest,
                                 true)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pool/kept_statement", keptStatement, false)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pool/kept_statement_read_committed", keptStatement, true)
        ->Threads(threads)
        ->UseRealTime();
    benchmark::RegisterBenchmark("pool/acquire_release", acquireRelease);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; whatever is left is a mistake in the command
    // line.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Read before the pool is destroyed below.
    const PoolCounters kept = s.keptPool->counters();
    // The pools give up their attachments before the drop at the end, which needs the database to
    // itself.
    s.newQueryPool.reset();
    s.keptPool.reset();
    s.readCommittedPool.reset();
    s.latencyPool.reset();
    std::fflush(stdout);
    std::printf("kept statements: %lld hits, %lld misses; replaced %lld\n", kept.statementHits,
                kept.statementMisses, kept.replaced);
    printRatio(reporter, "pool/kept_statement", "pool/attach_per_request");
    printRatio(reporter, "pool/kept_statement", "pool/new_query_per_request");
    printRatio(reporter, "pool/kept_statement_read_committed", "pool/attach_per_request");
    printRatio(reporter, "pool/kept_statement_read_committed", "pool/new_query_per_request");
    printRatio(reporter, "pool/kept_statement_read_committed",
               "pool/new_query_per_request_read_committed");
    // A failed drop is reported but does not change the exit status, which reflects only the
    // benchmark cases.
    if (!support::dropDatabase(s.db, error)) {
        std::fprintf(stderr, "fbquery-pool-bench: %s\n", error.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(s.folder, ec);
    return reporter.failed ? 1 : 0;
}
