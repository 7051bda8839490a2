// Database: attaching and detaching against the real engine, the parameter
// block as the client library receives it, and the length limits of connect().
#include "connection/database.h"

#include "client_faults.h"
#include "database_fixtures.h"
#include "parameter_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using fbtest::ClientCall;
namespace faults = fbtest::faults;

constexpr unsigned char canary = 0xA5;

// A Database between two canary blocks, which ASan cannot watch inside one object.
struct GuardedDatabase {
    unsigned char before[64];
    Database db{};
    unsigned char after[64];

    GuardedDatabase()
    {
        std::memset(before, canary, sizeof before);
        std::memset(after, canary, sizeof after);
    }

    bool intact() const
    {
        for (std::size_t i = 0; i < sizeof before; ++i) {
            if (before[i] != canary || after[i] != canary) {
                return false;
            }
        }
        return true;
    }
};

// A heap copy of exactly text.size() + 1 bytes, so that ASan sees any read past it.
std::unique_ptr<char[]> exactCopy(const std::string& text)
{
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

bool connectExact(Database& db, const std::string& user, const std::string& password,
                  const std::string& path)
{
    const auto u = exactCopy(user);
    const auto p = exactCopy(password);
    const auto d = exactCopy(path);
    return db.connect(u.get(), p.get(), d.get());
}

void disconnectIfAttached(Database& db)
{
    if (db.dbHandle != 0) {
        db.disconnect();
        EXPECT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
    }
}

// The block connect() builds: version, sweep interval 16384, user, password.
std::vector<unsigned char> expectedDpb(const std::string& user, const std::string& password)
{
    return support::ParameterBlock()
        .integer(isc_dpb_sweep_interval, 16384)
        .text(isc_dpb_user_name, user)
        .text(isc_dpb_password, password)
        .unsignedBytes();
}

// A connection string of exactly `length` characters in the test folder.
std::string locationOfLength(std::size_t length)
{
    const std::string folder = fbtest::databaseLocation("");
    std::string stem = fbtest::uniqueDatabaseName();
    stem.resize(stem.size() - 4);  // without ".fdb"
    const std::size_t used = folder.size() + stem.size() + 4;
    EXPECT_LE(used, length) << "the test folder's name is too long for this test";
    return folder + stem + std::string(length > used ? length - used : 0, 'x') + ".fdb";
}

void expectWellFormedFailure(const ISC_STATUS* status, ISC_STATUS code)
{
    EXPECT_EQ(status[0], isc_arg_gds);
    EXPECT_EQ(status[1], code);
    EXPECT_EQ(status[2], isc_arg_end);
}

// The arguments of one connect(), named for SCOPED_TRACE.
struct ConnectCase {
    const char* name;
    std::string user;
    std::string password;
    std::string path;
};

class DatabaseConnect : public fbtest::DatabaseTest {};

TEST(DatabaseState, NewDatabaseIsAllZero)
{
    static_assert(sizeof(Database::statusVector) / sizeof(ISC_STATUS) == 20);

    const Database valueInitialised{};
    // Default initialisation over dirty storage still zeroes every member.
    alignas(Database) unsigned char storage[sizeof(Database)];
    std::memset(storage, 0xCD, sizeof storage);
    const Database* const defaultInitialised = new (storage) Database;

    for (const Database* db : {&valueInitialised, defaultInitialised}) {
        EXPECT_EQ(db->dbHandle, 0u);
        for (int i = 0; i < ISC_STATUS_LENGTH; ++i) {
            EXPECT_EQ(db->statusVector[i], 0) << "word " << i;
        }
    }
    defaultInitialised->~Database();
}

TEST_F(DatabaseConnect, ConnectAttachesAndDisconnectDetaches)
{
    Database db{};
    EXPECT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
        << fbtest::statusText(db.statusVector);
    EXPECT_EQ(db.statusVector[1], 0);
    EXPECT_NE(db.dbHandle, 0u);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
    EXPECT_EQ(faults::lastAttachPath(), path());

    db.disconnect();
    EXPECT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
    EXPECT_EQ(db.dbHandle, 0u);
    EXPECT_EQ(faults::calls(ClientCall::DetachDatabase), 1);
}

TEST_F(DatabaseConnect, ParameterBlockReachesTheClientAsBuilt)
{
    struct Case {
        const char* name;
        std::string user;
        std::string password;
    };
    const Case cases[] = {
        {"VESK", "VESK", "SYSDBA"},
        {"SYSDBA", "SYSDBA", "SYSDBA"},
        {"the test's own credentials", user(), password()},
        {"empty password", "SYSDBA", ""},
        {"31-character user", std::string(31, 'U'), "SYSDBA"},
        {"31-character password", "SYSDBA", std::string(31, 'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults::reset();
        Database db{};
        // Whether the engine accepts these credentials does not matter here.
        (void)connectExact(db, c.user, c.password, path());
        EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
        const std::vector<unsigned char> dpb = faults::lastDpb();
        EXPECT_EQ(dpb, expectedDpb(c.user, c.password));
        EXPECT_EQ(dpb.size(), 7 + 2 + c.user.size() + 2 + c.password.size());
        disconnectIfAttached(db);
    }
}

TEST_F(DatabaseConnect, ConnectToAMissingDatabaseFails)
{
    const std::string host = isServer() ? "localhost:" : "";
    const std::string cases[] = {
        fbtest::databaseLocation("no-such-database.fdb"),
        host + "/no-such-folder-of-fbquery/test.fdb",
        "",
    };
    for (const std::string& bad : cases) {
        SCOPED_TRACE("path \"" + bad + "\"");
        faults::reset();
        GuardedDatabase guarded;
        EXPECT_TRUE(connectExact(guarded.db, user(), password(), bad));
        EXPECT_NE(guarded.db.statusVector[1], 0);
        EXPECT_NE(guarded.db.statusVector[1], isc_bad_dpb_content)
            << "the library, not the engine, refused " << bad;
        EXPECT_EQ(guarded.db.dbHandle, 0u);
        EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
        EXPECT_TRUE(guarded.intact());
    }
}

TEST_F(DatabaseConnect, PathOfExactly127CharactersAttaches)
{
    const std::string location = locationOfLength(maxPathLength);
    ASSERT_EQ(location.size(), 127u);
    const fbtest::ScratchDatabase longNamed(location, fbtest::credentials());
    ASSERT_TRUE(longNamed.created());

    GuardedDatabase guarded;
    EXPECT_FALSE(connectExact(guarded.db, user(), password(), location))
        << fbtest::statusText(guarded.db.statusVector);
    EXPECT_EQ(faults::lastAttachPath(), location);
    EXPECT_TRUE(guarded.intact());
    disconnectIfAttached(guarded.db);
}

TEST_F(DatabaseConnect, CredentialsOfExactly31CharactersReachTheEngine)
{
    const std::string longUser(maxCredentialLength, 'U');
    const std::string longPassword(maxCredentialLength, 'p');
    // The embedded engine checks no password, and the sweep-interval item
    // needs the owner, so there a database owned by the long user can be
    // attached. The server knows neither, so there only the refusal must
    // come from the engine rather than from the library.
    std::optional<fbtest::ScratchDatabase> ownedByLongUser;
    if (!isServer()) {
        ownedByLongUser.emplace(fbtest::databaseLocation(fbtest::uniqueDatabaseName()),
                                fbtest::Credentials{longUser, password()});
        ASSERT_TRUE(ownedByLongUser->created());
    }
    const std::string longUserPath = ownedByLongUser ? ownedByLongUser->path() : path();

    const ConnectCase cases[] = {
        {"31-character user", longUser, password(), longUserPath},
        {"31-character password", user(), longPassword, path()},
        {"both", longUser, longPassword, longUserPath},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        faults::reset();
        GuardedDatabase guarded;
        const bool failed = connectExact(guarded.db, c.user, c.password, c.path);
        EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
        EXPECT_EQ(faults::lastDpb(), expectedDpb(c.user, c.password));
        if (isServer()) {
            EXPECT_NE(guarded.db.statusVector[1], isc_bad_dpb_content);
        } else {
            EXPECT_FALSE(failed) << fbtest::statusText(guarded.db.statusVector);
        }
        EXPECT_TRUE(guarded.intact());
        disconnectIfAttached(guarded.db);
    }
}

TEST_F(DatabaseConnect, OverlongTextIsRejectedWithoutAttaching)
{
    const ConnectCase cases[] = {
        {"32-character user", std::string(32, 'U'), password(), path()},
        {"32-character password", user(), std::string(32, 'p'), path()},
        {"128-character path", user(), password(), std::string(128, 'd')},
        {"all three", std::string(32, 'U'), std::string(32, 'p'), std::string(128, 'd')},
        {"4000-character user", std::string(4000, 'U'), password(), path()},
        {"4000-character path", user(), password(), std::string(4000, 'd')},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        faults::reset();
        GuardedDatabase guarded;
        EXPECT_TRUE(connectExact(guarded.db, c.user, c.password, c.path));
        expectWellFormedFailure(guarded.db.statusVector, isc_bad_dpb_content);
        EXPECT_EQ(guarded.db.dbHandle, 0u);
        EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 0);
        EXPECT_TRUE(guarded.intact());
    }
}

TEST_F(DatabaseConnect, DisconnectWithoutAttachmentReportsAnError)
{
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"never connected", ""},
        {"connect failed", fbtest::databaseLocation("no-such-database.fdb")},
        {"connect refused by the library", std::string(128, 'd')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedDatabase guarded;
        if (!c.path.empty()) {
            ASSERT_TRUE(connectExact(guarded.db, user(), password(), c.path));
        }
        guarded.db.disconnect();
        EXPECT_EQ(guarded.db.statusVector[1], isc_bad_db_handle)
            << fbtest::statusText(guarded.db.statusVector);
        EXPECT_EQ(guarded.db.dbHandle, 0u);
        EXPECT_TRUE(guarded.intact());
    }
}

TEST_F(DatabaseConnect, OneDatabaseConnectsAndDisconnectsRepeatedly)
{
    constexpr int cycles = 5;
    Database db{};
    for (int i = 0; i < cycles; ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i));
        ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
            << fbtest::statusText(db.statusVector);
        EXPECT_NE(db.dbHandle, 0u);
        db.disconnect();
        EXPECT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
        EXPECT_EQ(db.dbHandle, 0u);
    }
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), cycles);
    EXPECT_EQ(faults::calls(ClientCall::DetachDatabase), cycles);
}

TEST_F(DatabaseConnect, StatusVectorTellsTheLatestOutcome)
{
    Database db{};
    EXPECT_TRUE(db.connect(user().c_str(), password().c_str(),
                           fbtest::databaseLocation("no-such-database.fdb").c_str()));
    EXPECT_NE(db.statusVector[1], 0);
    EXPECT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
        << fbtest::statusText(db.statusVector);
    EXPECT_EQ(db.statusVector[1], 0);
    disconnectIfAttached(db);
}

TEST_F(DatabaseConnect, TwoDatabasesAttachAtOnce)
{
    Database first{};
    Database second{};
    ASSERT_FALSE(first.connect(user().c_str(), password().c_str(), path().c_str()))
        << fbtest::statusText(first.statusVector);
    EXPECT_FALSE(second.connect(user().c_str(), password().c_str(), path().c_str()))
        << fbtest::statusText(second.statusVector);
    EXPECT_NE(first.dbHandle, second.dbHandle);
    disconnectIfAttached(second);
    disconnectIfAttached(first);
}

TEST_F(DatabaseConnect, DestroyingADatabaseDetaches)
{
    isc_db_handle handle = 0;
    {
        Database db{};
        ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
            << fbtest::statusText(db.statusVector);
        handle = db.dbHandle;
    }
    EXPECT_EQ(faults::calls(ClientCall::DetachDatabase), 1);
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    EXPECT_NE(isc_detach_database(status, &handle), 0) << "the attachment outlived its Database";
    EXPECT_EQ(status[1], isc_bad_db_handle) << fbtest::statusText(status);
}

TEST_F(DatabaseConnect, ParameterBlocksAreReleased)
{
    struct Case {
        const char* name;
        std::string path;
        bool attachFault;
    };
    const Case cases[] = {
        {"attached", path(), false},
        {"engine refused", fbtest::databaseLocation("no-such-database.fdb"), false},
        {"attach failed at the client", path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults::reset();
        if (c.attachFault) {
            faults::failCall(ClientCall::AttachDatabase, isc_network_error);
        }
        Database db{};
        (void)db.connect(user().c_str(), password().c_str(), c.path.c_str());
        const int mallocs = faults::calls(ClientCall::Malloc);
        const int frees = faults::calls(ClientCall::FreeMemory);
        EXPECT_EQ(mallocs, frees) << "blocks malloc'd by connect() and not freed";
        // The expander hands back a block of the client library's own.
        ASSERT_NE(faults::lastDpbAddress(), nullptr);
        EXPECT_EQ(faults::timesFreed(faults::lastDpbAddress()), 1);
        disconnectIfAttached(db);
    }
}

TEST_F(DatabaseConnect, ClientFailuresReachTheStatusVector)
{
    struct Case {
        const char* name;
        ClientCall call;
        ISC_STATUS code;
        ISC_STATUS reported;
        int attaches;
    };
    const Case cases[] = {
        {"attach: network error", ClientCall::AttachDatabase, isc_network_error, isc_network_error,
         1},
        {"attach: out of memory", ClientCall::AttachDatabase, isc_virmemexh, isc_virmemexh, 1},
        {"parameter block allocation", ClientCall::Malloc, 0, isc_virmemexh, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults::reset();
        faults::failCall(c.call, c.code);
        GuardedDatabase guarded;
        EXPECT_TRUE(guarded.db.connect(user().c_str(), password().c_str(), path().c_str()));
        expectWellFormedFailure(guarded.db.statusVector, c.reported);
        EXPECT_EQ(guarded.db.dbHandle, 0u);
        EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), c.attaches);
        EXPECT_EQ(faults::pendingFailures(), 0);
        EXPECT_TRUE(guarded.intact());
    }
}

TEST_F(DatabaseConnect, FailedDetachKeepsTheAttachment)
{
    Database db{};
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
        << fbtest::statusText(db.statusVector);
    const isc_db_handle handle = db.dbHandle;
    faults::failCall(ClientCall::DetachDatabase, isc_network_error);
    db.disconnect();
    expectWellFormedFailure(db.statusVector, isc_network_error);
    EXPECT_EQ(db.dbHandle, handle);

    db.disconnect();
    EXPECT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
    EXPECT_EQ(db.dbHandle, 0u);
}

}  // namespace
