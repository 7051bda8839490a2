// Cost of one numeric value as text: asString on a fetched column against
// std::to_chars plus one string construction on the same slot, on the embedded
// engine; for DOUBLE PRECISION and NUMERIC(15,2) also against to_chars's
// shortest form of the same double. The fetch is done once, outside the timed
// loop, so only the conversion is measured.
#include "value_bench.h"

#include "fixture.h"
#include "query_ending.h"
#include "raw_text.h"
#include "slot.h"
#include "status_text.h"

#include <fbquery/query.h>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

using namespace fbquery;

namespace bench {

namespace {

struct NumericColumn {
    const char* name;  ///< column of BENCH_PLAIN, also the benchmark's label
    int type;          ///< type code the column is expected to have
    bool shortest;     ///< also measured against to_chars's shortest form
};

// One per numeric kind the fixture holds: three integer widths, two integers
// with decimal places (text of a double), and the two floating kinds.
constexpr NumericColumn numericColumns[] = {
    {"C_SMALLINT", SQL_SHORT, false}, {"C_INTEGER", SQL_LONG, false},
    {"C_BIGINT", SQL_INT64, false},   {"C_NUM9_2", SQL_LONG, false},
    {"C_NUM15_2", SQL_INT64, true},   {"C_DOUBLE1", SQL_DOUBLE, true},
    {"C_FLOAT", SQL_FLOAT, false},
};

/// What one benchmark does with the fetched value.
enum class Way {
    ToChars,   ///< to_chars with asString's digits into a local buffer, one string
    Shortest,  ///< to_chars's shortest form of the same double, one string
    AsString,  ///< Query::asString
};

const char* wayPrefix(Way way)
{
    switch (way) {
    case Way::ToChars: return "value_to_chars/";
    case Way::Shortest: return "value_shortest/";
    case Way::AsString: return "value_asString/";
    }
    return "";
}

using support::readSlot;

/// What a hand-written loop does with the column: to_chars into a local buffer,
/// then one std::string of the text.
std::string toCharsText(const XSQLVAR& column)
{
    char buffer[rawTextRoom];
    char* end = buffer;
    const char* const slot = column.sqldata;
    switch (column.sqltype & ~1) {
    case SQL_SHORT:
        end = column.sqlscale < 0 ? putScaled(buffer, readSlot<ISC_SHORT>(slot), column.sqlscale)
                                  : putInt(buffer, readSlot<ISC_SHORT>(slot));
        break;
    case SQL_LONG:
        end = column.sqlscale < 0 ? putScaled(buffer, readSlot<ISC_LONG>(slot), column.sqlscale)
                                  : putInt(buffer, readSlot<ISC_LONG>(slot));
        break;
    case SQL_INT64:
        end = column.sqlscale < 0 ? putScaled(
                  buffer, static_cast<double>(readSlot<ISC_INT64>(slot)), column.sqlscale)
                                  : putInt(buffer, readSlot<ISC_INT64>(slot));
        break;
    case SQL_FLOAT: end = putDouble(buffer, readSlot<float>(slot)); break;
    case SQL_DOUBLE: end = putDouble(buffer, readSlot<double>(slot)); break;
    default: break;
    }
    return std::string(buffer, end);
}

/// The double asString writes for a DOUBLE PRECISION or scaled BIGINT column
/// in to_chars's shortest form, then one std::string of the text.
std::string shortestText(const XSQLVAR& column)
{
    char buffer[rawTextRoom];
    const double value
        = (column.sqltype & ~1) == SQL_DOUBLE
              ? readSlot<double>(column.sqldata)
              : scaledDouble(static_cast<double>(readSlot<ISC_INT64>(column.sqldata)),
                             column.sqlscale);
    return std::string(buffer, std::to_chars(buffer, buffer + rawTextRoom, value).ptr);
}

/// A Query holding one fetched row of the column (the 1000th, so that the
/// values have the fixture's usual length); null with a reason when not.
std::unique_ptr<Query> fetchedColumn(Database& db, const NumericColumn& column, std::string& error)
{
    auto query = std::make_unique<Query>();
    const std::string sql = std::string("select ") + column.name
                            + " from BENCH_PLAIN order by C_INTEGER rows 1000 to 1000";
    if (query->init(db.statusVector, db) || query->execute(sql) || !query->fetch()) {
        error = sql + ": " + support::statusText(db.statusVector);
        return nullptr;
    }
    if ((query->sqlda->sqlvar[0].sqltype & ~1) != column.type) {
        error = std::string(column.name) + " has another type code";
        return nullptr;
    }
    const std::string text = query->asString(0);
    if (text != toCharsText(query->sqlda->sqlvar[0])) {
        error = std::string(column.name) + ": asString and to_chars give different text";
        return nullptr;
    }
    if (column.shortest
        && std::strtod(text.c_str(), nullptr)
               != std::strtod(shortestText(query->sqlda->sqlvar[0]).c_str(), nullptr)) {
        error = std::string(column.name) + ": the shortest text is of another double";
        return nullptr;
    }
    return query;
}

/// The timed loop: one string per iteration from text(), inlined. Each
/// string's bytes are handed to the optimiser as used, so that no side's
/// allocation can be elided. Returns the characters seen.
template <typename Text>
std::size_t timedTexts(benchmark::State& state, Text text)
{
    std::size_t chars = 0;
    for (auto _ : state) {
        const std::string value = text();
        benchmark::DoNotOptimize(value.data());
        chars += value.size();
    }
    return chars;
}

void valueCase(benchmark::State& state, const NumericColumn& column, Way way)
{
    std::string error;
    Database* const db = fixtureDatabase(Mode::Embedded, error);
    std::unique_ptr<Query> query = db != nullptr ? fetchedColumn(*db, column, error) : nullptr;
    if (query == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    XSQLVAR* const entry = &query->sqlda->sqlvar[0];
    // The hand-written sides read the slot afresh each time, as asString does.
    std::size_t chars = 0;
    switch (way) {
    case Way::AsString: chars = timedTexts(state, [&query] { return query->asString(0); }); break;
    case Way::ToChars:
        chars = timedTexts(state, [entry] {
            benchmark::DoNotOptimize(entry->sqldata);
            return toCharsText(*entry);
        });
        break;
    case Way::Shortest:
        chars = timedTexts(state, [entry] {
            benchmark::DoNotOptimize(entry->sqldata);
            return shortestText(*entry);
        });
        break;
    }
    benchmark::DoNotOptimize(chars);
    state.counters["coding/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    query->close();
    support::endQuery(*query, support::TransactionEnd::Commit);
}

}  // namespace

std::vector<ValueCase> registerValueCases()
{
    std::vector<ValueCase> cases;
    for (const NumericColumn& column : numericColumns) {
        ValueCase names{column.name, wayPrefix(Way::ToChars) + std::string(column.name),
                        wayPrefix(Way::AsString) + std::string(column.name), ""};
        if (column.shortest) {
            names.shortest = wayPrefix(Way::Shortest) + std::string(column.name);
        }
        for (const Way way : {Way::ToChars, Way::Shortest, Way::AsString}) {
            if (way == Way::Shortest && !column.shortest) {
                continue;
            }
            const std::string name = wayPrefix(way) + std::string(column.name);
            benchmark::RegisterBenchmark(
                name.c_str(), [&column, way](benchmark::State& s) { valueCase(s, column, way); });
        }
        cases.push_back(names);
    }
    return cases;
}

}  // namespace bench
