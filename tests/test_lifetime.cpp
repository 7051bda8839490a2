// Queries and Databases going away in any order: what each releases in the
// client, what work survives, and that no order crashes, hangs or leaves an
// attachment, a transaction or a statement behind. The orders that a process
// exit ends run in a child process (fbquery-lifetime-probe).
#include "call_deltas.h"
#include "client_faults.h"
#include "committed_scalar.h"
#include "database_construction.h"
#include "database_fixtures.h"
#include "environment.h"
#include "row_names.h"
#include "test_target.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fbquery;

extern char** environ;

namespace fbtest {
namespace {

/// Table T (ID) holding 10, 11 and 12, and ADD_ROW(X), a selectable procedure
/// that inserts X and returns it: work that only the commit of the select's
/// transaction keeps.
class Lifetime : public DatabaseTest {
public:
    bool connect(Database& db)
    {
        const bool failed = db.connect(user().c_str(), password().c_str(), path().c_str());
        EXPECT_FALSE(failed) << statusText(db.statusVector);
        return !failed;
    }

    /// Connects db, binds q to it and runs ADD_ROW(key) on q, fetching its
    /// row and leaving the cursor open; the attachment's id, 0 when a step failed.
    long long startWork(Database& db, Query& q, int key)
    {
        if (!connect(db)) {
            return 0;
        }
        const long long id = attachmentId(db);
        const std::string sql = "SELECT ID FROM ADD_ROW(" + std::to_string(key) + ")";
        if (q.init(db.statusVector, db) || q.execute(sql) || !q.fetch()) {
            ADD_FAILURE() << sql << ": " << statusText(db.statusVector);
            return 0;
        }
        return id;
    }

protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(exec({"CREATE TABLE T (ID INTEGER NOT NULL)", "INSERT INTO T VALUES (10)",
                          "INSERT INTO T VALUES (11)", "INSERT INTO T VALUES (12)",
                          "CREATE PROCEDURE ADD_ROW (X INTEGER) RETURNS (ID INTEGER) AS "
                          "BEGIN INSERT INTO T VALUES (:X); ID = X; SUSPEND; END"}));
    }

    /// The attachment's number in the MON$ tables, read through a Query of its own.
    static long long attachmentId(Database& db)
    {
        Query q{};
        if (q.init(db.statusVector, db) || q.execute("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")
            || !q.fetch()) {
            ADD_FAILURE() << "cannot read the attachment id: " << statusText(db.statusVector);
            return 0;
        }
        return q.getInt64(0);
    }

    /// Rows of a MON$ table that belong to the attachment, as another
    /// attachment sees them (its new transaction takes a fresh snapshot).
    std::optional<long long> monitored(const char* table, long long attachment) const
    {
        return committedScalar(database(),
                               std::string("SELECT COUNT(*) FROM ") + table
                                   + " WHERE MON$ATTACHMENT_ID = " + std::to_string(attachment));
    }

    std::optional<long long> rowsWithId(int key) const
    {
        return committedScalar(database(),
                               "SELECT COUNT(*) FROM T WHERE ID = " + std::to_string(key));
    }
};

TEST_F(Lifetime, TwoThousandQueriesLeaveNoTransactionOrStatementAndDisconnectSucceeds)
{
    constexpr int iterations = 2000;
    Database db{};
    ASSERT_TRUE(connect(db));
    const long long attachment = attachmentId(db);
    ASSERT_NE(attachment, 0);

    int failures = 0;
    const CallDeltas calls;
    for (int i = 0; i < iterations; ++i) {
        Query q{};
        const bool ran = !q.init(db.statusVector, db) && !q.execute("SELECT ID FROM T") && q.fetch()
                         && !q.close();
        failures += ran ? 0 : 1;
    }
    EXPECT_EQ(failures, 0) << statusText(db.statusVector);
    EXPECT_EQ(calls(ClientCall::AllocateStatement), iterations);
    EXPECT_EQ(calls(ClientCall::StartTransaction), iterations);
    EXPECT_EQ(calls(ClientCall::Commit), iterations);
    EXPECT_EQ(calls(ClientCall::Rollback), 0);

    EXPECT_EQ(monitored("MON$TRANSACTIONS", attachment), 0);
    EXPECT_EQ(monitored("MON$STATEMENTS", attachment), 0);
    {
        // Through the same attachment: only the counting Query's own.
        Query q{};
        ASSERT_FALSE(q.init(db.statusVector, db));
        for (const char* table : {"MON$TRANSACTIONS", "MON$STATEMENTS"}) {
            SCOPED_TRACE(table);
            ASSERT_FALSE(q.execute(std::string("SELECT COUNT(*) FROM ") + table
                                   + " WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                << statusText(db.statusVector);
            ASSERT_TRUE(q.fetch()) << statusText(db.statusVector);
            EXPECT_EQ(q.getInt64(0), 1);
        }
    }

    db.disconnect();
    EXPECT_EQ(db.statusVector[1], 0) << statusText(db.statusVector);
    EXPECT_EQ(db.dbHandle, 0u);
}

TEST_F(Lifetime, ADatabaseDestroyedWithATransactionOpenReleasesItsHandle)
{
    auto q = std::make_unique<Query>();
    isc_db_handle handle = 0;
    const CallDeltas calls;
    {
        Database db{};
        ASSERT_NE(startWork(db, *q, 1), 0);
        handle = db.dbHandle;
    }
    // The first detach is refused (isc_open_trans) but shuts the attachment
    // down; the second releases the handle.
    EXPECT_EQ(calls(ClientCall::DetachDatabase), 2);
    {
        const faults::Untracked untracked;
        ISC_STATUS_ARRAY status{};
        EXPECT_EQ(isc_detach_database(status, &handle), isc_bad_db_handle) << statusText(status);
    }
    q.reset();
    EXPECT_EQ(rowsWithId(1), 0) << "the attachment went with the transaction open";
}

// One order in which a Query and its Database go away, on fresh objects whose
// work inserts row `key`; it returns the attachment's id (0 when a step failed).
struct Order {
    const char* name;
    long long (*run)(Lifetime& test, int key);
    bool workKept;
};

long long queryBeforeDatabase(Lifetime& test, int key)
{
    Database db{};
    Query q{};
    return test.startWork(db, q, key);
}

long long queryAfterDatabase(Lifetime& test, int key)
{
    auto q = std::make_unique<Query>();
    long long id = 0;
    {
        Database db{};
        id = test.startWork(db, *q, key);
    }
    q.reset();
    return id;
}

long long queryAfterRefusedDisconnect(Lifetime& test, int key)
{
    Database db{};
    auto q = std::make_unique<Query>();
    const long long id = test.startWork(db, *q, key);
    db.disconnect();
    EXPECT_EQ(db.statusVector[1], isc_open_trans) << statusText(db.statusVector);
    q.reset();
    return id;
}

long long queryAfterDisconnect(Lifetime& test, int key)
{
    Database db{};
    auto q = std::make_unique<Query>();
    const long long id = test.startWork(db, *q, key);
    // A statement without output columns commits the select's work.
    EXPECT_FALSE(q->execute("UPDATE T SET ID = ID WHERE ID = 10")) << statusText(db.statusVector);
    db.disconnect();
    EXPECT_EQ(db.statusVector[1], 0) << statusText(db.statusVector);
    q.reset();
    return id;
}

long long bothDuringUnwinding(Lifetime& test, int key)
{
    long long id = 0;
    try {
        Database db{};
        Query q{};
        id = test.startWork(db, q, key);
        (void)q.getLong(q.columnCount());
        ADD_FAILURE() << "the getter did not throw";
    } catch (const std::out_of_range&) {
    }
    return id;
}

void PrintTo(const Order& order, std::ostream* out) { *out << order.name; }

class LifetimeOrder : public Lifetime, public ::testing::WithParamInterface<Order> {};

TEST_P(LifetimeOrder, OfDestructionEndsCleanly)
{
    const Order& order = GetParam();
    constexpr int key = 101;
    const long long attachment = order.run(*this, key);
    ASSERT_NE(attachment, 0);
    EXPECT_EQ(rowsWithId(key), order.workKept ? 1 : 0);
    EXPECT_EQ(monitored("MON$ATTACHMENTS", attachment), 0) << "the attachment was left";
}

const Order orders[] = {
    {"QueryDestroyedBeforeItsDatabase", queryBeforeDatabase, true},
    {"QueryDestroyedAfterItsDatabase", queryAfterDatabase, false},
    {"QueryDestroyedAfterARefusedDisconnect", queryAfterRefusedDisconnect, false},
    {"QueryDestroyedAfterADisconnectThatSucceeded", queryAfterDisconnect, true},
    {"BothDestroyedWhileAnExceptionUnwinds", bothDuringUnwinding, true},
};

INSTANTIATE_TEST_SUITE_P(Orders, LifetimeOrder, ::testing::ValuesIn(orders), RowName{});

// An object that never got a handle: the call that fails, and whether the
// Database attached before it.
struct NeverHeld {
    const char* name;
    bool attach;
    ClientCall fault;
};

void PrintTo(const NeverHeld& c, std::ostream* out) { *out << c.name; }

class LifetimeNeverHeld : public Lifetime, public ::testing::WithParamInterface<NeverHeld> {};

TEST_P(LifetimeNeverHeld, ObjectsThatNeverHeldAHandleMakeNoClientCallWhenDestroyed)
{
    const NeverHeld& c = GetParam();
    auto db = std::make_unique<Database>();
    auto q = std::make_unique<Query>();
    faults::failCall(c.fault, isc_network_error);
    const bool connectFailed = db->connect(user().c_str(), password().c_str(), path().c_str());
    EXPECT_EQ(connectFailed, !c.attach) << statusText(db->statusVector);
    EXPECT_TRUE(q->init(db->statusVector, *db));
    EXPECT_EQ(faults::pendingFailures(), 0);
    {
        const CallDeltas calls;
        q.reset();
        for (const ClientCall call : allClientCalls) {
            if (call != ClientCall::FreeMemory) {
                EXPECT_EQ(calls(call), 0) << "the Query called " << callName(call);
            }
        }
    }
    const CallDeltas calls;
    db.reset();
    EXPECT_EQ(calls(ClientCall::DetachDatabase), c.attach ? 1 : 0);
}

const NeverHeld neverHeld[] = {
    {"AfterAFailedConnect", false, ClientCall::AttachDatabase},
    {"AfterAFailedInit", true, ClientCall::AllocateStatement},
};

INSTANTIATE_TEST_SUITE_P(Objects, LifetimeNeverHeld, ::testing::ValuesIn(neverHeld), RowName{});

TEST(DatabaseConstruction, ValueInitialisationZeroFillsInCxx17AndCxx20)
{
    Database automatic{};
    EXPECT_EQ(automatic.dbHandle, 0u);
    const std::unique_ptr<Database> heap(new Database());
    EXPECT_EQ(heap->statusVector[1], 0);
    EXPECT_TRUE(zeroFilledDatabase([](void* at) { return ::new (at) Database{}; }));
    EXPECT_TRUE(zeroFilledDatabase([](void* at) { return ::new (at) Database(); }));
    EXPECT_TRUE(databaseZeroFilledInCxx20());
}

// ---------------------------------------------------------------------------
// Orders that the process exit ends

/// Runs the probe with `order` on the database, its work inserting row `key`,
/// the password on its standard input; its wait status, its standard error
/// in `errors`.
int runProbe(const std::string& order, const std::string& path, const std::string& user,
             const std::string& password, int key, std::string& errors)
{
    int input[2];
    int error[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);

    // As for the demo (test_demo.cpp): LeakSanitizer crashes scanning the
    // embedded engine's dynamic TLS; without TLS as roots it can only report more.
    std::string leakOptions = "LSAN_OPTIONS=" + support::environmentOr("LSAN_OPTIONS", "");
#if defined(__SANITIZE_ADDRESS__)
    leakOptions += ":use_tls=0";
#endif
    std::vector<std::string> environment = {leakOptions};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "LSAN_OPTIONS=", 13) != 0) {
            environment.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args
        = {FBQUERY_LIFETIME_PROBE_PATH, order, path, user, std::to_string(key)};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(error[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn: " << std::strerror(spawned);
        ::close(input[1]);
        ::close(error[0]);
        return -1;
    }
    const std::string line = password + "\n";
    EXPECT_EQ(::write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(input[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(error[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            errors.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(error[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Each order the probe knows, and whether its work survives the exit on the
// embedded engine and on the server. On the embedded engine the client library
// has shut down by the time objects constructed before the first attach are
// destroyed: their calls fail and the engine has rolled the open transaction back.
struct ExitOrder {
    const char* name;
    const char* order;
    bool keptEmbedded;
    bool keptServer;
};

void PrintTo(const ExitOrder& exit, std::ostream* out) { *out << exit.name; }

class LifetimeExit : public Lifetime, public ::testing::WithParamInterface<ExitOrder> {};

TEST_P(LifetimeExit, AProgramExitingWithACursorOpenExitsCleanly)
{
    const ExitOrder& exit = GetParam();
    constexpr int key = 201;
    std::string errors;
    const int status = runProbe(exit.order, path(), user(), password(), key, errors);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    const bool kept = isServer() ? exit.keptServer : exit.keptEmbedded;
    EXPECT_EQ(rowsWithId(key), kept ? 1 : 0);
    EXPECT_EQ(committedScalar(database(), "SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                          "WHERE MON$SYSTEM_FLAG = 0 "
                                          "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
              0)
        << "the probe left an attachment";
}

const ExitOrder exitOrders[] = {
    {"CursorLeftOpen", "cursor-left-open", true, true},
    {"StaticObjects", "static-objects", false, true},
    {"FunctionStatics", "function-statics", true, true},
};

INSTANTIATE_TEST_SUITE_P(Exits, LifetimeExit, ::testing::ValuesIn(exitOrders), RowName{});

}  // namespace
}  // namespace fbtest
