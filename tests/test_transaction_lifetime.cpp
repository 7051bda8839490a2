// A Transaction, the Queries bound to it and its Databases going away in every
// order, over one database and over two: no order crashes, hangs or leaves an
// attachment behind, committed work stays and uncommitted work goes. And a
// Query that outlives its Transaction.
#include "call_deltas.h"
#include "client_faults.h"
#include "committed_scalar.h"
#include "database_fixtures.h"
#include "row_names.h"

#include <fbquery/fbquery.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// For each possible order of destruction the parameterised test builds its objects afresh, inserts
// rows, resets the unique_ptrs in that order and asks Observers which rows and attachments are
// left. Object drives both the permutations and the trace text, while Scenario chooses the
// databases and whether a commit comes first. The Observers and the tables last through all orders
// of a scenario, so every order uses new keys. Two further tests look at a Query used after its
// Transaction is gone and at a Database destroyed while the rollback fails.
const char* const createTable = "CREATE TABLE T (ID INTEGER NOT NULL)";

/// The objects of one run, each destroyed at its turn.
enum class Object { Transaction, FirstQuery, SecondQuery, FirstDatabase, SecondDatabase };

const char* nameOf(Object object)
{
    switch (object) {
    case Object::Transaction: return "Transaction";
    case Object::FirstQuery: return "FirstQuery";
    case Object::SecondQuery: return "SecondQuery";
    case Object::FirstDatabase: return "FirstDatabase";
    case Object::SecondDatabase: return "SecondDatabase";
    }
    // Reached just for a value outside the enumerators; a caller gets an empty name rather than a
    // null pointer.
    return "";
}

// Joins the names with commas for SCOPED_TRACE, so that a failure tells which order was running.
std::string orderName(const std::vector<Object>& order)
{
    std::string name;
    for (const Object object : order) {
        name += (name.empty() ? "" : ", ") + std::string(nameOf(object));
    }
    return name;
}

/// One Transaction over one database or two, with a Query inserting on each
/// (both on the first when there is one database).
struct Scenario {
    const char* name;
    bool twoDatabases;
    /// Commits the first row before inserting a second one that stays uncommitted.
    bool commitFirst;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

/// An attachment of its own to one database, kept across the orders (so that
/// the database stays open between them), reading what is committed.
class Observer {
public:
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow. After a failed connect the later reads report failures of their own.
    explicit Observer(const ScratchDatabase& file)
    {
        EXPECT_FALSE(db.connect(file.user().c_str(), file.password().c_str(), file.path().c_str()))
            << statusText(db.statusVector);
        EXPECT_FALSE(query.init(db.statusVector, db)) << statusText(db.statusVector);
    }

    /// Rows with `key`.
    std::optional<long long> rowsWith(int key)
    {
        return scalar("SELECT COUNT(*) FROM T WHERE ID = " + std::to_string(key));
    }
    /// Attachments of users besides this one.
    std::optional<long long> otherAttachments()
    {
        // The system flag leaves out the server's own attachments and CURRENT_CONNECTION leaves
        // out the Observer, so 0 means that the objects under test have all detached.
        return scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                      "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    }

private:
    // A failed read gives an empty optional, which compares unequal to any number, so the caller's
    // EXPECT_EQ fails as well instead of passing on a made-up 0.
    std::optional<long long> scalar(const std::string& sql)
    {
        std::optional<long long> value;
        if (query.execute(sql) || !query.fetch()) {
            ADD_FAILURE() << sql << ": " << statusText(db.statusVector);
        } else {
            value = query.getInt64(0);
        }
        // The next read takes a fresh snapshot.
        EXPECT_FALSE(query.commit()) << statusText(db.statusVector);
        return value;
    }

    // Declared before the query, so it is destroyed after it.
    Database db{};
    Query query{};
};

class TransactionLifetime : public DatabaseTest, public ::testing::WithParamInterface<Scenario> {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(exec(createTable));
        // The second file is created for the scenarios with one database too, since the test puts
        // an Observer on it in either case.
        otherFile.emplace();
        ASSERT_TRUE(otherFile->created());
        ASSERT_TRUE(otherFile->exec(createTable));
    }

    void TearDown() override
    {
        otherFile.reset();
        DatabaseTest::TearDown();
    }

    // Returns true on success, the reverse of Database::connect(), so that callers can use
    // ASSERT_TRUE.
    bool connect(Database& database, const ScratchDatabase& file)
    {
        const bool failed
            = database.connect(file.user().c_str(), file.password().c_str(), file.path().c_str());
        EXPECT_FALSE(failed) << statusText(database.statusVector);
        return !failed;
    }

    std::optional<ScratchDatabase> otherFile;
};

TEST_P(TransactionLifetime, EveryOrderOfDestructionEndsCleanly)
{
    const Scenario& scenario = GetParam();
    std::vector<Object> order
        = {Object::Transaction, Object::FirstQuery, Object::SecondQuery, Object::FirstDatabase};
    if (scenario.twoDatabases) {
        order.push_back(Object::SecondDatabase);
    }
    // std::next_permutation visits all orders only when it starts from the sorted one. Objects
    // compare by their place in the enum; four of them give 24 orders and five give 120.
    std::sort(order.begin(), order.end());
    Observer first(database());
    Observer second(*otherFile);
    int key = 0;
    do {
        SCOPED_TRACE(orderName(order));
        // Two keys per order, 2 and 3 for the first, 4 and 5 for the next: the even one is the row
        // that may be committed, the odd one the row that is not. Rows kept from earlier orders
        // are thus not counted.
        key += 2;
        auto firstDatabase = std::make_unique<Database>();
        // With one database this object stays unconnected, and both queries work on the first.
        auto secondDatabase = std::make_unique<Database>();
        auto transaction = std::make_unique<Transaction>();
        auto firstQuery = std::make_unique<Query>();
        auto secondQuery = std::make_unique<Query>();
        ASSERT_TRUE(connect(*firstDatabase, database()));
        ASSERT_TRUE(!scenario.twoDatabases || connect(*secondDatabase, *otherFile));
        Database& secondsDatabase = scenario.twoDatabases ? *secondDatabase : *firstDatabase;
        // Both queries are bound before the transaction starts, and they stay bound when it is
        // started again after a commit.
        ASSERT_FALSE(firstQuery->init(firstDatabase->statusVector, *firstDatabase, *transaction));
        ASSERT_FALSE(
            secondQuery->init(secondsDatabase.statusVector, secondsDatabase, *transaction));
        const auto start = [&] {
            return scenario.twoDatabases
                       ? transaction->start({firstDatabase.get(), secondDatabase.get()})
                       : transaction->start(*firstDatabase);
        };
        // Returns true when both inserts succeeded, while start() passes on the Transaction's
        // result, where true means failure.
        const auto insert = [&](int row) {
            const std::string sql = "INSERT INTO T VALUES (?)";
            return !firstQuery->execute(sql, {row}) && !secondQuery->execute(sql, {row});
        };
        ASSERT_FALSE(start()) << statusText(firstDatabase->statusVector);
        ASSERT_TRUE(insert(key)) << statusText(firstDatabase->statusVector)
                                 << statusText(secondsDatabase.statusVector);
        // The commit keeps the row with the even key. The transaction is then started again, so
        // that it is active with uncommitted work in both variants when the destruction begins.
        if (scenario.commitFirst) {
            ASSERT_FALSE(transaction->commit()) << statusText(firstDatabase->statusVector);
            ASSERT_FALSE(start()) << statusText(firstDatabase->statusVector);
            ASSERT_TRUE(insert(key + 1)) << statusText(firstDatabase->statusVector);
        }

        // From here on the lambdas and secondsDatabase may refer to objects that are gone, so
        // nothing below uses them.
        for (const Object object : order) {
            switch (object) {
            case Object::Transaction: transaction.reset(); break;
            case Object::FirstQuery: firstQuery.reset(); break;
            case Object::SecondQuery: secondQuery.reset(); break;
            case Object::FirstDatabase: firstDatabase.reset(); break;
            case Object::SecondDatabase: secondDatabase.reset(); break;
            }
        }
        // With one database the second is not part of the order and goes here; otherwise it is
        // already null and this does nothing.
        secondDatabase.reset();

        const long long kept = scenario.commitFirst ? 1 : 0;
        // With one database both queries put the key into the same table, so a commit keeps two
        // rows there; with two databases each table keeps one.
        EXPECT_EQ(first.rowsWith(key), scenario.twoDatabases ? kept : 2 * kept);
        EXPECT_EQ(first.rowsWith(key + 1), 0);
        EXPECT_EQ(first.otherAttachments(), 0);
        if (scenario.twoDatabases) {
            EXPECT_EQ(second.rowsWith(key), kept);
            EXPECT_EQ(second.rowsWith(key + 1), 0);
            EXPECT_EQ(second.otherAttachments(), 0);
        }
    } while (!HasFatalFailure() && std::next_permutation(order.begin(), order.end()));
}

const Scenario scenarios[] = {
    {"OneDatabaseNothingCommitted", false, false},
    {"OneDatabaseFirstRowCommitted", false, true},
    {"TwoDatabasesNothingCommitted", true, false},
    {"TwoDatabasesFirstRowCommitted", true, true},
};

// Runs the test once for each of the four scenarios, and each run goes through all its orders.
INSTANTIATE_TEST_SUITE_P(Scenarios, TransactionLifetime, ::testing::ValuesIn(scenarios), RowName{});

class QueryAfterItsTransaction : public SmallTableTest {};

TEST_F(QueryAfterItsTransaction, FailsCleanlyOnItsNextStatementAndCanBeDestroyed)
{
    auto transaction = std::make_unique<Transaction>();
    Query& query = session.add();
    ASSERT_FALSE(query.init(status(), session.database(), *transaction));
    ASSERT_FALSE(transaction->start(session.database())) << statusText(status());
    ASSERT_FALSE(query.execute("SELECT NAME FROM T WHERE ID = 1")) << statusText(status());
    ASSERT_TRUE(query.fetch()) << statusText(status());
    // Leaves uncommitted work in the transaction, so the count of 3 below shows that it was rolled
    // back and not committed.
    ASSERT_FALSE(query.execute("INSERT INTO T VALUES (4, 'four', 0)")) << statusText(status());

    const CallDeltas calls;
    transaction.reset();
    // Destroying the active Transaction rolls it back exactly once, although a Query is still
    // bound to it.
    EXPECT_EQ(calls(ClientCall::Rollback), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 3);

    // The Query must not fall back to an automatic transaction of its own: that would commit row 5
    // without the caller knowing.
    EXPECT_TRUE(query.execute("INSERT INTO T VALUES (5, 'five', 0)"));
    EXPECT_EQ(status()[1], isc_bad_trans_handle);
    EXPECT_NE(statusText(status()).find("the Query's Transaction was destroyed"), std::string::npos)
        << statusText(status());
    // The form with parameters has to refuse in the same way as the one without.
    EXPECT_TRUE(query.execute("SELECT NAME FROM T WHERE ID = ?", {1}));
    EXPECT_EQ(status()[1], isc_bad_trans_handle);
    EXPECT_FALSE(query.fetch());
    EXPECT_TRUE(query.commit()) << "a bound Query stays bound";
    // Together with the next check this shows that the refusals came before a statement was
    // prepared or a transaction started.
    EXPECT_EQ(calls(ClientCall::Prepare), 0);
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
    // Takes the Query out of the session so that it is destroyed here, after its Transaction, and
    // the last count is read once it has gone.
    std::unique_ptr<Query> owned = session.release(query);
    owned.reset();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 3);
}

TEST_F(QueryAfterItsTransaction, ADatabaseGoingAwayEndsTheTransactionEvenWhenItsRollbackFails)
{
    auto database = std::make_unique<Database>();
    ASSERT_FALSE(database->connect(user().c_str(), password().c_str(), path().c_str()))
        << statusText(database->statusVector);
    Transaction transaction;
    Query query{};
    ASSERT_FALSE(query.init(database->statusVector, *database, transaction));
    ASSERT_FALSE(transaction.start(*database)) << statusText(database->statusVector);
    ASSERT_FALSE(query.execute("INSERT INTO T VALUES (4, 'four', 0)"))
        << statusText(database->statusVector);
    // Set after the insert, so that it is the rollback caused by destroying the Database that
    // fails.
    faults::failCall(ClientCall::Rollback, isc_network_error);
    database.reset();
    // The Transaction outlives the Database here. If it stayed active after the failed rollback,
    // its own destructor would use a handle whose attachment is gone.
    EXPECT_FALSE(transaction.active()) << "it would be rolled back after the detach";
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 3);
}

}  // namespace
}  // namespace fbtest
