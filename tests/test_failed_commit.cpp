// An automatic commit that fails (cancelled by Database::cancel or by the
// Query's bound, refused by an ON TRANSACTION COMMIT trigger, or failing DDL)
// leaves nothing of its statement behind: not for the next statement's
// commit, not for the Query's destructor. For execute, a RETURNING statement
// (commit retaining) and executeBatch alike; seen from another connection.
#include "attachment.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "status_codes.h"

#include <fbquery/database.h>
#include <fbquery/parameter.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

/// How the commit of the statement under test fails.
enum class Failure { Timeout, Cancel, Refused };

/// Which call runs the statement: its value -1 makes the commit slow, -2
/// makes the commit trigger refuse it.
enum class Call { Execute, Returning, Batch };

struct FailedCommit {
    const char* name;
    Failure failure;
    Call call;
};

void PrintTo(const FailedCommit& row, std::ostream* out) { *out << row.name; }

class FailedCommits : public SessionTest, public ::testing::WithParamInterface<FailedCommit> {
protected:
    void createTables() override
    {
        // The row's value marks its transaction; the commit trigger then
        // loops for seconds (once) or refuses the commit.
        ASSERT_TRUE(exec(
            {"CREATE TABLE T (N INTEGER)", "CREATE EXCEPTION REFUSED 'the commit is refused'",
             "CREATE TRIGGER T_AI FOR T AFTER INSERT AS DECLARE R INTEGER; BEGIN"
             " IF (NEW.N = -1) THEN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'SLOW', '1');"
             " IF (NEW.N = -2) THEN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', '1'); END",
             "CREATE TRIGGER ON_COMMIT ON TRANSACTION COMMIT AS"
             " DECLARE I BIGINT = 0; DECLARE R INTEGER; BEGIN"
             " IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') = '1') THEN EXCEPTION REFUSED;"
             " IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'SLOW') = '1') THEN BEGIN"
             " R = RDB$SET_CONTEXT('USER_TRANSACTION', 'SLOW', NULL);"
             " WHILE (I < 100000000) DO I = I + 1; END END"}));
    }

    /// Runs the statement of the row with `value`; true when it failed.
    static bool run(Query& query, Call call, int value)
    {
        const std::string insert = "INSERT INTO T (N) VALUES (" + std::to_string(value) + ")";
        switch (call) {
        case Call::Execute: return query.execute(insert);
        case Call::Returning: return query.execute(insert + " RETURNING N");
        case Call::Batch: return query.executeBatch("INSERT INTO T (N) VALUES (?)", {{value}});
        }
        return false;
    }
};

TEST_P(FailedCommits, LeaveNothingOfTheirStatementForALaterCommit)
{
    Query& query = session.bind();
    const FailedCommit& row = GetParam();
    bool failed = false;
    if (row.failure == Failure::Refused) {
        failed = run(query, row.call, -2);
        EXPECT_TRUE(reports(status(), isc_except)) << statusText(status());
    } else {
        if (row.failure == Failure::Timeout) {
            query.setTimeout(200ms);
        }
        // Once, well into the commit's loop of seconds: the insert itself is quick.
        std::thread canceller;
        if (row.failure == Failure::Cancel) {
            canceller = std::thread([this] {
                std::this_thread::sleep_for(200ms);
                EXPECT_FALSE(session.database().cancel());
            });
        }
        failed = run(query, row.call, -1);
        if (canceller.joinable()) {
            canceller.join();
        }
        // The commit's own report, not the rollback's after it.
        EXPECT_EQ(status()[1], isc_cancelled) << statusText(status());
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 0);
    // The Query is back on a clean automatic transaction: the next statement
    // commits its own row and nothing else.
    ASSERT_FALSE(run(query, Call::Execute, 7)) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T WHERE N < 0"), 0);
    ASSERT_FALSE(query.execute("SELECT COUNT(*) FROM T")) << statusText(status());
    ASSERT_TRUE(query.fetch()) << statusText(status());
    EXPECT_EQ(query.getLong(0), 1);
    session.release(query).reset();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 1);
}

const FailedCommit failedCommits[] = {
    {"ExecuteTimedOut", Failure::Timeout, Call::Execute},
    {"ExecuteCancelled", Failure::Cancel, Call::Execute},
    {"ExecuteRefused", Failure::Refused, Call::Execute},
    {"ReturningTimedOut", Failure::Timeout, Call::Returning},
    {"ReturningCancelled", Failure::Cancel, Call::Returning},
    {"ReturningRefused", Failure::Refused, Call::Returning},
    {"BatchTimedOut", Failure::Timeout, Call::Batch},
    {"BatchCancelled", Failure::Cancel, Call::Batch},
    {"BatchRefused", Failure::Refused, Call::Batch},
};

INSTANTIATE_TEST_SUITE_P(Commits, FailedCommits, ::testing::ValuesIn(failedCommits), RowName{});

/// Table D holding the value 1 twice.
class FailedDdl : public SessionTest {
protected:
    void createTables() override
    {
        ASSERT_TRUE(exec({"CREATE TABLE D (N INTEGER)", "CREATE TABLE T (N INTEGER)",
                          "INSERT INTO D VALUES (1)", "INSERT INTO D VALUES (1)"}));
    }
};

TEST_F(FailedDdl, DdlFailingAtCommitLeavesTheQueryOnACleanTransaction)
{
    Query& query = session.bind();
    // The index is built, and refused, as its transaction commits.
    EXPECT_TRUE(query.execute("CREATE UNIQUE INDEX D_N ON D (N)"));
    EXPECT_NE(status()[1], 0);
    // Unrelated statements go through, without the failed DDL.
    ASSERT_FALSE(query.execute("INSERT INTO T (N) VALUES (7)")) << statusText(status());
    ASSERT_FALSE(query.execute("CREATE TABLE E (N INTEGER)")) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'D_N'"), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'E'"), 1);
    session.release(query).reset();
    EXPECT_EQ(committed("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'D_N'"), 0);
}

}  // namespace
}  // namespace fbtest
