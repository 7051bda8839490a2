// The insert cases and the check that every loop stored the same rows.
#include "insert_bench.h"

#include "insert_loops.h"
#include "insert_rows.h"
#include "query_ending.h"
#include "status_text.h"
#ifdef FBQUERY_BENCH_SOCI
#include "soci_case.h"
#endif

#include "database_admin.h"
#include <fbquery/query.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>

using namespace fbquery;

namespace bench {

namespace {

// Times the ways of inserting the same rows and checks that they stored the same data.
// registerInsertCases() registers one benchmark per inserter and mode; each runs insertCase(),
// which recreates the tables, lets insertPass() pick the loop and then compares summaryOf() with
// the first summary seen for that mode. Only the insert pass is meant to be timed. A failure at
// any step travels back through the error string and ends the case as skipped.
constexpr long defaultInsertRows = 100000;

enum class Inserter { Raw, Library, LibraryList, Alternating, LibraryBatch, Soci };

const char* inserterKey(Inserter inserter)
{
    switch (inserter) {
    case Inserter::Raw: return "raw";
    case Inserter::Library: return "library";
    case Inserter::LibraryList: return "library_list";
    case Inserter::Alternating: return "alternating";
    case Inserter::LibraryBatch: return "library_batch";
    case Inserter::Soci: return "soci";
    }
    return "";
}

// Registration and the returned InsertCases both build names here, so the two always match; Raw on
// Embedded gives "insert/raw/embedded".
std::string nameOf(Inserter inserter, Mode mode)
{
    return std::string("insert/") + inserterKey(inserter) + "/" + modeName(mode);
}

/// The summary row of BENCH_INSERT as one text.
bool summaryOf(Database& db, std::string& summary, std::string& error)
{
    const auto query = std::make_unique<Query>();
    static const std::string sql = insertSummarySql;
    // init() and execute() return true on failure but fetch() returns true when it has a row,
    // hence the mixed negations. The values are appended, so the caller must pass an empty
    // summary.
    const bool ok = !query->init(db.statusVector, db) && !query->execute(sql) && query->fetch();
    if (!ok) {
        error = "summary: " + support::statusText(db.statusVector);
    }
    for (int i = 0; ok && i < query->columnCount(); ++i) {
        summary += (i == 0 ? "" : " | ") + query->asString(i);
    }
    // Reached on failure as well, so the query is ended either way; the status text has been
    // copied into error by then.
    support::endQuery(*query, support::TransactionEnd::Commit);
    return ok;
}

/// Every pass of a mode must leave the table its first pass left, whichever
/// loop ran it.
bool sameAsFirst(Mode mode, const std::string& summary, std::string& error)
{
    static std::map<Mode, std::string> first;
    // emplace() stores the summary only if the mode has none yet, otherwise it returns the stored
    // one. The map is static, so the reference outlives a single benchmark case, and the two modes
    // are never compared with each other.
    const auto [found, added] = first.emplace(mode, summary);
    if (!added && found->second != summary) {
        error = "stored " + summary + ", the first pass stored " + found->second;
        return false;
    }
    return true;
}

bool insertPass(Inserter inserter, Mode mode, Database& db, long rows, std::string& error)
{
    switch (inserter) {
    case Inserter::Raw: return rawInsert(db.dbHandle, rows, error);
    case Inserter::Library: return libraryInsert(db, rows, ValueForm::Reused, error);
    case Inserter::LibraryList: return libraryInsert(db, rows, ValueForm::BracedList, error);
    case Inserter::Alternating: return alternatingInsert(db, rows, error);
    case Inserter::LibraryBatch: return libraryInsert(db, rows, ValueForm::Batch, error);
    case Inserter::Soci:
#ifdef FBQUERY_BENCH_SOCI
        // A null session falls through to the return false below the #endif.
        if (soci::session* const session = sociSession(mode, error)) {
            return sociInsert(*session, rows, error);
        }
#else
        (void)mode;
        error = "SOCI is not built in";
#endif
        return false;
    }
    return false;
}

void insertCase(benchmark::State& state, Mode mode, Inserter inserter)
{
    std::string error;
    // The first case of a mode creates and fills the fixture here, before the timed loop starts.
    Database* const db = fixtureDatabase(mode, error);
    if (db == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const long rows = insertRows();
    std::int64_t inserted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Both tables are recreated whichever inserter runs, because the summary reads both:
        // detail rows left by an alternating pass would otherwise be counted again in the next
        // one.
        const bool ready = support::runStatement(db->dbHandle, insertTableDdl, error)
                           && support::runStatement(db->dbHandle, detailTableDdl, error);
        state.ResumeTiming();
        if (!ready || !insertPass(inserter, mode, *db, rows, error)) {
            break;
        }
        state.PauseTiming();
        std::string summary;
        const bool same = summaryOf(*db, summary, error) && sameAsFirst(mode, summary, error);
        // Timing is resumed before the result is tested, so each pause has its resume even when
        // the loop is left early.
        state.ResumeTiming();
        if (!same) {
            break;
        }
        inserted += rows;
    }
    // A loop left early has to be reported as skipped, and no rate is given for it.
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    // kIsRate divides by the measured time, which UseRealTime() makes wall time: two passes of
    // 100000 rows in one second give 200000 rows/s. CPU time would miss work done in the server
    // process.
    state.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(inserted), benchmark::Counter::kIsRate);
}

}  // namespace

long insertRows() { return countFromEnvironment("FBQUERY_BENCH_INSERT_ROWS", defaultInsertRows); }

std::vector<InsertCases> registerInsertCases()
{
    std::vector<Inserter> inserters{Inserter::Raw, Inserter::Library, Inserter::LibraryList,
                                    Inserter::Alternating, Inserter::LibraryBatch};
#ifdef FBQUERY_BENCH_SOCI
    // Must stay the last element, since the test on inserters.back() below relies on it.
    inserters.push_back(Inserter::Soci);
#endif
    std::vector<InsertCases> cases;
    for (const Mode mode : {Mode::Embedded, Mode::Tcp}) {
        for (const Inserter inserter : inserters) {
            // The lambda copies mode and inserter, because it runs long after these loop variables
            // are gone.
            benchmark::RegisterBenchmark(
                nameOf(inserter, mode).c_str(),
                [mode, inserter](benchmark::State& state) { insertCase(state, mode, inserter); })
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
        const bool soci = inserters.back() == Inserter::Soci;
        // The names are matched to the fields of InsertCases by position. All are strings, so a
        // swapped pair would still compile.
        cases.push_back({mode, nameOf(Inserter::Raw, mode), nameOf(Inserter::Library, mode),
                         nameOf(Inserter::LibraryList, mode), nameOf(Inserter::Alternating, mode),
                         nameOf(Inserter::LibraryBatch, mode),
                         soci ? nameOf(Inserter::Soci, mode) : std::string()});
    }
    return cases;
}

}  // namespace bench
