// Attaches and detaches, nothing else: the baseline that the demo's peak RSS is
// compared with. With --query SQL it also runs one Query over SQL and prints
// that Query's own footprint and the resident growth its run caused.
//
// Usage: fbquery-rss-probe USER PASSWORD DATABASE [--query SQL]
#include "connection/database.h"
#include "query/query.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

/// VmRSS of this process in kB, 0 when /proc is unavailable.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

int runQuery(Database& db, const char* sql)
{
    const long before = residentKb();
    auto query = std::make_unique<Query>();
    if (query->init(db.statusVector, db) || query->execute(sql)) {
        std::fprintf(stderr, "query failed: error %ld\n", static_cast<long>(db.statusVector[1]));
        return 1;
    }
    long rows = 0;
    std::size_t chars = 0;
    while (query->fetch()) {
        for (int i = 0; i < query->columnCount(); ++i) {
            chars += query->asString(i).size();
        }
        ++rows;
    }
    const std::size_t descriptor = XSQLDA_LENGTH(query->sqlda->sqln);
    const std::size_t text = query->convertedText.capacity();
    const long after = residentKb();
    std::printf("query: %ld rows, %zu characters\n", rows, chars);
    std::printf("query footprint: sizeof(Query) %zu B (row buffer %d B) + descriptor %zu B"
                " (%d entries) + conversion text %zu B = %zu B\n",
                sizeof(Query), rowBufferSize, descriptor, static_cast<int>(query->sqlda->sqln),
                text, sizeof(Query) + descriptor + text);
    std::printf("query resident growth (Query, statement, fetched rows): %ld kB\n",
                after - before);
    query->close();
    isc_dsql_free_statement(db.statusVector, &query->stmtHandle, DSQL_drop);
    if (query->trHandle != 0) {
        isc_commit_transaction(db.statusVector, &query->trHandle);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--query") == 0)) {
        std::fprintf(stderr, "usage: %s USER PASSWORD DATABASE [--query SQL]\n", argv[0]);
        return 2;
    }
    Database db{};
    if (db.connect(argv[1], argv[2], argv[3])) {
        std::fprintf(stderr, "attach failed: error %ld\n", static_cast<long>(db.statusVector[1]));
        return 1;
    }
    const int result = argc == 6 ? runQuery(db, argv[5]) : 0;
    db.disconnect();
    if (db.statusVector[1] != 0) {
        std::fprintf(stderr, "detach failed: error %ld\n", static_cast<long>(db.statusVector[1]));
        return 1;
    }
    return result;
}
