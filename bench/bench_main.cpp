// Rows per second of the ways to read the same table (the raw loop, the
// library, and SOCI's Firebird backend when it is built in), on the embedded
// engine and over TCP, the cost of one numeric value as text, and rows per
// second of parameterised inserts by the same three, followed by the
// library-to-peer ratios.
//
// One iteration is one full pass: execute the select, fetch every row, consume
// every column. Wall-clock time is used, so that over TCP the server's share
// of the work counts as well.
#include "fixture.h"
#include "insert_bench.h"
#include "query_ending.h"
#include "raw_cursor.h"
#include "status_text.h"
#include "typed_row.h"
#include "value_bench.h"
#ifdef FBQUERY_BENCH_SOCI
#include "soci_case.h"
#endif

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace fbquery;

namespace {

using bench::Mode;
using bench::Table;

enum class Case { RawConvert, RawReuse, RawFetch, AsString, Text, Getters, Typed, Soci, SociTyped };

const char* caseKey(Case c)
{
    switch (c) {
    case Case::RawConvert: return "raw_convert";
    case Case::RawReuse: return "raw_reuse";
    case Case::RawFetch: return "raw_fetch";
    case Case::AsString: return "asString";
    case Case::Text: return "text";
    case Case::Getters: return "getters";
    case Case::Typed: return "typed";
    case Case::Soci: return "soci";
    case Case::SociTyped: return "soci_typed";
    }
    return "";
}

void finish(benchmark::State& state, std::int64_t rows)
{
    state.counters["rows/s"]
        = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

/// What the hand-written loop does with each row.
enum class RawWork {
    Fetch,           ///< nothing: the client library's own cost
    Convert,         ///< every column to a new std::string, as asString hands it out
    ConvertInPlace,  ///< every column to text in buffers reused from row to row
};

/// Cases 1 and 2, and the in-place variant of 1: the hand-written loop,
/// converting every column or fetching only.
void rawCase(benchmark::State& state, Database& db, Table table, RawWork work)
{
    const long expected = bench::fixtureRows();
    const std::string sql = bench::selectAll(table);
    bench::RawCursor cursor(db);
    std::int64_t rows = 0;
    std::size_t chars = 0;
    for (auto _ : state) {
        if (!cursor.open(sql)) {
            state.SkipWithError(("open: " + cursor.error()).c_str());
            return;
        }
        long passRows = 0;
        ISC_STATUS result = 0;
        const int columns = cursor.columns();
        if (work == RawWork::Convert) {
            while ((result = cursor.fetch()) == 0) {
                for (int i = 0; i < columns; ++i) {
                    const std::string owned(cursor.text(i));
                    chars += owned.size();
                }
                ++passRows;
            }
        } else if (work == RawWork::ConvertInPlace) {
            while ((result = cursor.fetch()) == 0) {
                for (int i = 0; i < columns; ++i) {
                    chars += cursor.text(i).size();
                }
                ++passRows;
            }
        } else {
            while ((result = cursor.fetch()) == 0) {
                benchmark::DoNotOptimize(cursor.rowData());
                ++passRows;
            }
        }
        if (result != 100 || cursor.failed()) {
            state.SkipWithError(("fetch: " + cursor.error()).c_str());
            return;
        }
        if (passRows != expected) {
            state.SkipWithError(("fetched " + std::to_string(passRows) + " rows, expected "
                                 + std::to_string(expected))
                                    .c_str());
            return;
        }
        cursor.closeCursor();
        rows += passRows;
    }
    benchmark::DoNotOptimize(chars);
    finish(state, rows);
}

/// How case 4 reads a column: the getter of its kind.
enum class Getter { Text, Varchar, Short, Long, Int64, Float, Double };

std::vector<Getter> gettersFor(Query& query)
{
    std::vector<Getter> getters;
    for (int i = 0; i < query.columnCount(); ++i) {
        const bool scaled = query.sqlda->sqlvar[i].sqlscale < 0;
        switch (query.columnType(i)) {
        case ColumnType::Text: getters.push_back(Getter::Text); break;
        case ColumnType::Short: getters.push_back(scaled ? Getter::Double : Getter::Short); break;
        case ColumnType::Long: getters.push_back(scaled ? Getter::Double : Getter::Long); break;
        case ColumnType::Int64: getters.push_back(scaled ? Getter::Double : Getter::Int64); break;
        case ColumnType::Float: getters.push_back(Getter::Float); break;
        case ColumnType::Double: getters.push_back(Getter::Double); break;
        case ColumnType::Varchar:
        case ColumnType::Timestamp:
        case ColumnType::Date:
        case ColumnType::Time:
        case ColumnType::Blob:
        case ColumnType::Array:
        case ColumnType::Unknown: getters.push_back(Getter::Varchar); break;
        }
    }
    return getters;
}

/// Runs once per mode and table: the library's text must equal the raw loop's,
/// so that cases 1 and 3 do the same work.
bool sameText(Database& db, Table table, std::string& error)
{
    const std::string sql = bench::selectAll(table);
    bench::RawCursor cursor(db);
    auto query = std::make_unique<Query>();
    bool ok = !query->init(db.statusVector, db) && !query->execute(sql) && cursor.open(sql);
    if (!ok) {
        error = "cannot open both cursors: " + support::statusText(db.statusVector);
    }
    for (long row = 0; ok && row < 1000 && cursor.fetch() == 0; ++row) {
        if (!query->fetch()) {
            error = "the query ended early";
            ok = false;
            break;
        }
        for (int i = 0; ok && i < cursor.columns(); ++i) {
            const std::string library = query->asString(i);
            const std::string raw(cursor.text(i));
            if (library != raw) {
                error = "row " + std::to_string(row) + " column " + query->columnName(i)
                        + ": asString '" + library + "' but raw '" + raw + "'";
                ok = false;
            }
        }
    }
    query->close();
    support::endQuery(*query, support::TransactionEnd::Commit);
    return ok;
}

/// Runs once per mode and table: "" when the typed reader's values, written as
/// text() writes them, are text()'s on the first 1000 rows.
std::string typedMismatch(Database& db, Table table)
{
    auto query = std::make_unique<Query>();
    std::string error;
    if (query->init(db.statusVector, db) || query->execute(bench::selectAll(table))) {
        error = "cannot open the query: " + support::statusText(db.statusVector);
    } else {
        try {
            bench::typedMatchesText(*query, 1000, error);
        } catch (const std::exception& e) {
            error = std::string("get<T> threw: ") + e.what();
        }
    }
    query->close();
    support::endQuery(*query, support::TransactionEnd::Commit);
    return error;
}

/// What the library's loop does with each column.
enum class LibraryWork {
    AsString,  ///< asString
    Text,      ///< text(): the lossless text
    Getters,   ///< the typed getter of the column's kind
    Typed,     ///< get<T> in the column's natural type
};

/// Cases 3 and 4, text and typed: Query::fetch with asString, text(), each
/// column's typed getter or get<T> in each column's natural type.
void libraryCase(benchmark::State& state, Database& db, Table table, LibraryWork work)
{
    const long expected = bench::fixtureRows();
    const std::string sql = bench::selectAll(table);
    auto query = std::make_unique<Query>();
    if (query->init(db.statusVector, db)) {
        state.SkipWithError(("init: " + support::statusText(db.statusVector)).c_str());
        return;
    }
    std::int64_t rows = 0;
    std::size_t chars = 0;
    std::int64_t integers = 0;
    double reals = 0.0;
    bench::TypedSums sums;
    std::string failure;
    for (auto _ : state) {
        if (query->execute(sql)) {
            failure = "execute: " + support::statusText(db.statusVector);
            break;
        }
        const int columns = query->columnCount();
        const std::vector<Getter> getters = gettersFor(*query);
        const std::vector<bench::Natural> types = bench::naturalTypes(*query);
        long passRows = 0;
        try {
            if (work == LibraryWork::Typed) {
                while (query->fetch()) {
                    bench::readTypedRow(*query, types, sums);
                    ++passRows;
                }
            } else if (work == LibraryWork::Getters) {
                while (query->fetch()) {
                    for (int i = 0; i < columns; ++i) {
                        switch (getters[static_cast<std::size_t>(i)]) {
                        case Getter::Text: chars += query->getText(i).size(); break;
                        case Getter::Varchar: chars += query->getVarchar(i).size(); break;
                        case Getter::Short: integers += query->getShort(i); break;
                        case Getter::Long: integers += query->getLong(i); break;
                        case Getter::Int64: integers += query->getInt64(i); break;
                        case Getter::Float: reals += static_cast<double>(query->getFloat(i)); break;
                        case Getter::Double: reals += query->getDouble(i); break;
                        }
                    }
                    ++passRows;
                }
            } else if (work == LibraryWork::Text) {
                while (query->fetch()) {
                    for (int i = 0; i < columns; ++i) {
                        if (const std::optional<std::string> text = query->text(i)) {
                            chars += text->size();
                        }
                    }
                    ++passRows;
                }
            } else {
                while (query->fetch()) {
                    for (int i = 0; i < columns; ++i) {
                        chars += query->asString(i).size();
                    }
                    ++passRows;
                }
            }
        } catch (const std::exception& e) {
            failure = std::string("getter threw: ") + e.what();
            break;
        }
        if (db.statusVector[1] != 0) {
            failure = "fetch: " + support::statusText(db.statusVector);
            break;
        }
        if (passRows != expected) {
            failure = "fetched " + std::to_string(passRows) + " rows, expected "
                      + std::to_string(expected);
            break;
        }
        rows += passRows;
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(integers);
    benchmark::DoNotOptimize(reals);
    benchmark::DoNotOptimize(sums);
    query->close();
    // The library keeps its statement and transaction; the benchmark ends both.
    support::endQuery(*query, support::TransactionEnd::Commit);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    finish(state, rows);
}

void runCase(benchmark::State& state, Mode mode, Table table, Case c)
{
    std::string error;
    Database* const db = bench::fixtureDatabase(mode, error);
    if (db == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (c == Case::AsString) {
        static std::map<std::pair<Mode, Table>, std::string> checked;
        const auto found = checked.find({mode, table});
        if (found == checked.end()) {
            std::string mismatch;
            sameText(*db, table, mismatch);
            checked[{mode, table}] = mismatch;
            error = mismatch;
        } else {
            error = found->second;
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    if (c == Case::Typed) {
        static std::map<std::pair<Mode, Table>, std::string> checked;
        const auto found = checked.find({mode, table});
        error = found != checked.end() ? found->second
                                       : (checked[{mode, table}] = typedMismatch(*db, table));
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    switch (c) {
    case Case::RawConvert: rawCase(state, *db, table, RawWork::Convert); break;
    case Case::RawReuse: rawCase(state, *db, table, RawWork::ConvertInPlace); break;
    case Case::RawFetch: rawCase(state, *db, table, RawWork::Fetch); break;
    case Case::AsString: libraryCase(state, *db, table, LibraryWork::AsString); break;
    case Case::Text: libraryCase(state, *db, table, LibraryWork::Text); break;
    case Case::Getters: libraryCase(state, *db, table, LibraryWork::Getters); break;
    case Case::Typed: libraryCase(state, *db, table, LibraryWork::Typed); break;
    case Case::Soci:
    case Case::SociTyped:
#ifdef FBQUERY_BENCH_SOCI
        if (const std::int64_t rows
            = bench::sociCase(state, *db, mode, table, c == Case::SociTyped);
            rows >= 0) {
            finish(state, rows);
        }
#endif
        break;
    }
}

/// Rows/s of one case over its repetitions.
struct Rates {
    double best = 0.0;
    double median = 0.0;
};

/// The run's rate: rows/s of a table case, values/s of a value case.
benchmark::UserCounters::const_iterator rateOf(const benchmark::BenchmarkReporter::Run& run)
{
    const auto rows = run.counters.find("rows/s");
    return rows != run.counters.end() ? rows : run.counters.find("coding/s");
}

/// The console table (only the aggregates when there are repetitions), plus
/// every run's rate and whether any case failed.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    CollectingReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        std::vector<Run> shown;
        for (const Run& run : reports) {
            if (run.error_occurred) {
                failed = true;
            } else if (const auto counter = rateOf(run); counter != run.counters.end()) {
                const std::string& name = run.run_name.function_name;
                if (run.run_type == Run::RT_Iteration) {
                    samples[name].push_back(counter->second.value);
                } else if (run.aggregate_name == "median") {
                    medians[name] = counter->second.value;
                }
            }
            // Seven runs a case would bury the aggregates.
            if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1 || run.error_occurred) {
                shown.push_back(run);
            }
        }
        if (!shown.empty()) {
            ConsoleReporter::ReportRuns(shown);
        }
    }

    /// Best and median over the runs seen; only the median aggregate when the
    /// runs themselves were not reported (--benchmark_report_aggregates_only).
    bool rates(const std::string& name, Rates& out) const
    {
        const auto s = samples.find(name);
        if (s != samples.end() && !s->second.empty()) {
            std::vector<double> sorted = s->second;
            std::sort(sorted.begin(), sorted.end());
            out.best = sorted.back();
            out.median = sorted.size() % 2 == 1
                             ? sorted[sorted.size() / 2]
                             : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
            return true;
        }
        if (const auto m = medians.find(name); m != medians.end()) {
            out.best = out.median = m->second;
            return true;
        }
        return false;
    }

    /// Runs of the case run most often: the repetitions, whichever cases a filter kept.
    std::size_t mostRuns() const
    {
        std::size_t most = 0;
        for (const auto& entry : samples) {
            most = std::max(most, entry.second.size());
        }
        return most;
    }

    bool failed = false;

private:
    std::map<std::string, double> medians;
    std::map<std::string, std::vector<double>> samples;
};

std::string nameOf(Mode mode, Table table, Case c)
{
    return std::string(caseKey(c)) + "/" + bench::tableKey(table) + "/" + bench::modeName(mode);
}

constexpr Case allCases[] = {Case::RawConvert, Case::RawReuse, Case::RawFetch, Case::AsString,
                             Case::Text,       Case::Getters,  Case::Typed,
#ifdef FBQUERY_BENCH_SOCI
                             Case::Soci,       Case::SociTyped
#endif
};

void registerAll()
{
    for (Mode mode : {Mode::Embedded, Mode::Tcp}) {
        for (Table table : {Table::Blob, Table::Plain}) {
            for (Case c : allCases) {
                const std::string name = nameOf(mode, table, c);
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [mode, table, c](benchmark::State& s) { runCase(s, mode, table, c); })
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

void printTable(const CollectingReporter& reporter, const char* title, double Rates::*which)
{
    std::printf("\n%-22s", title);
    for (Case c : allCases) {
        std::printf(" %12s", caseKey(c));
    }
    std::printf("\n");
    for (Mode mode : {Mode::Embedded, Mode::Tcp}) {
        for (Table table : {Table::Blob, Table::Plain}) {
            const std::string row
                = std::string(bench::tableLabel(table)) + ", " + bench::modeName(mode);
            std::printf("%-22s", row.c_str());
            for (Case c : allCases) {
                Rates rates;
                if (reporter.rates(nameOf(mode, table, c), rates)) {
                    std::printf(" %12.0f", rates.*which);
                } else {
                    std::printf(" %12s", "-");
                }
            }
            std::printf("\n");
        }
    }
}

/// Rows/s of the insert cases that ran: median and best of each, a line per mode.
void printInsertTable(const CollectingReporter& reporter,
                      const std::vector<bench::InsertCases>& inserts)
{
    std::printf("\n%-16s %22s %22s %22s %22s %22s %22s\n", "inserts, rows/s", "raw (median, best)",
                "library (median, best)", "library_list (med, best)", "alternating (med, best)",
                "library_batch (med, best)", "soci (median, best)");
    for (const bench::InsertCases& mode : inserts) {
        std::printf("%-16s", bench::modeName(mode.mode));
        for (const std::string* name : {&mode.raw, &mode.library, &mode.libraryList,
                                        &mode.alternating, &mode.libraryBatch, &mode.soci}) {
            Rates rates;
            if (!name->empty() && reporter.rates(*name, rates)) {
                std::printf(" %10.0f %11.0f", rates.median, rates.best);
            } else {
                std::printf(" %22s", "-");
            }
        }
        std::printf("\n");
    }
}

/// library/raw and library/soci of the insert cases, the same for the
/// braced-list form, and the batch against the row-by-row library, the raw
/// loop and SOCI, when both cases ran.
void printInsertRatios(const CollectingReporter& reporter,
                       const std::vector<bench::InsertCases>& inserts)
{
    for (const bench::InsertCases& mode : inserts) {
        const std::tuple<const std::string*, const std::string*, const char*> pairs[]
            = {{&mode.library, &mode.raw, "library/raw"},
               {&mode.library, &mode.soci, "library/soci"},
               {&mode.libraryList, &mode.raw, "library_list/raw"},
               {&mode.libraryList, &mode.soci, "library_list/soci"},
               {&mode.alternating, &mode.library, "alternating/library"},
               {&mode.libraryBatch, &mode.library, "library_batch/library"},
               {&mode.libraryBatch, &mode.raw, "library_batch/raw"},
               {&mode.libraryBatch, &mode.soci, "library_batch/soci"}};
        for (const auto& [library, peer, label] : pairs) {
            Rates of;
            Rates against;
            if (!peer->empty() && reporter.rates(*library, of) && reporter.rates(*peer, against)
                && against.best > 0.0 && against.median > 0.0) {
                std::printf("ratio insert %s [%s]: %.2f (medians %.2f)\n", label,
                            bench::modeName(mode.mode), of.best / against.best,
                            of.median / against.median);
            }
        }
    }
}

/// The table cases side by side, then the ratios as the last lines. A ratio
/// uses each case's best pass, the one least disturbed by the rest of the
/// machine; the ratio of the medians follows in parentheses.
void printSummary(const CollectingReporter& reporter, const std::vector<bench::ValueCase>& values,
                  const std::vector<bench::InsertCases>& inserts)
{
    const std::size_t runs = reporter.mostRuns();
    if (runs > 1) {
        printTable(reporter, "rows/s, median", &Rates::median);
        printTable(reporter, ("rows/s, best of " + std::to_string(runs)).c_str(), &Rates::best);
    } else {
        printTable(reporter, "rows/s", &Rates::best);
    }
    printInsertTable(reporter, inserts);
    std::printf("\n");
    // Per value: (to_chars + one string) / asString, so that 1 means equal cost
    // and above 1 a cheaper asString.
    for (const bench::ValueCase& value : values) {
        Rates raw;
        Rates library;
        if (reporter.rates(value.toChars, raw) && reporter.rates(value.asString, library)
            && raw.best > 0.0 && raw.median > 0.0) {
            std::printf("ratio value asString/to_chars+string [%s]: %.2f (medians %.2f)\n",
                        value.column.c_str(), library.best / raw.best, library.median / raw.median);
        }
    }
    // Against the shortest form the target is one of cost: asString's time per
    // value over that of to_chars shortest plus one string.
    for (const bench::ValueCase& value : values) {
        Rates shortest;
        Rates library;
        if (!value.shortest.empty() && reporter.rates(value.shortest, shortest)
            && reporter.rates(value.asString, library) && library.best > 0.0
            && library.median > 0.0) {
            std::printf("cost value asString/(to_chars shortest+string) [%s]: %.2f (medians %.2f;"
                        " target at most 1.50)\n",
                        value.column.c_str(), shortest.best / library.best,
                        shortest.median / library.median);
        }
    }
    for (Mode mode : {Mode::Embedded, Mode::Tcp}) {
        for (Table table : {Table::Blob, Table::Plain}) {
            // 3/1 and 4/1, then 3 against the loop that hands nothing out and
            // against SOCI (printed only when both cases ran), then text()
            // against asString and the raw loop.
            const std::tuple<Case, Case, const char*> ratios[]
                = {{Case::AsString, Case::RawConvert, "asString/raw_convert"},
                   {Case::Getters, Case::RawConvert, "getters/raw_convert"},
                   {Case::AsString, Case::RawReuse, "asString/raw_reuse"},
                   {Case::AsString, Case::Soci, "asString/soci"},
                   {Case::Text, Case::AsString, "text/asString"},
                   {Case::Text, Case::RawConvert, "text/raw_convert"},
                   {Case::Typed, Case::RawFetch, "typed/raw_fetch"},
                   {Case::Typed, Case::SociTyped, "typed/soci_typed"},
                   {Case::Typed, Case::Getters, "typed/getters"}};
            for (const auto& [library, raw, label] : ratios) {
                Rates of;
                Rates against;
                if (reporter.rates(nameOf(mode, table, library), of)
                    && reporter.rates(nameOf(mode, table, raw), against) && against.best > 0.0
                    && against.median > 0.0) {
                    std::printf("ratio %s [%s, %s]: %.2f (medians %.2f)\n", label,
                                bench::tableLabel(table), bench::modeName(mode),
                                of.best / against.best, of.median / against.median);
                }
            }
        }
    }
    printInsertRatios(reporter, inserts);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!bench::prepareEnvironment(error)) {
        std::fprintf(stderr, "fbquery-bench: %s\n", error.c_str());
        return 1;
    }
    registerAll();
    const std::vector<bench::ValueCase> values = bench::registerValueCases();
    const std::vector<bench::InsertCases> inserts = bench::registerInsertCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        bench::dropFixtures();
        return 1;
    }
    CollectingReporter reporter;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
#ifdef FBQUERY_BENCH_SOCI
    // SOCI's own attachments would keep the databases from being dropped.
    bench::endSociSessions();
#endif
    bench::dropFixtures();
    std::fflush(stdout);
    printSummary(reporter, values, inserts);
    std::fflush(stdout);
    if (ran == 0) {
        std::fprintf(stderr, "fbquery-bench: no benchmark matched\n");
        return 1;
    }
    return reporter.failed ? 1 : 0;
}
