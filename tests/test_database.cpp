// Database: attaching and detaching against the real engine, the parameter
// block as the client library receives it, and the length limits of connect().
#include <fbquery/database.h>

#include "client_faults.h"
#include "database_fixtures.h"
#include "parameter_block.h"
#include "row_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

using fbtest::ClientCall;
namespace faults = fbtest::faults;

// The value is neither zero nor an ASCII character, so a stray terminator or a stray letter of an
// overlong text changes the byte it lands on.
constexpr unsigned char canary = 0xA5;

// A Database between two canary blocks, which ASan cannot watch inside one object.
struct GuardedDatabase {
    unsigned char before[64];
    Database db{};
    unsigned char after[64];

    // The members are built before this body runs, so the blocks are filled after db already
    // exists. The fills touch only the two arrays and leave the value-initialised Database as it
    // was.
    GuardedDatabase()
    {
        std::memset(before, canary, sizeof before);
        std::memset(after, canary, sizeof after);
    }

    bool intact() const
    {
        // One index walks both arrays, which works only while before and after have the same size.
        // Give each its own loop if one of them is resized.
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
    // The extra byte holds the terminator, which the copy below takes along from c_str(). An empty
    // text therefore becomes a block of one zero byte, never a null pointer.
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

// Returns what connect() returns, which is true on failure. The three copies are freed on return,
// so under ASan a Database that kept one of the pointers would be reported when it used it later.
bool connectExact(Database& db, const std::string& user, const std::string& password,
                  const std::string& path)
{
    const auto u = exactCopy(user);
    const auto p = exactCopy(password);
    const auto d = exactCopy(path);
    return db.connect(u.get(), p.get(), d.get());
}

// For tests in which the engine may or may not have accepted the attachment. Without the check on
// the handle, a refused connect() would lead to a disconnect() that reports isc_bad_db_handle and
// fails the expectation below.
void disconnectIfAttached(Database& db)
{
    if (db.dbHandle != 0) {
        db.disconnect();
        EXPECT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
    }
}

// The block connect() builds: version, sweep interval 16384, through the
// server the connect bound, user, password.
std::vector<unsigned char> expectedDpb(const std::string& user, const std::string& password)
{
    support::ParameterBlock block;
    block.integer(isc_dpb_sweep_interval, 16384);
    if (fbtest::isServer()) {
        block.integer(isc_dpb_connect_timeout, defaultConnectTimeout);
    }
    return block.text(isc_dpb_user_name, user).text(isc_dpb_password, password).unsignedBytes();
}

// A connection string of exactly `length` characters in the test folder.
std::string locationOfLength(std::size_t length)
{
    const std::string folder = fbtest::databaseLocation("");
    std::string stem = fbtest::uniqueDatabaseName();
    // Relies on uniqueDatabaseName() ending in a suffix of four characters. The suffix is put back
    // after the padding, so the filler lands inside the stem and the name still ends in ".fdb".
    stem.resize(stem.size() - 4);  // without ".fdb"
    const std::size_t used = folder.size() + stem.size() + 4;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
    // functions that return void.
    EXPECT_LE(used, length) << "the test folder's name is too long for this test";
    // The comparison keeps the unsigned subtraction from wrapping to a huge count when the folder
    // is already too long. With a folder of 20 characters and a stem of 12, used is 36, so a
    // length of 127 takes 91 filler characters: 20 + 12 + 91 + 4 = 127.
    return folder + stem + std::string(length > used ? length - used : 0, 'x') + ".fdb";
}

// Demands a vector of one code and no arguments, closed at word 2. It suits failures that the
// library reports itself or that a test injects; for refusals by the real engine the tests look
// only at word 1.
void expectWellFormedFailure(const ISC_STATUS* status, ISC_STATUS code)
{
    EXPECT_EQ(status[0], isc_arg_gds);
    EXPECT_EQ(status[1], code);
    EXPECT_EQ(status[2], isc_arg_end);
}

// Connection strings that name no database the engine can open.
std::string missingDatabase() { return fbtest::databaseLocation("no-such-database.fdb"); }
std::string missingFolder()
{
    // The conditional yields a plain character pointer, so the literal after it is wrapped in
    // std::string; two pointers cannot be added. The parentheses are needed because + binds
    // tighter than ?:.
    return (fbtest::isServer() ? "localhost:" : "")
           + std::string("/no-such-folder-of-fbquery/test.fdb");
}
// One character more than connect() takes.
std::string overlongPath() { return std::string(128, 'd'); }

// Adds nothing to the fixture. It gives the plain tests their suite name and serves as the base of
// the parameterised suites below.
class DatabaseConnect : public fbtest::DatabaseTest {};

TEST(DatabaseState, NewDatabaseIsAllZero)
{
    // Ties the array to 20 words at compile time. The loop further down runs to ISC_STATUS_LENGTH
    // and must not pass the end of the array.
    static_assert(sizeof(Database::statusVector) / sizeof(ISC_STATUS) == 20);

    const Database valueInitialised{};
    // Default initialisation over dirty storage still zeroes every member.
    alignas(Database) unsigned char storage[sizeof(Database)];
    // A nonzero fill, so that a member left without an initialiser shows up as 0xCD bytes instead
    // of passing as zero by luck.
    std::memset(storage, 0xCD, sizeof storage);
    // There are no braces after the type on purpose: with them the object would be
    // value-initialised, and the test would no longer cover the default case.
    const Database* const defaultInitialised = new (storage) Database;

    for (const Database* db : {&valueInitialised, defaultInitialised}) {
        EXPECT_EQ(db->dbHandle, 0u);
        for (int i = 0; i < ISC_STATUS_LENGTH; ++i) {
            EXPECT_EQ(db->statusVector[i], 0) << "word " << i;
        }
    }
    // Placement new gives the object no automatic end of life, since storage is only an array of
    // bytes. The destructor is called by hand, and delete must not be used on it.
    defaultInitialised->~Database();
}

TEST_F(DatabaseConnect, ConnectAttachesAndDisconnectDetaches)
{
    Database db{};
    // connect() returns true when it fails, so success is checked with EXPECT_FALSE throughout
    // these tests.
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

// User and password of one connect(); none stands for the test's own.
struct CredentialsCase {
    const char* name;
    std::optional<std::string> user;
    std::optional<std::string> password;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// messages. Without it, the row would appear as a dump of its bytes.
void PrintTo(const CredentialsCase& c, std::ostream* out) { *out << c.name; }

class DatabaseConnectBlock : public DatabaseConnect,
                             public ::testing::WithParamInterface<CredentialsCase> {};

TEST_P(DatabaseConnectBlock, ParameterBlockReachesTheClientAsBuilt)
{
    const std::string caseUser = GetParam().user.value_or(user());
    const std::string casePassword = GetParam().password.value_or(password());
    Database db{};
    // Whether the engine accepts these credentials does not matter here.
    (void)connectExact(db, caseUser, casePassword, path());
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
    const std::vector<unsigned char> dpb = faults::lastDpb();
    EXPECT_EQ(dpb, expectedDpb(caseUser, casePassword));
    EXPECT_EQ(dpb.size(),
              7 + (fbtest::isServer() ? 6 : 0) + 2 + caseUser.size() + 2 + casePassword.size());
    disconnectIfAttached(db);
}

const CredentialsCase blockCredentials[] = {
    {"Vesk", "VESK", "SYSDBA"},
    {"Sysdba", "SYSDBA", "SYSDBA"},
    {"TheTestsOwn", std::nullopt, std::nullopt},
    {"EmptyPassword", "SYSDBA", ""},
    {"User31Characters", std::string(31, 'U'), "SYSDBA"},
    {"Password31Characters", "SYSDBA", std::string(31, 'p')},
};

INSTANTIATE_TEST_SUITE_P(Credentials, DatabaseConnectBlock, ::testing::ValuesIn(blockCredentials),
                         fbtest::RowName{});

// A connection string, made when the test runs.
struct PathCase {
    const char* name;
    std::string (*path)();
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class DatabaseConnectMissing : public DatabaseConnect,
                               public ::testing::WithParamInterface<PathCase> {};

TEST_P(DatabaseConnectMissing, ConnectToAMissingDatabaseFails)
{
    const std::string bad = GetParam().path();
    GuardedDatabase guarded;
    EXPECT_TRUE(connectExact(guarded.db, user(), password(), bad));
    EXPECT_NE(guarded.db.statusVector[1], 0);
    // connect() uses this code when it turns down overlong text before calling the client. Finding
    // it here would mean that the path never reached the engine.
    EXPECT_NE(guarded.db.statusVector[1], isc_bad_dpb_content)
        << "the library, not the engine, refused " << bad;
    EXPECT_EQ(guarded.db.dbHandle, 0u);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
    EXPECT_TRUE(guarded.intact());
}

// The empty path belongs in this table because connect() does not refuse it itself: it is passed
// on, and the attach call fails. The lambda captures nothing, which is what lets it convert to the
// plain function pointer in PathCase.
const PathCase missingPaths[] = {
    {"MissingFile", missingDatabase},
    {"MissingFolder", missingFolder},
    {"EmptyPath", [] { return std::string(); }},
};

INSTANTIATE_TEST_SUITE_P(Paths, DatabaseConnectMissing, ::testing::ValuesIn(missingPaths),
                         fbtest::RowName{});

TEST_F(DatabaseConnect, PathOfExactly127CharactersAttaches)
{
    const std::string location = locationOfLength(maxPathLength);
    // Pins the constant to the number in the test's name. If maxPathLength changes, the test stops
    // here instead of quietly checking another length.
    ASSERT_EQ(location.size(), 127u);
    // Declared before guarded and so destroyed after it, which means that the attachment has ended
    // by the time the scratch database goes.
    const fbtest::ScratchDatabase longNamed(location, fbtest::credentials());
    ASSERT_TRUE(longNamed.created());

    GuardedDatabase guarded;
    EXPECT_FALSE(connectExact(guarded.db, user(), password(), location))
        << fbtest::statusText(guarded.db.statusVector);
    // Compares the whole string as the client got it, so a path that lost its last character on
    // the way would be noticed even if the attach succeeded.
    EXPECT_EQ(faults::lastAttachPath(), location);
    EXPECT_TRUE(guarded.intact());
    disconnectIfAttached(guarded.db);
}

// Which of user and password are of the longest length connect() takes.
struct LongCredentialsCase {
    const char* name;
    bool longUser;
    bool longPassword;
};

void PrintTo(const LongCredentialsCase& c, std::ostream* out) { *out << c.name; }

class DatabaseConnectLongest : public DatabaseConnect,
                               public ::testing::WithParamInterface<LongCredentialsCase> {};

TEST_P(DatabaseConnectLongest, CredentialsOfExactly31CharactersReachTheEngine)
{
    const std::string caseUser
        = GetParam().longUser ? std::string(maxCredentialLength, 'U') : user();
    const std::string casePassword
        = GetParam().longPassword ? std::string(maxCredentialLength, 'p') : password();
    // The embedded engine checks no password, and the sweep-interval item
    // needs the owner, so there a database owned by the long user can be
    // attached. The server knows neither, so there only the refusal must
    // come from the engine rather than from the library.
    std::optional<fbtest::ScratchDatabase> ownedByLongUser;
    if (GetParam().longUser && !isServer()) {
        // The optional is declared outside this block so that the database lasts until the end of
        // the test, beyond the attachment. The User and Both rows come through here when the
        // engine is embedded; the Password row attaches to the test's own database.
        ownedByLongUser.emplace(fbtest::databaseLocation(fbtest::uniqueDatabaseName()),
                                fbtest::Credentials{caseUser, password()});
        ASSERT_TRUE(ownedByLongUser->created());
    }
    const std::string casePath = ownedByLongUser ? ownedByLongUser->path() : path();

    GuardedDatabase guarded;
    const bool failed = connectExact(guarded.db, caseUser, casePassword, casePath);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
    EXPECT_EQ(faults::lastDpb(), expectedDpb(caseUser, casePassword));
    // A server may refuse the login, so the return value is not checked there. The attach count
    // and the block above already show that the credentials went out in full.
    if (isServer()) {
        EXPECT_NE(guarded.db.statusVector[1], isc_bad_dpb_content);
    } else {
        EXPECT_FALSE(failed) << fbtest::statusText(guarded.db.statusVector);
    }
    EXPECT_TRUE(guarded.intact());
    disconnectIfAttached(guarded.db);
}

const LongCredentialsCase longestCredentials[] = {
    {"User", true, false},
    {"Password", false, true},
    {"Both", true, true},
};

INSTANTIATE_TEST_SUITE_P(Longest, DatabaseConnectLongest, ::testing::ValuesIn(longestCredentials),
                         fbtest::RowName{});

// Lengths of user, password and path of one connect(); 0 stands for the test's own.
struct OverlongCase {
    const char* name;
    std::size_t userLength;
    std::size_t passwordLength;
    std::size_t pathLength;
};

void PrintTo(const OverlongCase& c, std::ostream* out) { *out << c.name; }

class DatabaseConnectOverlong : public DatabaseConnect,
                                public ::testing::WithParamInterface<OverlongCase> {};

TEST_P(DatabaseConnectOverlong, OverlongTextIsRejectedWithoutAttaching)
{
    const OverlongCase& c = GetParam();
    // Since 0 selects the test's own text, this table cannot express an empty one. The
    // EmptyPassword and EmptyPath rows of the earlier suites cover that.
    const std::string caseUser = c.userLength > 0 ? std::string(c.userLength, 'U') : user();
    const std::string casePassword
        = c.passwordLength > 0 ? std::string(c.passwordLength, 'p') : password();
    const std::string casePath = c.pathLength > 0 ? std::string(c.pathLength, 'd') : path();
    GuardedDatabase guarded;
    EXPECT_TRUE(connectExact(guarded.db, caseUser, casePassword, casePath));
    // The library writes this vector itself, as no client call has filled it in. It must therefore
    // set all three words, including the end marker.
    expectWellFormedFailure(guarded.db.statusVector, isc_bad_dpb_content);
    EXPECT_EQ(guarded.db.dbHandle, 0u);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 0);
    EXPECT_TRUE(guarded.intact());
}

// The rows with 32 and 128 characters sit one above the limits of 31 and 127 and catch an
// off-by-one comparison. The rows with 4000 show that a length far beyond the limit is refused in
// the same way.
const OverlongCase overlongTexts[] = {
    {"User32Characters", 32, 0, 0},     {"Password32Characters", 0, 32, 0},
    {"Path128Characters", 0, 0, 128},   {"AllThree", 32, 32, 128},
    {"User4000Characters", 4000, 0, 0}, {"Path4000Characters", 0, 0, 4000},
};

INSTANTIATE_TEST_SUITE_P(Texts, DatabaseConnectOverlong, ::testing::ValuesIn(overlongTexts),
                         fbtest::RowName{});

class DatabaseDisconnectUnattached : public DatabaseConnect,
                                     public ::testing::WithParamInterface<PathCase> {};

TEST_P(DatabaseDisconnectUnattached, DisconnectWithoutAttachmentReportsAnError)
{
    GuardedDatabase guarded;
    if (GetParam().path != nullptr) {
        // The attempt has to fail, otherwise disconnect() would have a real attachment to end and
        // the rest of the test would prove nothing.
        ASSERT_TRUE(connectExact(guarded.db, user(), password(), GetParam().path()));
    }
    guarded.db.disconnect();
    // The new code must replace what the failed connect() left behind. In the
    // ConnectRefusedByTheLibrary row, word 1 goes from isc_bad_dpb_content to isc_bad_db_handle.
    EXPECT_EQ(guarded.db.statusVector[1], isc_bad_db_handle)
        << fbtest::statusText(guarded.db.statusVector);
    EXPECT_EQ(guarded.db.dbHandle, 0u);
    EXPECT_TRUE(guarded.intact());
}

// The path a connect() was tried with first; none when it never was.
const PathCase unattachedPaths[] = {
    {"NeverConnected", nullptr},
    {"ConnectFailed", missingDatabase},
    {"ConnectRefusedByTheLibrary", overlongPath},
};

INSTANTIATE_TEST_SUITE_P(Paths, DatabaseDisconnectUnattached, ::testing::ValuesIn(unattachedPaths),
                         fbtest::RowName{});

TEST_F(DatabaseConnect, OneDatabaseConnectsAndDisconnectsRepeatedly)
{
    constexpr int cycles = 5;
    Database db{};
    for (int i = 0; i < cycles; ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i));
        // A fatal assertion, so that one failed attach ends the test instead of causing follow-up
        // errors in each later cycle.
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
    // Reuses the object straight after the failure, with no disconnect() in between. A zero in
    // word 1 then shows that the earlier error code does not linger.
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
    // Not fatal, unlike the check on first: if this attach fails, the test still goes on to
    // disconnect the first database.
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
        // Keeps a copy of the handle beyond the inner scope, so that the client can be asked about
        // the attachment once the Database is gone.
        handle = db.dbHandle;
    }
    EXPECT_EQ(faults::calls(ClientCall::DetachDatabase), 1);
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    // The call is meant to fail. Had the destructor left the attachment open, this would detach it
    // and return 0.
    EXPECT_NE(isc_detach_database(status, &handle), 0) << "the attachment outlived its Database";
    EXPECT_EQ(status[1], isc_bad_db_handle) << fbtest::statusText(status);
}

struct ReleaseCase {
    const char* name;
    std::string (*path)();  // null: the test's own database
    bool attachFault;
};

void PrintTo(const ReleaseCase& c, std::ostream* out) { *out << c.name; }

class DatabaseConnectRelease : public DatabaseConnect,
                               public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(DatabaseConnectRelease, ParameterBlocksAreReleased)
{
    const ReleaseCase& c = GetParam();
    if (c.attachFault) {
        faults::failCall(ClientCall::AttachDatabase, isc_network_error);
    }
    const std::string casePath = c.path != nullptr ? c.path() : path();
    Database db{};
    (void)db.connect(user().c_str(), password().c_str(), casePath.c_str());
    const int mallocs = faults::calls(ClientCall::Malloc);
    const int frees = faults::calls(ClientCall::FreeMemory);
    EXPECT_EQ(mallocs, frees) << "blocks malloc'd by connect() and not freed";
    // The block is the library's own, malloc'd and freed: none of the client's
    // to hand back with isc_free.
    ASSERT_NE(faults::lastDpbAddress(), nullptr);
    EXPECT_EQ(faults::timesFreed(faults::lastDpbAddress()), 0);
    EXPECT_EQ(faults::calls(ClientCall::Free), 0);
    disconnectIfAttached(db);
}

// Each row has to get as far as the attach call, because the test needs the address of a block
// that was passed to it. Text refused for its length would never get there.
const ReleaseCase releaseCases[] = {
    {"Attached", nullptr, false},
    {"EngineRefused", missingDatabase, false},
    {"AttachFailedAtTheClient", nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, DatabaseConnectRelease, ::testing::ValuesIn(releaseCases),
                         fbtest::RowName{});

// code is what the injected failure carries, reported is what must end up in word 1 of the status
// vector, and attaches is how many attach calls must have been counted.
struct ClientFailure {
    const char* name;
    ClientCall call;
    ISC_STATUS code;
    ISC_STATUS reported;
    int attaches;
};

void PrintTo(const ClientFailure& c, std::ostream* out) { *out << c.name; }

class DatabaseConnectFault : public DatabaseConnect,
                             public ::testing::WithParamInterface<ClientFailure> {};

TEST_P(DatabaseConnectFault, ClientFailuresReachTheStatusVector)
{
    const ClientFailure& c = GetParam();
    faults::failCall(c.call, c.code);
    GuardedDatabase guarded;
    EXPECT_TRUE(guarded.db.connect(user().c_str(), password().c_str(), path().c_str()));
    expectWellFormedFailure(guarded.db.statusVector, c.reported);
    EXPECT_EQ(guarded.db.dbHandle, 0u);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), c.attaches);
    // Shows that the injected failure was used up, meaning that connect() really made the call in
    // question.
    EXPECT_EQ(faults::pendingFailures(), 0);
    EXPECT_TRUE(guarded.intact());
}

// A failed allocation brings no status code of its own, so the last row injects 0 and expects
// connect() to supply isc_virmemexh. Its attach count is 0 because the block is built before the
// attach call; a failing attach still counts as 1.
const ClientFailure clientFailures[] = {
    {"AttachNetworkError", ClientCall::AttachDatabase, isc_network_error, isc_network_error, 1},
    {"AttachOutOfMemory", ClientCall::AttachDatabase, isc_virmemexh, isc_virmemexh, 1},
    {"ParameterBlockAllocation", ClientCall::Malloc, 0, isc_virmemexh, 0},
};

INSTANTIATE_TEST_SUITE_P(Calls, DatabaseConnectFault, ::testing::ValuesIn(clientFailures),
                         fbtest::RowName{});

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

    // The injected failure applied to one call only, so this attempt reaches the client. It can
    // succeed only because the handle survived the first one; a cleared handle would give
    // isc_bad_db_handle.
    db.disconnect();
    EXPECT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
    EXPECT_EQ(db.dbHandle, 0u);
}

}  // namespace
