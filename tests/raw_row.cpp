// Rows read through the raw client API (raw_row.h).
#include "raw_row.h"

#include "client_faults.h"
#include "database_admin.h"
#include "status_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace fbtest {

namespace {

constexpr unsigned short dialect = 3;
constexpr short columnRoom = 64;

// The block comes from calloc, so it must go back through free, not the default delete.
struct SqldaDeleter {
    void operator()(XSQLDA* sqlda) const { std::free(sqlda); }
};

std::unique_ptr<XSQLDA, SqldaDeleter> newSqlda(short columns)
{
    // XSQLDA_LENGTH sizes one block for the header and all the column entries. calloc zeroes it,
    // so the data and indicator pointers start null. sqln tells the client how many entries it may
    // fill.
    auto* sqlda = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(columns)));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = columns;
    return std::unique_ptr<XSQLDA, SqldaDeleter>(sqlda);
}

/// A transaction and a statement, undone on every path.
struct Work {
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    // The statement is dropped before its transaction ends. A successful commit zeroes tr, so only
    // unfinished work is rolled back here.
    ~Work()
    {
        ISC_STATUS_ARRAY status{};
        if (stmt != 0) {
            isc_dsql_free_statement(status, &stmt, DSQL_drop);
        }
        if (tr != 0) {
            isc_rollback_transaction(status, &tr);
        }
    }
};

}  // namespace

RawSession::RawSession(const std::string& location, const std::string& user,
                       const std::string& password)
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    if (!support::attachDatabase(location, user, password, db_, status)) {
        ADD_FAILURE() << "cannot attach to " << location << ": " << support::statusText(status);
        // Keeps attached() false and stops the destructor from detaching.
        db_ = 0;
    }
}

RawSession::~RawSession()
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    if (db_ != 0) {
        isc_detach_database(status, &db_);
    }
}

bool RawSession::execute(const std::string& sql)
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    Work work;
    // The chain stops at the first call that fails, so status still holds that call's error when
    // the message is built.
    if (isc_start_transaction(status, &work.tr, 1, &db_, 0, nullptr) != 0
        || isc_dsql_execute_immediate(status, &db_, &work.tr, 0, sql.c_str(), dialect, nullptr) != 0
        || isc_commit_transaction(status, &work.tr) != 0) {
        ADD_FAILURE() << sql << ": " << support::statusText(status);
        return false;
    }
    return true;
}

std::string RawSession::prepareError(const std::string& sql)
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    Work work;
    const auto sqlda = newSqlda(columnRoom);
    if (isc_start_transaction(status, &work.tr, 1, &db_, 0, nullptr) != 0
        || isc_dsql_allocate_statement(status, &db_, &work.stmt) != 0) {
        ADD_FAILURE() << support::statusText(status);
        // Not empty, because an empty result means that the server took the statement.
        return "no statement";
    }
    // A refusal here is the result asked for, so unlike the setup above it does not fail the test.
    // The statement is never executed.
    if (isc_dsql_prepare(status, &work.tr, &work.stmt, 0, sql.c_str(), dialect, sqlda.get()) != 0) {
        return support::statusText(status);
    }
    return {};
}

// Prepares, binds a buffer to each described column, executes and fetches once. Work then rolls
// back, so anything the select changed is not kept.
std::vector<RawColumn> RawSession::firstRow(const std::string& sql)
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    Work work;
    const auto sqlda = newSqlda(columnRoom);
    if (isc_start_transaction(status, &work.tr, 1, &db_, 0, nullptr) != 0
        || isc_dsql_allocate_statement(status, &db_, &work.stmt) != 0
        || isc_dsql_prepare(status, &work.tr, &work.stmt, 0, sql.c_str(), dialect, sqlda.get())
               != 0) {
        ADD_FAILURE() << sql << ": " << support::statusText(status);
        return {};
    }
    const short count = sqlda->sqld;
    std::vector<std::vector<char>> buffers(static_cast<std::size_t>(count));
    std::vector<short> indicators(static_cast<std::size_t>(count));
    for (short i = 0; i < count; ++i) {
        XSQLVAR& var = sqlda->sqlvar[i];
        // sqllen leaves out the two-byte length word that precedes a VARCHAR's text: a sqllen of
        // 20 needs 22 bytes. Other types just get two spare bytes.
        buffers[static_cast<std::size_t>(i)].resize(static_cast<std::size_t>(var.sqllen) + 2);
        var.sqldata = buffers[static_cast<std::size_t>(i)].data();
        var.sqlind = &indicators[static_cast<std::size_t>(i)];
    }
    // No parameters are passed, so the select must have no markers. A fetch that finds no row
    // returns 100, so an empty result fails the test too.
    if (isc_dsql_execute(status, &work.tr, &work.stmt, dialect, nullptr) != 0
        || isc_dsql_fetch(status, &work.stmt, dialect, sqlda.get()) != 0) {
        ADD_FAILURE() << sql << ": no row: " << support::statusText(status);
        return {};
    }
    std::vector<RawColumn> row;
    for (short i = 0; i < count; ++i) {
        const XSQLVAR& var = sqlda->sqlvar[i];
        RawColumn column;
        // The lowest bit says the column may be null: 449 becomes 448, SQL_VARYING.
        column.type = var.sqltype & ~1;
        column.subtype = var.sqlsubtype;
        column.scale = var.sqlscale;
        column.length = var.sqllen;
        // The indicator counts only when the nullable bit is set; a negative value then means
        // null.
        column.null = (var.sqltype & 1) != 0 && indicators[static_cast<std::size_t>(i)] < 0;
        const char* data = var.sqldata;
        std::size_t size = static_cast<std::size_t>(var.sqllen);
        // For 'abc' in a VARCHAR with sqllen 20, the length word holds 3, so three bytes after it
        // are copied and the unused rest is left out.
        if (column.type == SQL_VARYING) {
            unsigned short used = 0;
            std::memcpy(&used, data, sizeof used);
            data += sizeof used;
            size = used;
        }
        // Bytes are copied for a null column too, so callers must look at null first.
        column.bytes.assign(data, data + size);
        row.push_back(std::move(column));
    }
    return row;
}

}  // namespace fbtest
