// Creates, fills and drops test databases through the raw client API.
#include "fixture.h"

#include "client_faults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fbtest {
namespace {

constexpr const char* defaultPasswordFile = "/etc/firebird/3.0/SYSDBA.password";
// The server's view of its folder; the server runs on this machine as user
// firebird, so the folder is world-writable and sticky like /tmp.
constexpr const char* serverFolder = "/tmp/fbquery-server-tests";
constexpr const char* embeddedPassword = "embedded";
constexpr short dialect = 3;

std::string environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The ISC_PASSWORD value of the Debian password file, without quotes.
std::string serverPassword()
{
    const std::string file = environment("FBQUERY_SERVER_PASSWORD_FILE", defaultPasswordFile);
    std::ifstream in(file);
    if (!in) {
        ADD_FAILURE() << "cannot read the SYSDBA password file " << file
                      << " (set FBQUERY_SERVER_PASSWORD_FILE; server tests need it)";
        return {};
    }
    const std::string key = "ISC_PASSWORD=";
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.compare(0, key.size(), key) != 0) {
            continue;
        }
        std::string value = trimmed(line.substr(key.size()));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        if (!value.empty()) {
            return value;
        }
    }
    ADD_FAILURE() << "no ISC_PASSWORD line in " << file;
    return {};
}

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

// SQL string literal.
std::string sqlLiteral(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

// The file behind a connection string: the part after "host:" for the server.
std::string localFile(const std::string& location)
{
    if (!isServer()) {
        return location;
    }
    const auto colon = location.find(':');
    return colon == std::string::npos ? location : location.substr(colon + 1);
}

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
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_blob_handle blob = 0;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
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
    const std::string target = environment("FBQUERY_TEST_TARGET", "embedded");
    if (target == "server") {
        return true;
    }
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
    std::string text;
    if (status == nullptr) {
        return text;
    }
    const ISC_STATUS* cursor = status;
    char message[1024];
    while (fb_interpret(message, sizeof message, &cursor) > 0) {
        if (!text.empty()) {
            text += '\n';
        }
        text += message;
    }
    return text;
}

std::string databaseLocation(const std::string& fileName)
{
    if (isServer()) {
        ensureFolder(serverFolder);
        return environment("FBQUERY_SERVER_HOST", "localhost") + ":" + serverFolder + "/" +
               fileName;
    }
    const std::string folder = embeddedFolder();
    ensureFolder(folder);
    return folder + "/" + fileName;
}

std::string uniqueDatabaseName()
{
    static std::atomic<int> counter{0};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string full =
        test == nullptr ? "global" : std::string(test->test_suite_name()) + "." + test->name();
    std::string name;
    for (const char c : full) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        name += plain ? c : '_';
    }
    // Long names are cut; the hash of the full name keeps them apart.
    name = name.substr(0, 40);
    std::uint32_t hash = 2166136261u;
    for (const char c : full) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%08x-%ld-%d.fdb", static_cast<unsigned>(hash),
                  static_cast<long>(::getpid()), ++counter);
    return name + suffix;
}

ScratchDatabase::ScratchDatabase(std::string location, Credentials owner)
    : location_(std::move(location)), owner_(std::move(owner))
{
    const faults::Untracked untracked;
    removeFile(localFile(location_));
    const std::string sql = "CREATE DATABASE " + sqlLiteral(location_) + " USER " +
                            sqlLiteral(owner_.user) + " PASSWORD " + sqlLiteral(owner_.password) +
                            " PAGE_SIZE 4096 DEFAULT CHARACTER SET NONE";
    ISC_STATUS_ARRAY status{};
    Session session;
    if (isc_dsql_execute_immediate(status, &session.db, &session.tr, 0, sql.c_str(), dialect,
                                   nullptr) != 0) {
        error_ = describeFailure("cannot create database " + location_, status);
        ADD_FAILURE() << error_;
        return;
    }
    created_ = true;
}

ScratchDatabase::ScratchDatabase() : ScratchDatabase(databaseLocation(uniqueDatabaseName()), credentials())
{
}

ScratchDatabase::~ScratchDatabase()
{
    const faults::Untracked untracked;
    if (created_) {
        // Fails while a test still holds an attachment; the file goes anyway.
        ISC_STATUS_ARRAY status{};
        Session session;
        if (attach(status, &session.db)) {
            isc_drop_database(status, &session.db);
        }
    }
    removeFile(localFile(location_));
}

bool ScratchDatabase::attach(ISC_STATUS* status, isc_db_handle* db) const
{
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    for (const auto& [item, value] : {std::pair{isc_dpb_user_name, &owner_.user},
                                      std::pair{isc_dpb_password, &owner_.password}}) {
        dpb += static_cast<char>(item);
        dpb += static_cast<char>(value->size());
        dpb += *value;
    }
    return isc_attach_database(status, 0, location_.c_str(), db, static_cast<short>(dpb.size()),
                               dpb.data()) == 0;
}

bool ScratchDatabase::fail(const std::string& what, const ISC_STATUS* status) const
{
    ADD_FAILURE() << describeFailure(what, status);
    return false;
}

bool ScratchDatabase::exec(const std::string& sql) const
{
    return exec({sql});
}

bool ScratchDatabase::exec(std::initializer_list<std::string> statements) const
{
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    Session session;
    if (!attach(status, &session.db)) {
        return fail("cannot attach to " + location_, status);
    }
    for (const std::string& sql : statements) {
        if (isc_start_transaction(status, &session.tr, 1, &session.db, 0, nullptr) != 0) {
            return fail("cannot start a transaction", status);
        }
        if (isc_dsql_execute_immediate(status, &session.db, &session.tr, 0, sql.c_str(), dialect,
                                       nullptr) != 0) {
            return fail("cannot run " + sql, status);
        }
        if (isc_commit_transaction(status, &session.tr) != 0) {
            return fail("cannot commit " + sql, status);
        }
    }
    return true;
}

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
    if (isc_create_blob2(status, &session.db, &session.tr, &session.blob, &blobId, 0, nullptr) !=
        0) {
        return fail("cannot create a blob", status);
    }
    for (const std::string& segment : segments) {
        if (segment.size() > 65535) {
            ADD_FAILURE() << "a blob segment holds at most 65535 bytes, not " << segment.size();
            return false;
        }
        if (isc_put_segment(status, &session.blob, static_cast<unsigned short>(segment.size()),
                            segment.data()) != 0) {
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
    input.sqlvar[0].sqltype = SQL_BLOB;
    input.sqlvar[0].sqllen = sizeof(ISC_QUAD);
    input.sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&blobId);
    if (isc_dsql_execute_immediate(status, &session.db, &session.tr, 0, insertSql.c_str(), dialect,
                                   &input) != 0) {
        return fail("cannot run " + insertSql, status);
    }
    if (isc_commit_transaction(status, &session.tr) != 0) {
        return fail("cannot commit " + insertSql, status);
    }
    return true;
}

void DatabaseTest::SetUp()
{
    database_.emplace();
    ASSERT_TRUE(database_->created()) << "the test database could not be made (see above)";
}

void DatabaseTest::TearDown()
{
    database_.reset();
}

}  // namespace fbtest
