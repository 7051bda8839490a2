// Creates, fills and drops test databases through the raw client API.
#include "scratch_database.h"

#include "client_faults.h"
#include "database_admin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace fbtest {
namespace {

constexpr short dialect = 3;
constexpr int pageSize = 4096;

void removeFile(const std::string& file)
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

std::string describeFailure(const std::string& what, const ISC_STATUS* status)
{
    return what + ": " + statusText(status);
}

// Handles of one piece of work, undone when it ends early: an open blob is
// cancelled, an open transaction rolled back, the attachment detached.
struct Session {
    // The client zeroes a handle when its work is finished, so zero tells the destructor that
    // there is nothing to undo.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_blob_handle blob = 0;

    Session() = default;
    // A copy would hold the same handles and release them a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Goes from the innermost handle outwards, since the attachment cannot be detached while its
    // transaction is active.
    ~Session()
    {
        ISC_STATUS_ARRAY status{};
        if (blob != 0) {
            isc_cancel_blob(status, &blob);
        }
        if (tr != 0) {
            isc_rollback_transaction(status, &tr);
        }
        if (db != 0) {
            isc_detach_database(status, &db);
        }
    }
};

}  // namespace

ScratchDatabase::ScratchDatabase(std::string location, Credentials owner,
                                 const std::string& characterSet)
    : location_(std::move(location)), owner_(std::move(owner))
{
    const faults::Untracked untracked;
    // Clears a file left at this location, so that the creation does not meet an old database.
    removeFile(localFile(location_));
    if (!support::createDatabase(location_, owner_.user, owner_.password, pageSize, error_,
                                 characterSet)) {
        // Fails the test without throwing, so the object exists even without a database; created()
        // must be checked before the helpers are used.
        ADD_FAILURE() << error_;
        return;
    }
    created_ = true;
}

// databaseLocation() makes the folder while the arguments are evaluated, before the other
// constructor creates the database in it. The character set stays at its default, NONE.
ScratchDatabase::ScratchDatabase()
    : ScratchDatabase(databaseLocation(uniqueDatabaseName()), credentials())
{}

ScratchDatabase::~ScratchDatabase()
{
    const faults::Untracked untracked;
    if (created_) {
        // Fails while a test still holds an attachment; the file goes anyway.
        ISC_STATUS_ARRAY status{};
        Session session;
        std::string ignored;
        // A failed attachment is passed over in silence, and the removal below still takes place.
        if (attach(status, &session.db)) {
            support::dropDatabase(session.db, ignored);
        }
    }
    removeFile(localFile(location_));
}

bool ScratchDatabase::attach(ISC_STATUS* status, isc_db_handle* db) const
{
    return support::attachDatabase(location_, owner_.user, owner_.password, *db, status);
}

// The message is built while the caller's Session is still open; the clean-up that follows uses
// its own status vector and cannot alter it.
bool ScratchDatabase::fail(const std::string& what, const ISC_STATUS* status) const
{
    ADD_FAILURE() << describeFailure(what, status);
    return false;
}

// The braces matter: they pick the list overload, where exec(sql) would recurse.
bool ScratchDatabase::exec(const std::string& sql) const { return exec({sql}); }

bool ScratchDatabase::exec(std::initializer_list<std::string> statements) const
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    Session session;
    if (!attach(status, &session.db)) {
        return fail("cannot attach to " + location_, status);
    }
    // Statements before a failing one are already committed and stay in the database. An empty
    // list only tests the attachment and returns true.
    for (const std::string& sql : statements) {
        std::string error;
        if (!support::runStatement(session.db, sql, error)) {
            ADD_FAILURE() << error;
            return false;
        }
    }
    return true;
}

// Creates, fills and closes the blob, then binds its id and commits, all in one transaction: the
// id is temporary until a row stores it. On an early return the Session cancels an open blob and
// rolls back.
bool ScratchDatabase::insertBlobSegments(const std::string& insertSql,
                                         const std::vector<std::string>& segments) const
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    Session session;
    if (!attach(status, &session.db)) {
        return fail("cannot attach to " + location_, status);
    }
    if (isc_start_transaction(status, &session.tr, 1, &session.db, 0, nullptr) != 0) {
        return fail("cannot start a transaction", status);
    }
    ISC_QUAD blobId{};
    if (isc_create_blob2(status, &session.db, &session.tr, &session.blob, &blobId, 0, nullptr)
        != 0) {
        return fail("cannot create a blob", status);
    }
    for (const std::string& segment : segments) {
        // Must come before the cast to unsigned short, which would turn 65537 into 1 and write a
        // single byte.
        if (segment.size() > 65535) {
            ADD_FAILURE() << "a blob segment holds at most 65535 bytes, not " << segment.size();
            return false;
        }
        if (isc_put_segment(status, &session.blob, static_cast<unsigned short>(segment.size()),
                            segment.data())
            != 0) {
            return fail("cannot write a blob segment", status);
        }
    }
    if (isc_close_blob(status, &session.blob) != 0) {
        return fail("cannot close the blob", status);
    }
    XSQLDA input{};
    input.version = SQLDA_VERSION1;
    input.sqln = 1;
    input.sqld = 1;
    // Without the null flag in the type code no indicator is read, so sqlind needs no value.
    input.sqlvar[0].sqltype = SQL_BLOB;
    input.sqlvar[0].sqllen = sizeof(ISC_QUAD);
    // Points at the local blobId, which must live until the statement has run.
    input.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&blobId);
    if (isc_dsql_execute_immediate(status, &session.db, &session.tr, 0, insertSql.c_str(), dialect,
                                   &input)
        != 0) {
        return fail("cannot run " + insertSql, status);
    }
    // A successful commit zeroes the transaction handle, so the Session has only the attachment
    // left to detach.
    if (isc_commit_transaction(status, &session.tr) != 0) {
        return fail("cannot commit " + insertSql, status);
    }
    return true;
}

}  // namespace fbtest
