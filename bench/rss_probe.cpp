// The baselines that the demo's peak RSS is compared with. By default it only
// attaches and detaches. With --raw-demo it also does the demo's database work
// straight through the client API: three statements, each in a transaction of
// its own, run the demo's update and select, and the first row of each select is
// fetched with its blobs read. With --query SQL it runs one Query over SQL and
// prints that Query's own footprint and the resident growth its run caused.
//
// Usage: fbquery-rss-probe USER PASSWORD DATABASE [--raw-demo | --query SQL]
#include "query_ending.h"
#include <fbquery/database.h>
#include <fbquery/query.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace fbquery;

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
    // The row's slots end with the last column's indicator.
    std::ptrdiff_t rowBytes = 0;
    if (const int columns = query->columnCount(); columns > 0) {
        const XSQLVAR& last = query->sqlda->sqlvar[columns - 1];
        rowBytes
            = reinterpret_cast<const char*>(last.sqlind) + sizeof(ISC_SHORT) - query->rowBuffer;
    }
    const long after = residentKb();
    std::printf("query: %ld rows, %zu characters\n", rows, chars);
    std::printf("query footprint: sizeof(Query) %zu B + row buffer %d B (the row's slots use"
                " %td B of it) + descriptor %zu B (%d entries) + conversion text %zu B\n",
                sizeof(Query), rowBufferSize, rowBytes, descriptor,
                static_cast<int>(query->sqlda->sqln), text);
    std::printf("query resident growth (Query, statement, fetched rows): %ld kB\n", after - before);
    query->close();
    support::endQuery(*query, support::TransactionEnd::Commit);
    return 0;
}

/// One of the demo's three statements, done with the client API alone. Like the
/// demo's Query, it drops its statement and commits its select's transaction
/// when it goes, before the demo's detach.
class RawStatement {
public:
    explicit RawStatement(isc_db_handle db) : db_(db) {}
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    ~RawStatement()
    {
        ISC_STATUS scratch[ISC_STATUS_LENGTH]{};
        if (stmt_ != 0) {
            isc_dsql_free_statement(scratch, &stmt_, DSQL_drop);
        }
        if (tr_ != 0) {
            isc_commit_transaction(scratch, &tr_);
        }
        std::free(descriptor_);
    }

    /// Runs the update, commits it, then opens the select and fetches its first row.
    bool run(const std::string& update, const char* select)
    {
        return allocate() && execute(update.c_str(), nullptr) && commit()
               && execute(select, describe(select)) && fetchFirst();
    }

    bool closeCursor() { return isc_dsql_free_statement(status, &stmt_, DSQL_close) == 0; }

    ISC_STATUS status[ISC_STATUS_LENGTH]{};

private:
    bool allocate()
    {
        descriptor_ = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(1)));
        if (descriptor_ == nullptr) {
            return false;
        }
        descriptor_->version = SQLDA_VERSION1;
        descriptor_->sqln = 1;
        return isc_dsql_allocate_statement(status, &db_, &stmt_) == 0;
    }

    bool begin()
    {
        return tr_ != 0 || isc_start_transaction(status, &tr_, 1, &db_, 0, nullptr) == 0;
    }

    bool commit() { return isc_commit_transaction(status, &tr_) == 0; }

    /// Prepares sql with a descriptor wide enough for its columns and lays out
    /// their slots; the descriptor, or null when that failed.
    XSQLDA* describe(const char* sql)
    {
        if (!begin()
            || isc_dsql_prepare(status, &tr_, &stmt_, 0, sql, SQL_DIALECT_V6, descriptor_)) {
            return nullptr;
        }
        const short columns = descriptor_->sqld;
        if (columns > descriptor_->sqln) {
            auto* wider = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(columns)));
            if (wider == nullptr) {
                return nullptr;
            }
            std::free(descriptor_);
            descriptor_ = wider;
            descriptor_->version = SQLDA_VERSION1;
            descriptor_->sqln = columns;
            if (isc_dsql_describe(status, &stmt_, SQLDA_VERSION1, descriptor_) != 0) {
                return nullptr;
            }
        }
        std::size_t words = 0;
        for (short i = 0; i < columns; ++i) {
            words += (static_cast<std::size_t>(descriptor_->sqlvar[i].sqllen) + 2 + 7) / 8;
        }
        slots_.assign(words, 0);
        indicators_.assign(static_cast<std::size_t>(columns), 0);
        char* slot = reinterpret_cast<char*>(slots_.data());
        for (short i = 0; i < columns; ++i) {
            XSQLVAR& column = descriptor_->sqlvar[i];
            column.sqldata = slot;
            column.sqlind = &indicators_[static_cast<std::size_t>(i)];
            slot += (static_cast<std::size_t>(column.sqllen) + 2 + 7) / 8 * 8;
        }
        return descriptor_;
    }

    /// Runs sql, prepared here unless output says describe() did it already.
    bool execute(const char* sql, XSQLDA* output)
    {
        if (output == nullptr
            && (!begin()
                || isc_dsql_prepare(status, &tr_, &stmt_, 0, sql, SQL_DIALECT_V6, nullptr))) {
            return false;
        }
        return isc_dsql_execute(status, &tr_, &stmt_, SQLDA_VERSION1, nullptr) == 0;
    }

    /// Fetches the first row and reads its blobs, as the demo's listing does.
    bool fetchFirst()
    {
        if (isc_dsql_fetch(status, &stmt_, SQLDA_VERSION1, descriptor_) != 0) {
            return false;
        }
        for (short i = 0; i < descriptor_->sqld; ++i) {
            const XSQLVAR& column = descriptor_->sqlvar[i];
            if ((column.sqltype & ~1) == SQL_BLOB && !readBlob(column)) {
                return false;
            }
        }
        return true;
    }

    bool readBlob(const XSQLVAR& column)
    {
        ISC_QUAD id;
        std::memcpy(&id, column.sqldata, sizeof id);
        isc_blob_handle blob = 0;
        if (isc_open_blob(status, &db_, &tr_, &blob, &id) != 0) {
            return false;
        }
        char segment[80];
        unsigned short length = 0;
        while (isc_get_segment(status, &blob, &length, sizeof segment, segment) == 0
               || status[1] == isc_segment) {
        }
        const bool ended = status[1] == isc_segstr_eof;
        return isc_close_blob(status, &blob) == 0 && ended;
    }

    isc_db_handle db_;
    isc_tr_handle tr_{};
    isc_stmt_handle stmt_{};
    XSQLDA* descriptor_{};
    std::vector<std::uint64_t> slots_;
    std::vector<short> indicators_;
};

int runRawDemo(Database& db)
{
    RawStatement statements[]
        = {RawStatement(db.dbHandle), RawStatement(db.dbHandle), RawStatement(db.dbHandle)};
    int result = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string update = "update VESK set V0='abc" + std::to_string(i) + "'";
        if (!statements[i].run(update, "select * from VESK")) {
            std::fprintf(stderr, "statement %d failed: error %ld\n", i + 1,
                         static_cast<long>(statements[i].status[1]));
            result = 1;
        }
    }
    for (RawStatement& statement : statements) {
        if (!statement.closeCursor()) {
            result = 1;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool rawDemo = argc == 5 && std::strcmp(argv[4], "--raw-demo") == 0;
    const bool oneQuery = argc == 6 && std::strcmp(argv[4], "--query") == 0;
    if (argc != 4 && !rawDemo && !oneQuery) {
        std::fprintf(stderr, "usage: %s USER PASSWORD DATABASE [--raw-demo | --query SQL]\n",
                     argv[0]);
        return 2;
    }
    const std::string password = argv[2];
    // Keep the password out of the process list once it is copied, as the demo does.
    std::memset(argv[2], 'x', std::strlen(argv[2]));
    Database db{};
    if (db.connect(argv[1], password.c_str(), argv[3])) {
        std::fprintf(stderr, "attach failed: error %ld\n", static_cast<long>(db.statusVector[1]));
        return 1;
    }
    int result = 0;
    if (rawDemo) {
        result = runRawDemo(db);
    } else if (oneQuery) {
        result = runQuery(db, argv[5]);
    }
    db.disconnect();
    if (db.statusVector[1] != 0) {
        std::fprintf(stderr, "detach failed: error %ld\n", static_cast<long>(db.statusVector[1]));
        return 1;
    }
    return result;
}
