// Creates, fills and drops test databases through the raw client API.
#include "fixture.h"

#include "client_faults.h"
#include "database_admin.h"
#include "environment.h"
#include "status_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fbtest {
namespace {

// The server's view of its folder; the server runs on this machine as user
// firebird, so the folder is world-writable and sticky like /tmp.
constexpr const char* serverFolder = "/tmp/fbquery-server-tests";
constexpr const char* embeddedPassword = "embedded";
constexpr short dialect = 3;
constexpr int pageSize = 4096;

// A password that cannot be read marks the current test as failed, but the function still returns,
// so the caller goes on and its attachment is then likely to fail as well.
std::string serverPassword()
{
    std::string password;
    std::string error;
    if (!support::readSysdbaPassword(support::passwordFile(), password, error)) {
        ADD_FAILURE() << error << "; server tests need it";
    }
    return password;
}

// Neither result is checked: mkdir reports an error whenever the folder already exists. With a
// umask of 022 mkdir alone would leave mode 01755. The sticky bit lets a file be deleted only by
// its owner, the folder's owner or root, so the user who first made the folder can also remove
// files the server created in it.
void ensureFolder(const std::string& folder)
{
    ::mkdir(folder.c_str(), 01777);
    // mkdir applies the umask; the server's user must still be able to write.
    ::chmod(folder.c_str(), 01777);
}

std::string embeddedFolder()
{
    return std::filesystem::temp_directory_path().string() + "/fbquery-embedded-tests";
}

// The file behind a connection string: the part after "host:" for the server.
std::string localFile(const std::string& location)
{
    if (!isServer()) {
        return location;
    }
    const auto colon = location.find(':');
    // The first colon ends the host: in "localhost:/tmp/x.fdb" it is at index 9, so substr(10)
    // gives "/tmp/x.fdb".
    return colon == std::string::npos ? location : location.substr(colon + 1);
}

void removeFile(const std::string& file)
{
    // With an error_code argument remove does not throw for a file it cannot delete, and a missing
    // file is no error, so callers need not know whether the file exists.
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
    // Zero means no handle. The client sets a handle back to zero once the blob is closed, the
    // transaction committed or the attachment detached, so the destructor touches only what is
    // still open.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_blob_handle blob = 0;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // The order matters: a blob belongs to its transaction, and an attachment with an active
    // transaction refuses to detach. Errors go to a local vector and are dropped.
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

bool isServer()
{
    const std::string target = support::environmentOr("FBQUERY_TEST_TARGET", "embedded");
    if (target == "server") {
        return true;
    }
    // An unknown value fails the test and then counts as embedded. The variable is read again on
    // each call, so one wrong value can add several failures to a test.
    if (target != "embedded") {
        ADD_FAILURE() << "FBQUERY_TEST_TARGET must be embedded or server, not " << target;
    }
    return false;
}

Credentials credentials()
{
    if (isServer()) {
        return {"SYSDBA", serverPassword()};
    }
    return {"SYSDBA", embeddedPassword};
}

std::string statusText(const ISC_STATUS* status)
{
    const faults::Untracked untracked;
    return support::statusText(status);
}

// Creates the target's folder as a side effect, so a database can be created at the returned
// location at once.
std::string databaseLocation(const std::string& fileName)
{
    if (isServer()) {
        ensureFolder(serverFolder);
        return support::serverHost() + ":" + serverFolder + "/" + fileName;
    }
    const std::string folder = embeddedFolder();
    ensureFolder(folder);
    return folder + "/" + fileName;
}

std::string uniqueDatabaseName()
{
    static std::atomic<int> counter{0};
    // Null when no test is running, for example in a global set-up; the name then starts with
    // "global".
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string full
        = test == nullptr ? "global" : std::string(test->test_suite_name()) + "." + test->name();
    std::string name;
    for (const char c : full) {
        // Names of parameterised tests contain slashes, which would act as folders in the path:
        // "Rows/Suite.Test/Code530" becomes "Rows_Suite.Test_Code530".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                           || (c >= '0' && c <= '9') || c == '-' || c == '.';
        name += plain ? c : '_';
    }
    // Long names are cut; the hash of the full name keeps them apart.
    name = name.substr(0, 40);
    std::uint32_t hash = 2166136261u;
    for (const char c : full) {
        // Hashes the full name, not the cut one. The cast keeps bytes above 127 from being
        // sign-extended, and the unsigned product wraps modulo 2^32 by definition.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    // The longest suffix takes 9 characters for the hash, 21 for the process id, 12 for the
    // counter, 4 for the extension and 1 for the terminator, 47 in all. A whole name therefore has
    // at most 40 + 46 = 86 characters.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%08x-%ld-%d.fdb", static_cast<unsigned>(hash),
                  static_cast<long>(::getpid()), ++counter);
    return name + suffix;
}

ScratchDatabase::ScratchDatabase(std::string location, Credentials owner)
    : location_(std::move(location)), owner_(std::move(owner))
{
    const faults::Untracked untracked;
    // Clears a file left at this location before creating the new one.
    removeFile(localFile(location_));
    if (!support::createDatabase(location_, owner_.user, owner_.password, pageSize, error_)) {
        ADD_FAILURE() << error_;
        return;
    }
    created_ = true;
}

ScratchDatabase::ScratchDatabase()
    : ScratchDatabase(databaseLocation(uniqueDatabaseName()), credentials())
{}

ScratchDatabase::~ScratchDatabase()
{
    const faults::Untracked untracked;
    // Without a created database there is nothing to attach to, but the file is still removed
    // below in case a failed creation left one.
    if (created_) {
        // Fails while a test still holds an attachment; the file goes anyway.
        ISC_STATUS_ARRAY status{};
        // If the attachment outlives the drop, this Session detaches it at the end of the block,
        // before the file is removed.
        Session session;
        std::string ignored;
        if (attach(status, &session.db)) {
            support::dropDatabase(session.db, ignored);
        }
    }
    removeFile(localFile(location_));
}

// Leaves reporting to the caller, because the destructor ignores a failure that the helpers must
// turn into a test failure.
bool ScratchDatabase::attach(ISC_STATUS* status, isc_db_handle* db) const
{
    return support::attachDatabase(location_, owner_.user, owner_.password, *db, status);
}

// Always returns false, so that a helper can report and leave in one statement.
bool ScratchDatabase::fail(const std::string& what, const ISC_STATUS* status) const
{
    ADD_FAILURE() << describeFailure(what, status);
    return false;
}

// The braces select the initializer_list overload; a plain exec(sql) would call itself without
// end.
bool ScratchDatabase::exec(const std::string& sql) const { return exec({sql}); }

bool ScratchDatabase::exec(std::initializer_list<std::string> statements) const
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    Session session;
    if (!attach(status, &session.db)) {
        return fail("cannot attach to " + location_, status);
    }
    for (const std::string& sql : statements) {
        std::string error;
        if (!support::runStatement(session.db, sql, error)) {
            ADD_FAILURE() << error;
            return false;
        }
    }
    return true;
}

// Blob and insert share one transaction, because a new blob's id is only temporary until a row of
// that transaction stores it. Any early return leaves the Session to roll back, so neither blob
// nor row remains.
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
        // The client takes the length as an unsigned short; without this check a segment of 65536
        // bytes would be cast to length 0.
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
    // The blob must be complete before its id is bound. With no segments this yields an empty
    // blob, not NULL.
    if (isc_close_blob(status, &session.blob) != 0) {
        return fail("cannot close the blob", status);
    }
    // XSQLDA already contains room for one sqlvar, enough for the single marker, so no larger
    // block is allocated.
    XSQLDA input{};
    input.version = SQLDA_VERSION1;
    input.sqln = 1;
    input.sqld = 1;
    // The even type code declares the value as not nullable, so sqlind can stay null.
    input.sqlvar[0].sqltype = SQL_BLOB;
    input.sqlvar[0].sqllen = sizeof(ISC_QUAD);
    input.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&blobId);
    if (isc_dsql_execute_immediate(status, &session.db, &session.tr, 0, insertSql.c_str(), dialect,
                                   &input)
        != 0) {
        return fail("cannot run " + insertSql, status);
    }
    if (isc_commit_transaction(status, &session.tr) != 0) {
        return fail("cannot commit " + insertSql, status);
    }
    return true;
}

void DatabaseTest::SetUp()
{
    // Runs while the test is current, so the generated file name carries the test's name.
    database_.emplace();
    ASSERT_TRUE(database_->created()) << "the test database could not be made (see above)";
}

// Members of a derived fixture are still alive here. An attachment they hold must be closed first,
// or the drop fails and only the file is removed.
void DatabaseTest::TearDown() { database_.reset(); }

}  // namespace fbtest
