// Database::create and Database::drop: what a created database holds, the
// file going with the drop, each way a create fails and leaves nothing, and
// drops that are refused or that end an active Transaction.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "status_codes.h"
#include "test_target.h"

#include <fbquery/fbquery.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace fbquery;

namespace fbtest {
namespace {

// Creates and drops real Firebird databases through Database, then checks the status vector, the
// handle and the file on disk. DatabaseCreate gives a test its own location, a guard that deletes
// the file there, and helpers to create and query; two parameterised classes run one body over a
// table of creates that work and another over creates that fail. The remaining tests set a drop or
// a create against an attachment or an active Transaction. Read the assertions with care: create,
// connect, drop, init, execute, start and commit return true when they fail, while fetch returns
// true when there is a row.
bool exists(const std::string& location)
{
    std::error_code ignored;
    return std::filesystem::exists(localFile(location), ignored);
}

/// Removes a database file the test made, however the test ends.
struct FileGuard {
    // Set after construction in the fixture, which learns the location only in SetUp, and at
    // construction in the failure test.
    std::string location;
    ~FileGuard()
    {
        // The error_code overload reports a missing file without throwing. That matters twice: a
        // test that dropped its database has nothing left to remove, and an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove(localFile(location), ignored);
    }
};

/// The connection string of `file` on the run's target: "host:" before it
/// for the server.
std::string onTarget(const std::string& file)
{
    // The prefix is whatever localFile() takes off the front of a sample location. If the sample
    // is "host:/dir/x.fdb" with local part "/dir/x.fdb", then 15 - 10 leaves the first 5
    // characters, "host:". With nothing taken off, the prefix is empty and `file` comes back as
    // given. This relies on localFile() returning the tail of its argument.
    const std::string sample = databaseLocation("x.fdb");
    return sample.substr(0, sample.size() - localFile(sample).size()) + file;
}

/// The fixture's database holds table KEPT; the tests make databases of their own.
class DatabaseCreate : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would run against a database that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        // The failure test counts the rows of KEPT to show that a refused create left this
        // database alone, so the table has to stay empty.
        ASSERT_TRUE(exec("CREATE TABLE KEPT (ID INTEGER)"));
        // Only the name is made here. No file exists at `location` until a test calls create().
        location = databaseLocation(uniqueDatabaseName());
        guard.location = location;
    }

    // Passes on the result of Database::create, so true means failure. The database goes to
    // `location`, the place that `guard` cleans up.
    bool create(Database& db, const CreateOptions& options = {})
    {
        return db.create(user().c_str(), password().c_str(), location.c_str(), options);
    }

    /// Creates the database on `db` with a table T and leaves `transaction`
    /// active, one row inserted into T through `query` and not committed.
    void createWithAnUncommittedRow(Database& db, Transaction& transaction, Query& query)
    {
        // Gtest's ASSERT macros return from a void function only, and only from this one. Callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a half-made
        // setup.
        ASSERT_FALSE(create(db)) << statusText(db.statusVector);
        // The query is bound to the transaction before that is started; the same binding then
        // serves both the first and the second start.
        ASSERT_FALSE(query.init(db.statusVector, db, transaction));
        ASSERT_FALSE(transaction.start(db)) << statusText(db.statusVector);
        ASSERT_FALSE(query.execute("CREATE TABLE T (ID INTEGER)")) << statusText(db.statusVector);
        // Firebird carries out the CREATE TABLE at commit, so the insert needs a second
        // transaction that begins after it.
        ASSERT_FALSE(transaction.commit()) << statusText(db.statusVector);
        ASSERT_FALSE(transaction.start(db)) << statusText(db.statusVector);
        ASSERT_FALSE(query.execute("INSERT INTO T VALUES (1)")) << statusText(db.statusVector);
    }

    /// A text that one select yields on `db`.
    static std::string textOf(Database& db, const std::string& sql)
    {
        Query query{};
        // The chain stops at the first step that fails, so the status text in the failure message
        // belongs to that step. A select without a row also counts as a failure, through !fetch().
        if (query.init(db.statusVector, db) || query.execute(sql) || !query.fetch()) {
            // ADD_FAILURE is not fatal: the caller receives an empty text, its own comparison most
            // likely fails too, and the test runs on.
            ADD_FAILURE() << sql << ": " << statusText(db.statusVector);
            return {};
        }
        return query.asString(0);
    }

    std::string location;
    // Destroyed with the fixture object, after the test body's local Database objects are gone, so
    // their attachments no longer hold the file when it is removed.
    FileGuard guard;
};

/// Options of a create and what the new database then reports.
struct Created {
    const char* name;
    // A plain function pointer, which the captureless lambdas of the table convert to. The options
    // are built when the test runs.
    CreateOptions (*options)();
    // The expected values are texts because textOf() returns the monitoring columns as text: 8192
    // is compared as "8192".
    const char* pageSize;
    const char* characterSet;
    const char* connectionCharacterSet;
    const char* forcedWrites;
};

// Gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Created.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Created& created, std::ostream* out) { *out << created.name; }

class DatabaseCreated : public DatabaseCreate, public ::testing::WithParamInterface<Created> {};

TEST_P(DatabaseCreated, IsAttachedHoldsWhatWasAskedAndTheDropRemovesIt)
{
    const Created& created = GetParam();
    Database db{};
    ASSERT_FALSE(create(db, created.options())) << statusText(db.statusVector);
    EXPECT_NE(db.dbHandle, 0u);
    EXPECT_TRUE(exists(location));
    EXPECT_EQ(textOf(db, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), created.pageSize);
    EXPECT_EQ(textOf(db, "SELECT MON$SQL_DIALECT FROM MON$DATABASE"), "3");
    EXPECT_EQ(textOf(db, "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), created.forcedWrites);
    EXPECT_EQ(textOf(db, "SELECT TRIM(MON$OWNER) FROM MON$DATABASE"), user());
    // RDB$DATABASE can hold null for the character set; COALESCE turns that into 'NONE' so that
    // one comparison serves both cases.
    EXPECT_EQ(textOf(db, "SELECT TRIM(COALESCE(RDB$CHARACTER_SET_NAME, 'NONE')) FROM RDB$DATABASE"),
              created.characterSet);
    // The monitoring table lists other attachments too. CURRENT_CONNECTION narrows it to the one
    // that create() itself opened, whose set is separate from the database's default set read
    // above.
    EXPECT_EQ(textOf(db, "SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A "
                         "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = "
                         "A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
              created.connectionCharacterSet);
    {
        // The block destroys the query before the disconnect below. No Transaction is given to it,
        // so the count after reconnecting also shows that the insert was committed without one.
        Query query{};
        ASSERT_FALSE(query.init(db.statusVector, db));
        ASSERT_FALSE(query.execute("CREATE TABLE T (ID INTEGER)")) << statusText(db.statusVector);
        ASSERT_FALSE(query.execute("INSERT INTO T VALUES (1)")) << statusText(db.statusVector);
    }

    // The database stays: a later attachment finds the row.
    db.disconnect();
    // The result of disconnect() is not looked at here; word 1 of the status vector tells whether
    // it worked, 0 meaning no error.
    ASSERT_EQ(db.statusVector[1], 0) << statusText(db.statusVector);
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), location.c_str()))
        << statusText(db.statusVector);
    EXPECT_EQ(textOf(db, "SELECT COUNT(*) FROM T"), "1");

    ASSERT_FALSE(db.drop()) << statusText(db.statusVector);
    EXPECT_EQ(db.dbHandle, 0u);
    EXPECT_FALSE(exists(location));
    Database after{};
    // True is the failure wanted here: after the drop, a new Database can no longer attach to the
    // location.
    EXPECT_TRUE(after.connect(user().c_str(), password().c_str(), location.c_str()));
}

const Created createdRows[] = {
    {"FirebirdsDefaults", [] { return CreateOptions{}; }, "8192", "NONE", "NONE", "1"},
    {"EveryOptionChosen",
     [] {
         // Each value differs from what the row above expects by default, so an option that was
         // ignored would show. The two character sets also differ from each other, which exposes a
         // mix-up between the database's set and the connection's.
         CreateOptions options;
         options.pageSize = 16384;
         options.characterSet = "UTF8";
         options.connectionCharacterSet = "WIN1252";
         options.forcedWrites = false;
         return options;
     },
     "16384", "UTF8", "WIN1252", "0"},
    {"SmallestPage",
     [] {
         CreateOptions options;
         options.pageSize = 4096;
         return options;
     },
     "4096", "NONE", "NONE", "1"},
    {"LargestPageOfFirebird3",
     [] {
         CreateOptions options;
         options.pageSize = 16384;
         return options;
     },
     "16384", "NONE", "NONE", "1"},
};

INSTANTIATE_TEST_SUITE_P(Options, DatabaseCreated, ::testing::ValuesIn(createdRows), RowName{});

/// A create that fails: where, with which password and options, and what it
/// reports on each target (status word 1; 0 when it creates after all).
struct CreateFailure {
    const char* name;
    /// From a fresh location and the fixture's existing database.
    std::string (*where)(const std::string& fresh, const std::string& existing);
    // When true, the literal "wrong" is sent in place of the user's password.
    bool wrongPassword;
    CreateOptions (*options)();
    ISC_STATUS embedded;
    ISC_STATUS server;
    /// Part of the client's text, or null.
    const char* says;
};

void PrintTo(const CreateFailure& failure, std::ostream* out) { *out << failure.name; }

class DatabaseCreateFailure : public DatabaseCreate,
                              public ::testing::WithParamInterface<CreateFailure> {};

TEST_P(DatabaseCreateFailure, ReportsTheReasonAndLeavesNothing)
{
    const CreateFailure& failure = GetParam();
    // The row picks its place from the fixture's unused location and from the database that SetUp
    // filled; most rows that need a special path ignore both.
    const std::string where = failure.where(location, path());
    const ISC_STATUS expected = isServer() ? failure.server : failure.embedded;
    // Has to be read before the create, since the check further down compares the file's presence
    // then with its presence now.
    const bool existed = exists(where);
    // The guard gets the location only if no file was there before; otherwise it would delete the
    // fixture's own database. Being declared before `db`, it is destroyed after it, when the
    // attachment is closed.
    const FileGuard made{existed ? std::string() : where};
    Database db{};
    const bool failed
        = db.create(user().c_str(), failure.wrongPassword ? "wrong" : password().c_str(),
                    where.c_str(), failure.options());
    if (expected == 0) {
        // The embedded engine checks no password.
        EXPECT_FALSE(failed) << statusText(db.statusVector);
        // This create succeeded, so the database has to be dropped here; the checks below are for
        // refused creates.
        EXPECT_FALSE(db.drop()) << statusText(db.statusVector);
        return;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(db.statusVector[1], expected) << statusText(db.statusVector);
    if (failure.says != nullptr) {
        EXPECT_NE(db.errorText().find(failure.says), std::string::npos) << db.errorText();
    }
    EXPECT_EQ(db.dbHandle, 0u);
    // Compares with the earlier state and not with false, since the FileExists row must find its
    // file still there. The other refused creates must not have added one.
    EXPECT_EQ(exists(where), existed);
    if (existed) {
        // The database that was there is intact.
        ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), where.c_str()))
            << statusText(db.statusVector);
        EXPECT_EQ(textOf(db, "SELECT COUNT(*) FROM KEPT"), "0");
    }
}

CreateOptions noOptions() { return {}; }

// Feeds the rows with refused page sizes: 65536 is above the range, -1 and 1024 below it, and 5000
// lies within it but is not a power of two. The table stores function pointers, so each row wraps
// its number in a captureless lambda.
CreateOptions pageSizeOf(int bytes)
{
    CreateOptions options;
    options.pageSize = bytes;
    return options;
}

// After the name come the place, the wrong-password flag, the options, word 1 of the status for
// the embedded target and for the server, and a part of the message. A code of 0 marks a target on
// which the create succeeds; null skips the message check.
const CreateFailure createFailures[] = {
    {"FileExists", [](const std::string&, const std::string& existing) { return existing; }, false,
     noOptions, isc_io_error, isc_io_error, "File exists"},
    {"FolderMissing",
     [](const std::string&, const std::string&) {
         return databaseLocation("no-such-folder/" + uniqueDatabaseName());
     },
     false, noOptions, isc_io_error, isc_io_error, "No such file or directory"},
    {"FolderNotWritable",
     [](const std::string&, const std::string&) {
         // On Linux /sys is a kernel file system in which ordinary files can't be made. onTarget()
         // keeps the run's host prefix, so the same engine that serves the other rows meets the
         // refusal.
         return onTarget("/sys/" + uniqueDatabaseName());
     },
     false, noOptions, isc_io_error, isc_io_error, "Permission denied"},
    // The embedded target's client has no network provider to reach a server with.
    {"ServerNotListening",
     [](const std::string&, const std::string&) {
         // Names its own host and port in place of onTarget(), so that both targets are asked to
         // go over the network. Nothing is expected to listen on port 1 of the loopback address.
         return "127.0.0.1/1:/tmp/" + uniqueDatabaseName();
     },
     false, noOptions, isc_unavailable, isc_network_error, nullptr},
    {"WrongPassword", [](const std::string& fresh, const std::string&) { return fresh; }, true,
     noOptions, 0, isc_login, nullptr},
    {"UnknownCharacterSet", [](const std::string& fresh, const std::string&) { return fresh; },
     false,
     [] {
         CreateOptions options;
         // The database's set and the connection's set are refused with different codes:
         // isc_charset_not_installed here, isc_bad_dpb_content in the next row.
         options.characterSet = "NO_SUCH_SET";
         return options;
     },
     isc_charset_not_installed, isc_charset_not_installed, "NO_SUCH_SET"},
    // Firebird makes the file before it looks the connection's set up; the
    // attach's refusal is reported, as connect() gives it.
    {"UnknownConnectionCharacterSet",
     [](const std::string& fresh, const std::string&) { return fresh; }, false,
     [] {
         CreateOptions options;
         options.connectionCharacterSet = "NO_SUCH_SET";
         return options;
     },
     isc_bad_dpb_content, isc_bad_dpb_content, "NO_SUCH_SET"},
    {"OverlongCharacterSet", [](const std::string& fresh, const std::string&) { return fresh; },
     false,
     [] {
         CreateOptions options;
         // One character over maxCharacterSetLength, the shortest name that breaks the limit.
         options.connectionCharacterSet = std::string(maxCharacterSetLength + 1, 'U');
         return options;
     },
     isc_bad_dpb_content, isc_bad_dpb_content, nullptr},
    // Firebird would make 8192, 16384 and 4096-byte pages of these.
    {"PageSizeTooLarge", [](const std::string& fresh, const std::string&) { return fresh; }, false,
     [] { return pageSizeOf(65536); }, isc_bad_dpb_content, isc_bad_dpb_content,
     "CreateOptions::pageSize must be 0"},
    {"PageSizeNegative", [](const std::string& fresh, const std::string&) { return fresh; }, false,
     [] { return pageSizeOf(-1); }, isc_bad_dpb_content, isc_bad_dpb_content,
     "CreateOptions::pageSize must be 0"},
    {"PageSizeTooSmall", [](const std::string& fresh, const std::string&) { return fresh; }, false,
     [] { return pageSizeOf(1024); }, isc_bad_dpb_content, isc_bad_dpb_content,
     "CreateOptions::pageSize must be 0"},
    {"PageSizeNotAPowerOfTwo", [](const std::string& fresh, const std::string&) { return fresh; },
     false, [] { return pageSizeOf(5000); }, isc_bad_dpb_content, isc_bad_dpb_content,
     "CreateOptions::pageSize must be 0"},
    {"OverlongPath",
     [](const std::string&, const std::string&) {
         // The file name alone has maxPathLength characters, so the path is over the limit with or
         // without a host prefix.
         return onTarget("/tmp/" + std::string(maxPathLength, 'p'));
     },
     false, noOptions, isc_bad_dpb_content, isc_bad_dpb_content, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Failures, DatabaseCreateFailure, ::testing::ValuesIn(createFailures),
                         RowName{});

TEST_F(DatabaseCreate, PagesOf32768AreMadeFromFirebird4AndDroppedAgainOnFirebird3)
{
    Database probe{};
    // The probe attaches to the fixture's database because the version has to be known before the
    // create under test, whose outcome depends on it.
    ASSERT_FALSE(probe.connect(user().c_str(), password().c_str(), path().c_str()))
        << statusText(probe.statusVector);
    // The dot belongs to the search: it ties the match to major version 3.
    const bool firebird3 = probe.serverVersion().find("Firebird 3.") != std::string::npos;
    probe.disconnect();
    Database db{};
    CreateOptions options;
    options.pageSize = 32768;
    const bool failed = create(db, options);
    if (!firebird3) {
        ASSERT_FALSE(failed) << statusText(db.statusVector);
        EXPECT_EQ(textOf(db, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "32768");
        EXPECT_FALSE(db.drop()) << statusText(db.statusVector);
        return;
    }
    // Firebird 3 makes 16384-byte pages of it: the database is dropped again.
    EXPECT_TRUE(failed);
    EXPECT_EQ(db.statusVector[1], isc_bad_dpb_content) << statusText(db.statusVector);
    EXPECT_NE(db.errorText().find("larger than this Firebird makes"), std::string::npos)
        << db.errorText();
    EXPECT_EQ(db.dbHandle, 0u);
    // The file did exist for a moment, so its absence shows that create() cleaned up after finding
    // the smaller pages.
    EXPECT_FALSE(exists(location));
}

TEST_F(DatabaseCreate, AnAttachedDatabaseCreatesNothing)
{
    Database db{};
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
        << statusText(db.statusVector);
    // Constructed after the connect, so it counts only the client calls made from here on.
    const CallDeltas calls;
    EXPECT_TRUE(create(db));
    EXPECT_EQ(db.statusVector[1], isc_random);
    // A count of 0 shows that the refusal came before the client was asked, not from the client.
    EXPECT_EQ(calls(ClientCall::CreateDatabase), 0);
    EXPECT_FALSE(exists(location));
}

TEST_F(DatabaseCreate, ADropOfADatabaseThatIsNotAttachedIsRefused)
{
    Database db{};
    EXPECT_TRUE(db.drop());
    EXPECT_EQ(db.statusVector[1], isc_bad_db_handle) << statusText(db.statusVector);
}

TEST_F(DatabaseCreate, ADropWhileAnotherAttachmentUsesTheDatabaseIsRefusedAndThenSucceeds)
{
    Database db{};
    ASSERT_FALSE(create(db)) << statusText(db.statusVector);
    {
        // The block sets how long the second attachment lives. When it closes, `other` is
        // destroyed, which clears the way for the drop below.
        Database other{};
        ASSERT_FALSE(other.connect(user().c_str(), password().c_str(), location.c_str()))
            << statusText(other.statusVector);
        EXPECT_TRUE(db.drop());
        EXPECT_EQ(db.statusVector[1], isc_lock_timeout) << statusText(db.statusVector);
        // Word 1 holds only the lock timeout; the reason stands further on in the vector, so
        // reports() is used for it.
        EXPECT_TRUE(reports(db.statusVector, isc_obj_in_use)) << statusText(db.statusVector);
        // The handle must survive the refusal, as the second drop goes through the same
        // attachment.
        EXPECT_NE(db.dbHandle, 0u);
        EXPECT_TRUE(exists(location));
    }
    ASSERT_FALSE(db.drop()) << statusText(db.statusVector);
    EXPECT_FALSE(exists(location));
}

TEST_F(DatabaseCreate, ARefusedDropLeavesTheActiveTransactionAsItWas)
{
    // The order of these three matters: the query is bound to the other two, and locals are
    // destroyed in reverse, so the query goes first and the database last.
    Database db{};
    Transaction transaction;
    Query query{};
    ASSERT_NO_FATAL_FAILURE(createWithAnUncommittedRow(db, transaction, query));
    {
        Database other{};
        ASSERT_FALSE(other.connect(user().c_str(), password().c_str(), location.c_str()))
            << statusText(other.statusVector);
        const CallDeltas calls;
        EXPECT_TRUE(db.drop());
        EXPECT_EQ(db.statusVector[1], isc_lock_timeout) << statusText(db.statusVector);
        // Counted from after the setup, so 0 means that the refused drop itself rolled nothing
        // back.
        EXPECT_EQ(calls(ClientCall::Rollback), 0);
    }
    // The insert is still there, uncommitted, and commits.
    EXPECT_TRUE(transaction.active());
    // Runs without another start(), which works only if the transaction is still the one the
    // helper left active.
    ASSERT_FALSE(query.execute("INSERT INTO T VALUES (2)")) << statusText(db.statusVector);
    ASSERT_FALSE(transaction.commit()) << statusText(db.statusVector);
    // One row from the helper and one from above. A rollback during the refused drop would have
    // lost the first.
    EXPECT_EQ(textOf(db, "SELECT COUNT(*) FROM T"), "2");
    ASSERT_FALSE(db.drop()) << statusText(db.statusVector);
    EXPECT_FALSE(exists(location));
}

TEST_F(DatabaseCreate, ADropTriedAgainWhileTheTransactionStaysActiveDropsAndEndsIt)
{
    Database db{};
    Transaction transaction;
    Query query{};
    ASSERT_NO_FATAL_FAILURE(createWithAnUncommittedRow(db, transaction, query));
    {
        Database other{};
        ASSERT_FALSE(other.connect(user().c_str(), password().c_str(), location.c_str()))
            << statusText(other.statusVector);
        EXPECT_TRUE(db.drop());
    }
    // Guards the premise: if the refused drop had ended the transaction, the next drop would not
    // be tested against an active one.
    ASSERT_TRUE(transaction.active());
    ASSERT_FALSE(db.drop()) << statusText(db.statusVector);
    EXPECT_FALSE(transaction.active());
    EXPECT_FALSE(exists(location));
}

TEST_F(DatabaseCreate, ADropEndsTheActiveTransactionFirst)
{
    Database db{};
    Transaction transaction;
    Query query{};
    ASSERT_NO_FATAL_FAILURE(createWithAnUncommittedRow(db, transaction, query));

    const CallDeltas calls;
    ASSERT_FALSE(db.drop()) << statusText(db.statusVector);
    // Exactly one rollback, for the one active transaction; the uncommitted row is given up with
    // it.
    EXPECT_EQ(calls(ClientCall::Rollback), 1);
    EXPECT_FALSE(transaction.active());
    EXPECT_FALSE(exists(location));
    // The query is still bound to the ended transaction, so it reports a bad transaction handle.
    // Starting that transaction again fails as well, because `db` is no longer attached.
    EXPECT_TRUE(query.execute("INSERT INTO T VALUES (2)"));
    EXPECT_EQ(db.statusVector[1], isc_bad_trans_handle);
    EXPECT_TRUE(transaction.start(db));
}

}  // namespace
}  // namespace fbtest
