// SOCI's sessions and its pass over a table.
#include "soci_case.h"

#include "soci_check.h"
#include "soci_reader.h"

#include <soci/firebird/soci-firebird.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

using namespace fbquery;

namespace bench {

namespace {

// Runs the SOCI side of the table benchmark on sessions kept in one map, keyed by mode. sociCase
// takes its session from sociSession, which attaches on first use, then has checkOnce compare the
// values before sociPasses times the reading. A failure travels as text in error and ends as a
// skipped benchmark. endSociSessions empties the map, so a later sociSession call would attach
// again.
std::map<Mode, std::unique_ptr<soci::session>>& sessions()
{
    static std::map<Mode, std::unique_ptr<soci::session>> open;
    return open;
}

/// The value check of a mode and table, made once; "" when SOCI read the same values.
const std::string& checkOnce(Database& db, soci::session& session, Mode mode, Table table)
{
    // Mismatches are cached as well, so a failed pair keeps failing without another read. If the
    // comparison throws, nothing is stored and the next call repeats it.
    static std::map<std::pair<Mode, Table>, std::string> checked;
    const auto found = checked.find({mode, table});
    if (found != checked.end()) {
        return found->second;
    }
    std::string mismatch;
    // An empty string means the values agree, so a failure without a reason needs a text of its
    // own.
    if (!sociReadsSameValues(db, session, table, mismatch) && mismatch.empty()) {
        mismatch = "SOCI's values differ from the raw loop's";
    }
    return checked[{mode, table}] = mismatch;
}

/// The timed passes: rows read, with a reason in error when a pass failed.
std::int64_t sociPasses(benchmark::State& state, soci::session& session, Table table, bool typed,
                        std::string& error)
{
    const long expected = fixtureRows();
    SociReader reader(session, table);
    std::int64_t rows = 0;
    std::size_t chars = 0;
    TypedSums sums;
    for (auto _ : state) {
        if (!reader.execute(error)) {
            break;
        }
        long passRows = 0;
        if (typed) {
            while (reader.fetch(SociReader::Rows::Values)) {
                reader.addValues(sums);
                ++passRows;
            }
        } else {
            while (reader.fetch(SociReader::Rows::Text)) {
                for (int i = 0; i < reader.columns(); ++i) {
                    chars += reader.text(i).size();
                }
                ++passRows;
            }
        }
        if (!reader.error().empty()) {
            error = "fetch: " + reader.error();
            break;
        }
        if (passRows != expected) {
            error = "fetched " + std::to_string(passRows) + " rows, expected "
                    + std::to_string(expected);
            break;
        }
        rows += passRows;
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sums);
    return rows;
}

}  // namespace

soci::session* sociSession(Mode mode, std::string& error)
{
    // The lookup creates a null entry for a new mode. A failed attach leaves it null, so the next
    // call tries again and endSociSessions has to skip such entries.
    std::unique_ptr<soci::session>& session = sessions()[mode];
    if (session) {
        return session.get();
    }
    std::string connect;
    if (!sociConnectString(fixtureLogin(mode), connect)) {
        error = "the fixture's login cannot be written as SOCI's connection string";
        return nullptr;
    }
    try {
        session = std::make_unique<soci::session>(soci::firebird, connect);
    } catch (const std::exception& e) {
        const std::string what = e.what();
        error = what.find("connection string") == std::string::npos
                    ? "SOCI cannot attach: " + what
                    : "SOCI refused its connection string";
        return nullptr;
    }
    return session.get();
}

std::int64_t sociCase(benchmark::State& state, Database& db, Mode mode, Table table, bool typed)
{
    std::string error;
    soci::session* const session = sociSession(mode, error);
    if (session == nullptr) {
        state.SkipWithError(error.c_str());
        return -1;
    }
    std::int64_t rows = 0;
    try {
        error = checkOnce(db, *session, mode, table);
        if (error.empty()) {
            rows = sociPasses(state, *session, table, typed, error);
            session->commit();
        }
    } catch (const std::exception& e) {
        error = std::string("SOCI threw: ") + e.what();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return -1;
    }
    return rows;
}

void endSociSessions()
{
    for (auto& entry : sessions()) {
        if (!entry.second) {
            continue;
        }
        try {
            entry.second->rollback();
        } catch (const std::exception&) {
            // Nothing was open, or the attachment is gone already: the detach decides.
        }
        entry.second.reset();
    }
    sessions().clear();
}

}  // namespace bench
