// Creates, fills and drops test databases through the raw client API.
#include "scratch_database.h"

#include "client_faults.h"
#include "database_admin.h"

#include "parameter_block.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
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

// The server makes one database at a time, some 35 ms each, and every
// request passes its one listening thread: suites run at once waited on each
// other's CREATE DATABASE and on the attachments that dropped each database.
// So a test's database is a file copy of an empty one that the process made
// first (one per owner and character set); on the server it is handed to the
// server's user, who then opens it as one it made. After the test it is
// removed as a file. Forced writes are off in it: a commit need not wait for
// the disk, and no test checks a scratch database's durability. Only root can
// hand a file to the server's user; other server runs create each database.
class Templates : public ::testing::Environment {
public:
    static Templates& instance()
    {
        static Templates* const templates = [] {
            auto* made = new Templates;
            ::testing::AddGlobalTestEnvironment(made);  // gtest owns and deletes it
            return made;
        }();
        return *templates;
    }

    // Copies the template of `owner` and `characterSet` to `location`; false
    // when the copy cannot be made, and then the caller creates the database.
    bool copyTo(const std::string& location, const Credentials& owner,
                const std::string& characterSet)
    {
        const bool onServer = isServer();
        const passwd* server = onServer ? ::getpwnam("firebird") : nullptr;
        if (onServer && (::geteuid() != 0 || server == nullptr)) {
            return false;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto key = std::make_tuple(owner.user, owner.password, characterSet);
        auto found = made_.find(key);
        if (found == made_.end()) {
            const std::string made = make(owner, characterSet);
            if (made.empty()) {
                return false;
            }
            found = made_.emplace(key, Made{made, owner}).first;
        }
        const std::string file = localFile(location);
        std::error_code error;
        std::filesystem::copy_file(localFile(found->second.location), file,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error
            || (onServer
                && (::chown(file.c_str(), server->pw_uid, server->pw_gid) != 0
                    || ::chmod(file.c_str(), 0660) != 0))) {
            removeFile(file);
            return false;
        }
        return true;
    }

    // After the last test the templates are dropped by the engine or server
    // that made them (the server's user owns its files).
    void TearDown() override
    {
        const faults::Untracked untracked;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : made_) {
            const Made& made = entry.second;
            ISC_STATUS_ARRAY status{};
            Session session;
            std::string ignored;
            if (support::attachDatabase(made.location, made.owner.user, made.owner.password,
                                        session.db, status)) {
                support::dropDatabase(session.db, ignored);
            }
        }
        made_.clear();
    }

private:
    struct Made {
        std::string location;
        Credentials owner;
    };

    // Creates a template and turns its forced writes off; its location, or
    // empty when that failed.
    static std::string make(const Credentials& owner, const std::string& characterSet)
    {
        const std::string location = databaseLocation("template-" + uniqueDatabaseName());
        std::string error;
        if (!support::createDatabase(location, owner.user, owner.password, pageSize, error,
                                     characterSet)) {
            return {};
        }
        support::ParameterBlock block = support::userBlock(owner.user, owner.password);
        block.integer(isc_dpb_force_write, 0);
        ISC_STATUS_ARRAY status{};
        Session session;
        if (isc_attach_database(status, 0, location.c_str(), &session.db,
                                static_cast<short>(block.bytes().size()), block.bytes().data())
            != 0) {
            if (support::attachDatabase(location, owner.user, owner.password, session.db, status)) {
                support::dropDatabase(session.db, error);
            }
            return {};
        }
        return location;
    }

    std::mutex mutex_;
    std::map<std::tuple<std::string, std::string, std::string>, Made> made_;
};

}  // namespace

ScratchDatabase::ScratchDatabase(std::string location, Credentials owner,
                                 const std::string& characterSet)
    : location_(std::move(location)), owner_(std::move(owner))
{
    const faults::Untracked untracked;
    removeFile(localFile(location_));
    if (Templates::instance().copyTo(location_, owner_, characterSet)) {
        created_ = true;
        copied_ = true;
        return;
    }
    if (!support::createDatabase(location_, owner_.user, owner_.password, pageSize, error_,
                                 characterSet)) {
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
    // A copy is removed as the file it is: a drop would cost an attachment
    // first, and the server has the file open no more once the test detached.
    if (created_ && !copied_) {
        // Fails while a test still holds an attachment; the file goes anyway.
        ISC_STATUS_ARRAY status{};
        Session session;
        std::string ignored;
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
