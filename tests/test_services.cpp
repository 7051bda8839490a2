// ServiceManager: a backup restored into a new database holds every table as
// it was; gbak's lines reach the callback; the restore options; the failures
// of a wrong password, of a user who may not back the database up and of a
// missing database, each with gbak's or the server's error; the version texts.
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "firebird_version.h"
#include "scratch_database.h"
#include "status_codes.h"
#include "test_target.h"

#include <fbquery/database.h>
#include <fbquery/query.h>
#include <fbquery/service_manager.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

/// The host part of the run's connection strings: empty for the embedded engine.
std::string serviceHost()
{
    const std::string location = databaseLocation("x.fdb");
    return isServer() ? location.substr(0, location.size() - localFile(location).size() - 1) : "";
}

/// A file in the test folder, as the server names it, removed with the object.
class ServerFile {
public:
    explicit ServerFile(const std::string& suffix)
        : path_(localFile(databaseLocation(uniqueDatabaseName() + suffix)))
    {}
    ~ServerFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    ServerFile(const ServerFile&) = delete;
    ServerFile& operator=(const ServerFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// Every row of every user table as text, table by table.
std::vector<std::string> contents(const std::string& location)
{
    Attachment attachment;
    const Credentials owner = credentials();
    std::vector<std::string> rows;
    if (!attachment.connect(location, owner.user, owner.password)) {
        return rows;
    }
    Query& tables = attachment.bind();
    std::vector<std::string> names;
    EXPECT_FALSE(tables.execute("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"))
        << statusText(attachment.status());
    while (tables.fetch()) {
        names.push_back(*tables.text(0));
    }
    Query& query = attachment.bind();
    for (const std::string& name : names) {
        rows.push_back("table " + name);
        EXPECT_FALSE(query.execute("SELECT * FROM " + name + " ORDER BY 1"))
            << statusText(attachment.status());
        while (query.fetch()) {
            std::string row;
            for (int column = 0; column < query.columnCount(); ++column) {
                const std::optional<std::string> value = query.text(column);
                row += (value ? "'" + *value + "'" : "NULL") + " ";
            }
            rows.push_back(row);
        }
    }
    return rows;
}

class Services : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(exec({
            "CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(15,2), "
            "MADE TIMESTAMP, NOTE BLOB SUB_TYPE TEXT, FLAG BOOLEAN)",
            "CREATE TABLE EMPTY_ONE (ID INTEGER)",
            "CREATE TABLE SCORES (ID INTEGER, SCORE DOUBLE PRECISION)",
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
            "INSERT INTO ITEMS VALUES (:I, 'item ' || :I, :I * 1.25, "
            "DATEADD(:I MINUTE TO TIMESTAMP '2024-01-01 00:00:00'), "
            "IIF(MOD(:I, 7) = 0, NULL, 'note of ' || :I), MOD(:I, 2) = 0); "
            "INSERT INTO SCORES VALUES (:I, :I / 3.0); I = I + 1; END END",
            "CREATE INDEX ITEMS_NAME ON ITEMS (NAME)",
        }));
    }

    void connect(ServiceManager& service)
    {
        const Credentials owner = credentials();
        ASSERT_FALSE(service.connect(serviceHost(), owner.user, owner.password))
            << service.errorText();
    }
};

TEST_F(Services, ABackupRestoredIntoANewDatabaseHoldsEveryTable)
{
    ServiceManager service;
    connect(service);
    ServerFile backupFile(".fbk");
    ServerFile restored(".restored.fdb");
    std::vector<std::string> backupLines;
    ASSERT_FALSE(service.backup(localFile(path()), backupFile.path(), [&](const std::string& line) {
        backupLines.push_back(line);
    })) << service.errorText();
    ASSERT_FALSE(backupLines.empty());
    EXPECT_NE(backupLines.front().find("gbak:"), std::string::npos) << backupLines.front();
    EXPECT_TRUE(std::filesystem::exists(backupFile.path()));

    std::vector<std::string> restoreLines;
    ASSERT_FALSE(service.restore(backupFile.path(), restored.path(), RestoreOptions{},
                                 [&](const std::string& line) { restoreLines.push_back(line); }))
        << service.errorText();
    EXPECT_FALSE(restoreLines.empty());

    const std::vector<std::string> before = contents(path());
    ASSERT_GT(before.size(), 1000u);
    EXPECT_EQ(
        contents(databaseLocation(std::filesystem::path(restored.path()).filename().string())),
        before);
}

TEST_F(Services, RestoreReplacesOnlyWhenAskedAndTakesThePageSize)
{
    ServiceManager service;
    connect(service);
    ServerFile backupFile(".fbk");
    ServerFile restored(".restored.fdb");
    // Without the output callback gbak runs quietly: the same result.
    ASSERT_FALSE(service.backup(localFile(path()), backupFile.path())) << service.errorText();
    ASSERT_FALSE(service.restore(backupFile.path(), restored.path())) << service.errorText();

    EXPECT_TRUE(service.restore(backupFile.path(), restored.path()));
    EXPECT_FALSE(service.errorText().empty());

    RestoreOptions options;
    options.replace = true;
    options.pageSize = 16384;
    ASSERT_FALSE(service.restore(backupFile.path(), restored.path(), options))
        << service.errorText();
    const std::string restoredLocation
        = databaseLocation(std::filesystem::path(restored.path()).filename().string());
    {
        Attachment attachment;
        const Credentials owner = credentials();
        ASSERT_TRUE(attachment.connect(restoredLocation, owner.user, owner.password));
        Query& query = attachment.bind();
        ASSERT_FALSE(query.execute("SELECT MON$PAGE_SIZE FROM MON$DATABASE"))
            << statusText(attachment.status());
        ASSERT_TRUE(query.fetch());
        EXPECT_EQ(query.getLong(0), 16384);
    }
}

TEST_F(Services, ARestorePageSizeFirebirdDoesNotMakeStartsNothing)
{
    ServiceManager service;
    connect(service);
    ServerFile backupFile(".fbk");
    ServerFile restored(".restored.fdb");
    ASSERT_FALSE(service.backup(localFile(path()), backupFile.path())) << service.errorText();
    // Firebird would restore 1024, 2048 and 3000 as 4096, and ignore -1.
    for (const int pageSize : {1024, 2048, 3000, -1, 65536}) {
        RestoreOptions options;
        options.pageSize = pageSize;
        const int starts = faults::calls(ClientCall::ServiceStart);
        EXPECT_TRUE(service.restore(backupFile.path(), restored.path(), options)) << pageSize;
        EXPECT_EQ(service.statusVector[1], isc_bad_spb_form) << pageSize;
        EXPECT_NE(service.errorText().find("RestoreOptions::pageSize must be 0"), std::string::npos)
            << service.errorText();
        EXPECT_EQ(faults::calls(ClientCall::ServiceStart), starts) << pageSize;
        EXPECT_FALSE(std::filesystem::exists(restored.path())) << pageSize;
    }
    // Firebird 3's gbak fails 32768 itself; Firebird 4 and later make it.
    const bool firebird3 = service.serverVersion().find("Firebird 3.") != std::string::npos;
    std::vector<int> made = {4096, 16384};
    if (firebird3) {
        RestoreOptions largest;
        largest.pageSize = 32768;
        EXPECT_TRUE(service.restore(backupFile.path(), restored.path(), largest));
        // gbak's own words come from the client's message file: Firebird 5's
        // has no text for this code of Firebird 3's gbak.
        const char* const words = fbtest::clientMajorVersion() < 4
                                      ? "greater than limit (16384 bytes)"
                                      : "Exiting before completion due to errors";
        EXPECT_NE(service.errorText().find(words), std::string::npos) << service.errorText();
    } else {
        made.push_back(32768);
    }
    // The smallest and the largest size the engine makes are taken as they are.
    for (const int pageSize : made) {
        RestoreOptions options;
        options.replace = true;
        options.pageSize = pageSize;
        ASSERT_FALSE(service.restore(backupFile.path(), restored.path(), options))
            << service.errorText();
        Attachment attachment;
        const Credentials owner = credentials();
        ASSERT_TRUE(attachment.connect(
            databaseLocation(std::filesystem::path(restored.path()).filename().string()),
            owner.user, owner.password));
        Query& query = attachment.bind();
        ASSERT_FALSE(query.execute("SELECT MON$PAGE_SIZE FROM MON$DATABASE"))
            << statusText(attachment.status());
        ASSERT_TRUE(query.fetch());
        EXPECT_EQ(query.getLong(0), pageSize);
    }
}

TEST_F(Services, AProgressCallbackThatThrowsLeavesACompleteBackupAndAFreeService)
{
    ServiceManager service;
    connect(service);
    ServerFile backupFile(".fbk");
    int lines = 0;
    EXPECT_THROW(static_cast<void>(service.backup(localFile(path()), backupFile.path(),
                                                  [&](const std::string&) {
                                                      ++lines;
                                                      throw std::runtime_error("stop");
                                                  })),
                 std::runtime_error);
    EXPECT_EQ(lines, 1);
    // gbak ran to its end: the file restores into the whole database, and
    // the service takes the next request at once.
    ServerFile restored(".restored.fdb");
    ASSERT_FALSE(service.restore(backupFile.path(), restored.path())) << service.errorText();
    EXPECT_EQ(
        contents(databaseLocation(std::filesystem::path(restored.path()).filename().string())),
        contents(path()));
    RestoreOptions replace;
    replace.replace = true;
    EXPECT_THROW(static_cast<void>(
                     service.restore(backupFile.path(), restored.path(), replace,
                                     [](const std::string&) { throw std::runtime_error("stop"); })),
                 std::runtime_error);
    ASSERT_FALSE(service.backup(localFile(path()), backupFile.path())) << service.errorText();
}

TEST_F(Services, ARequestTooLongToSendStartsNothing)
{
    ServiceManager service;
    connect(service);
    // Each path fits its item; together they do not fit a request (70 000
    // bytes fit no item at all).
    const std::string longPath = "/tmp/" + std::string(40000, 'p');
    for (const auto& paths : {std::pair(longPath, longPath),
                              std::pair(localFile(path()), "/tmp/" + std::string(70000, 'p'))}) {
        const int starts = faults::calls(ClientCall::ServiceStart);
        EXPECT_TRUE(service.backup(paths.first, paths.second));
        EXPECT_EQ(service.statusVector[1], isc_bad_spb_form) << service.errorText();
        EXPECT_NE(service.errorText().find("at most 65535 bytes"), std::string::npos)
            << service.errorText();
        EXPECT_TRUE(service.restore(paths.second, paths.first));
        EXPECT_EQ(service.statusVector[1], isc_bad_spb_form) << service.errorText();
        EXPECT_EQ(faults::calls(ClientCall::ServiceStart), starts);
    }
    // The service is usable after.
    ServerFile backupFile(".fbk");
    ASSERT_FALSE(service.backup(localFile(path()), backupFile.path())) << service.errorText();
}

TEST_F(Services, NonAsciiPathsBackUpAndRestoreThroughTheServer)
{
    ServiceManager service;
    connect(service);
    // UTF-8 names, in the C locale the tests run in.
    ServerFile backupFile("-\xc3\xa9t\xc3\xa9-\xe2\x82\xac.fbk");
    ServerFile restored("-\xc3\xa9t\xc3\xa9.restored.fdb");
    if (!isServer()) {
        // The embedded gbak converts the names to the process's locale,
        // where the C locale has no such characters (docs/connecting.md).
        EXPECT_TRUE(service.backup(localFile(path()), backupFile.path()));
        EXPECT_NE(service.errorText().find("Cannot transliterate"), std::string::npos)
            << service.errorText();
        return;
    }
    ASSERT_FALSE(service.backup(localFile(path()), backupFile.path())) << service.errorText();
    EXPECT_TRUE(std::filesystem::exists(backupFile.path()));
    ASSERT_FALSE(service.restore(backupFile.path(), restored.path())) << service.errorText();
    EXPECT_TRUE(std::filesystem::exists(restored.path()));
}

TEST_F(Services, AFailedRestoreIsDoneWhenItReturnsSoTheNextRequestIsTaken)
{
    ServiceManager service;
    connect(service);
    ServerFile backupFile(".fbk");
    ASSERT_FALSE(service.backup(localFile(path()), backupFile.path())) << service.errorText();
    // Firebird 5 returned the error of a restore before its service had
    // ended: the next request was then refused "Service is currently busy".
    for (int round = 0; round < 100; ++round) {
        EXPECT_TRUE(service.restore(backupFile.path(), localFile(path())));
        EXPECT_NE(service.statusVector[1], 0);
        const bool failed = service.backup(localFile(path()), backupFile.path());
        ASSERT_FALSE(failed) << "round " << round << ": " << service.errorText();
    }
}

TEST_F(Services, AMissingDatabaseFailsWithGbaksError)
{
    ServiceManager service;
    connect(service);
    ServerFile backupFile(".fbk");
    std::vector<std::string> lines;
    EXPECT_TRUE(service.backup(localFile(path()) + ".missing", backupFile.path(),
                               [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_NE(service.statusVector[1], 0);
    EXPECT_FALSE(service.errorText().empty());
}

TEST_F(Services, AWrongPasswordFailsOverTcpAndPassesTheEmbeddedManager)
{
    ServiceManager service;
    const bool failed = service.connect(serviceHost(), credentials().user, "not-the-password");
    if (isServer()) {
        EXPECT_TRUE(failed);
        EXPECT_EQ(service.statusVector[1], isc_login) << service.errorText();
    } else {
        // The embedded service manager checks no password.
        EXPECT_FALSE(failed) << service.errorText();
    }
}

TEST_F(Services, TooLongCredentialsAreRefusedWithoutACall)
{
    ServiceManager service;
    const int attaches = faults::calls(ClientCall::ServiceAttach);
    EXPECT_TRUE(service.connect(serviceHost(), std::string(256, 'u'), "x"));
    EXPECT_EQ(service.statusVector[1], isc_bad_spb_form);
    EXPECT_EQ(faults::calls(ClientCall::ServiceAttach), attaches);
}

/// A user of the server's security database made for one test and dropped after it.
class OtherUser {
public:
    OtherUser() : name_("FBQ_SVC_" + std::to_string(::getpid())) {}
    ~OtherUser()
    {
        if (created_) {
            run("DROP USER " + name_);
        }
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    /// Creates it as SYSDBA through an attachment to `location` (server only:
    /// the embedded engine checks no password, so any name will do there).
    bool create(const std::string& location)
    {
        location_ = location;
        created_ = run("CREATE USER " + name_ + " PASSWORD '" + password_ + "'");
        return created_;
    }

    const std::string& name() const { return name_; }
    const std::string& password() const { return password_; }

private:
    bool run(const std::string& sql)
    {
        const Credentials sysdba = credentials();
        Attachment attachment;
        if (!attachment.connect(location_, sysdba.user, sysdba.password)) {
            return false;
        }
        Query& query = attachment.bind();
        // User management takes effect, and fails, at the commit.
        const bool failed = query.begin() || query.execute(sql) || query.commit();
        EXPECT_FALSE(failed) << sql << ": " << statusText(attachment.status());
        return !failed;
    }

    std::string name_;
    std::string password_ = "svc-pass";
    std::string location_;
    bool created_ = false;
};

TEST_F(Services, ABackupByAUserWhoIsNeitherSysdbaNorTheOwnerFailsWhileItsOutputIsRead)
{
    OtherUser other;
    if (isServer()) {
        ASSERT_TRUE(other.create(path()));
    }
    ServiceManager service;
    ASSERT_FALSE(service.connect(serviceHost(), other.name(), other.password()))
        << service.errorText();
    ServerFile backupFile(".fbk");
    const int starts = faults::calls(ClientCall::ServiceStart);
    EXPECT_TRUE(service.backup(localFile(path()), backupFile.path(), [](const std::string&) {}));
    EXPECT_EQ(faults::calls(ClientCall::ServiceStart), starts + 1);
    // Firebird 5's engine asks for a system privilege; over TCP the Firebird 3
    // server's refusal reads through the client's own message file, and
    // Firebird 5's words the message Firebird 3's names SYSDBA in without it.
    const char* const refusal
        = fbtest::clientMajorVersion() < 5 ? "You must be either SYSDBA or owner of the database"
          : isServer()
              ? "Unable to perform operation\nExiting before completion due to errors"
              : "Unable to perform operation\nSystem privilege USE_GBAK_UTILITY is missing";
    EXPECT_NE(service.errorText().find(refusal), std::string::npos) << service.errorText();
    service.disconnect();
    EXPECT_EQ(service.statusVector[1], 0) << service.errorText();
}

TEST_F(Services, BothVersionTextsNameTheServer)
{
    ServiceManager service;
    connect(service);
    const std::string version = service.serverVersion();
    // The server here is Firebird 3; the embedded engine is the client's own version.
    const int major = isServer() ? 3 : fbtest::clientMajorVersion();
    EXPECT_EQ(version.rfind("LI-V" + std::to_string(major) + ".", 0), 0u) << version;
    EXPECT_NE(version.find("Firebird"), std::string::npos) << version;

    Attachment attachment;
    ASSERT_TRUE(attachment.connect(path(), user(), password()));
    EXPECT_EQ(attachment.database().serverVersion(), version);

    Database detached{};
    EXPECT_EQ(detached.serverVersion(), "");
    EXPECT_EQ(detached.statusVector[1], isc_bad_db_handle);
}

}  // namespace
}  // namespace fbtest
