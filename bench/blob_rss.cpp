// The cost of reading one large text blob into text: how far one call raises
// this process's peak resident memory, and how long it takes. Run it over TCP,
// so that the engine's page cache is not part of the process.
//
// Usage:
//   fbquery-blob-rss make DATABASE USER PASSWORD MIB
//       creates DATABASE with table BIG holding one text blob of MIB MiB
//   fbquery-blob-rss read CALL DATABASE USER PASSWORD
//       reads that blob once with CALL (getBlob, asString, text, rawValue,
//       stream: a BlobReader into a temporary file, or raw: the client's own
//       calls, 65 535-byte reads into a string of the stored length) and
//       prints one line:
//       bytes=... ms=... growth_kb=... ratio=...
#include "database_admin.h"
#include "status_text.h"

#include "query_ending.h"
#include <fbquery/blob_reader.h>
#include <fbquery/database.h>
#include <fbquery/query.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

using namespace fbquery;

namespace {

constexpr int pageSize = 8192;
constexpr std::size_t segmentBytes = 32768;

/// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unreadable.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}

/// Sets the peak to the current resident size, so that the next peak is this call's.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

/// Writes the blob in segments of distinct letters and stores it in BIG.
bool fillBlob(isc_db_handle& db, std::size_t bytes, std::string& error)
{
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    std::string segment(segmentBytes, ' ');
    for (std::size_t i = 0; i < segment.size(); ++i) {
        segment[i] = static_cast<char>('a' + static_cast<char>(i % 26));
    }
    bool ok = isc_start_transaction(status, &tr, 1, &db, 0, nullptr) == 0
              && isc_create_blob2(status, &db, &tr, &blob, &id, 0, nullptr) == 0;
    for (std::size_t written = 0; ok && written < bytes; written += segment.size()) {
        const auto length = static_cast<unsigned short>(std::min(segment.size(), bytes - written));
        ok = isc_put_segment(status, &blob, length, segment.data()) == 0;
    }
    ok = ok && isc_close_blob(status, &blob) == 0;
    XSQLDA input{};
    input.version = SQLDA_VERSION1;
    input.sqln = 1;
    input.sqld = 1;
    input.sqlvar[0].sqltype = SQL_BLOB;
    input.sqlvar[0].sqllen = sizeof id;
    input.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&id);
    ok = ok
         && isc_dsql_execute_immediate(status, &db, &tr, 0, "insert into BIG values (?)",
                                       SQL_DIALECT_V6, &input)
                == 0
         && isc_commit_transaction(status, &tr) == 0;
    if (!ok) {
        error = "cannot store the blob: " + support::statusText(status);
        ISC_STATUS_ARRAY scratch{};
        if (blob != 0) {
            isc_cancel_blob(scratch, &blob);
        }
        if (tr != 0) {
            isc_rollback_transaction(scratch, &tr);
        }
    }
    return ok;
}

int make(const std::string& database, const std::string& user, const std::string& password,
         long mib)
{
    std::string error;
    if (!support::createDatabase(database, user, password, pageSize, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!support::attachDatabase(database, user, password, db, status)) {
        std::fprintf(stderr, "attach: %s\n", support::statusText(status).c_str());
        return 1;
    }
    const bool ok = support::runStatement(db, "create table BIG (B blob sub_type text)", error)
                    && fillBlob(db, static_cast<std::size_t>(mib) << 20, error);
    if (!ok) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    isc_detach_database(status, &db);
    return ok ? 0 : 1;
}

/// The blob through a BlobReader into a temporary file; the bytes written,
/// or -1 when a read or a write failed.
long long streamToFile(Query& query)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    BlobReader reader;
    if (file == nullptr || reader.open(query, 0)) {
        return -1;
    }
    long long bytes = 0;
    std::string_view piece;
    while (!reader.read(piece) && !piece.empty()) {
        if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
            return -1;
        }
        bytes += static_cast<long long>(piece.size());
    }
    return reader.atEnd() ? bytes : -1;
}

/// The floor for a whole-blob read: the blob of the current row through the
/// client's calls alone, in the largest reads, into a string already of the
/// stored length. The bytes read, or -1 when a call failed.
long long rawRead(Query& query, long long stored)
{
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    std::memcpy(&id, query.sqlda->sqlvar[0].sqldata, sizeof id);
    if (isc_open_blob2(status, &query.dbHandle, &query.trHandle, &blob, &id, 0, nullptr) != 0) {
        return -1;
    }
    std::string bytes(static_cast<std::size_t>(stored), '\0');
    std::size_t received = 0;
    bool ended = false;
    while (!ended && received < bytes.size()) {
        const auto wanted
            = static_cast<unsigned short>(std::min<std::size_t>(65535, bytes.size() - received));
        unsigned short length = 0;
        if (isc_get_segment(status, &blob, &length, wanted, &bytes[received]) != 0
            && status[1] != isc_segment) {
            ended = true;
        }
        received += length;
    }
    return isc_close_blob(status, &blob) == 0 ? static_cast<long long>(received) : -1;
}

/// The blob's text as CALL gives it; its size, or -1 for an unknown CALL.
long long readWith(Query& query, const std::string& call, long long stored)
{
    if (call == "raw") {
        return rawRead(query, stored);
    }
    if (call == "getBlob") {
        return static_cast<long long>(query.getBlob(0).size());
    }
    if (call == "asString") {
        return static_cast<long long>(query.asString(0).size());
    }
    if (call == "text") {
        return static_cast<long long>(query.text(0).value().size());
    }
    if (call == "stream") {
        return streamToFile(query);
    }
    if (call == "rawValue") {
        query.rawValue(&query.sqlda->sqlvar[0]);
        return static_cast<long long>(query.convertedText.size());
    }
    return -1;
}

int read(const std::string& call, const std::string& database, const std::string& user,
         const std::string& password)
{
    Database db{};
    if (db.connect(user.c_str(), password.c_str(), database.c_str())) {
        std::fprintf(stderr, "attach: %s\n", support::statusText(db.statusVector).c_str());
        return 1;
    }
    auto query = std::make_unique<Query>();
    int result = 1;
    if (query->init(db.statusVector, db) || query->execute("select B, octet_length(B) from BIG")
        || !query->fetch()) {
        std::fprintf(stderr, "select: %s\n", support::statusText(db.statusVector).c_str());
    } else {
        const long long expected = query->getInt64(1);
        const bool reset = resetPeak();
        const long before = reset ? statusKb("VmRSS") : statusKb("VmHWM");
        const auto start = std::chrono::steady_clock::now();
        const long long bytes = readWith(*query, call, expected);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const long growth = statusKb("VmHWM") - before;
        if (bytes != expected) {
            std::fprintf(stderr, "%s gave %lld bytes of the %lld stored\n", call.c_str(), bytes,
                         expected);
        } else {
            const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
            std::printf("%s bytes=%lld ms=%.0f growth_kb=%ld ratio=%.2f%s\n", call.c_str(), bytes,
                        ms, growth,
                        static_cast<double>(growth) * 1024.0 / static_cast<double>(bytes),
                        reset ? "" : " (peak not resettable: growth over the earlier peak)");
            result = 0;
        }
    }
    query->close();
    support::endQuery(*query, support::TransactionEnd::Commit);
    db.disconnect();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool making = argc == 6 && std::strcmp(argv[1], "make") == 0;
    const bool reading = argc == 6 && std::strcmp(argv[1], "read") == 0;
    if (!making && !reading) {
        std::fprintf(stderr,
                     "usage: %s make DATABASE USER PASSWORD MIB\n"
                     "       %s read CALL DATABASE USER PASSWORD\n",
                     argv[0], argv[0]);
        return 2;
    }
    // Keep the password out of the process list once it is copied.
    char* const passwordArgument = argv[making ? 4 : 5];
    const std::string password = passwordArgument;
    std::memset(passwordArgument, 'x', std::strlen(passwordArgument));
    if (making) {
        return make(argv[2], argv[3], password, std::atol(argv[5]));
    }
    return read(argv[2], argv[3], argv[4], password);
}
