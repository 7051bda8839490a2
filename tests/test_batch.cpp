// executeBatch: rows of values run as EXECUTE BLOCKs, all or nothing per call:
// row counts around the block size, failing rows at each place of a block,
// values that fail before any row runs, every kind of value, NULLs and blobs,
// statement kinds and their context limits, long texts, reuse across calls,
// the Query's transaction, and the client calls that fail where the server
// cannot make them fail.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "status_codes.h"

#include <fbquery/query.h>
#include <fbquery/transaction.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

using Rows = std::vector<std::vector<Parameter>>;

// The markers take insertRow()'s values in this order, so a test that spoils a row changes [0] for
// the ID and [1] for the NAME. The ID carries both the key and the CHECK, which gives two ways to
// make a row fail on the server.
const char* const insertSql
    = "INSERT INTO B (ID, NAME, AMOUNT, DAY_, RATIO) VALUES (?, ?, ?, ?, ?)";

/// Row i of insertSql's rows: ID first + i, and values derived from it.
std::vector<Parameter> insertRow(long long id)
{
    // ID 5 gives "name 5", "5.25", "2024-02-15" and 1.25. The day stays within 10 to 28, so it has
    // two digits and exists in every February. Quarters are exact in binary, which keeps the sums
    // of RATIO exact too.
    return {id, "name " + std::to_string(id), std::to_string(id) + ".25",
            "2024-02-" + std::to_string(10 + id % 19), static_cast<double>(id) / 4};
}

// `first` keeps the keys of successive calls apart: insertRows(300, 300) makes the IDs 300 to 599.
Rows insertRows(long long count, long long first = 0)
{
    Rows rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) {
        rows.push_back(insertRow(first + i));
    }
    return rows;
}

/// Table B with a key, a CHECK and a column of each kind the cases fill.
class Batch : public SessionTest {
protected:
    void createTables() override
    {
        // V2 names T2 twice and B once. With T2's single row it yields one row as soon as B holds
        // ID 1, which the InsertFromAJoiningView case relies on.
        ASSERT_TRUE(exec({"CREATE TABLE B (ID INTEGER NOT NULL PRIMARY KEY CHECK (ID >= 0),"
                          " NAME VARCHAR(40), AMOUNT NUMERIC(15,2), DAY_ DATE,"
                          " RATIO DOUBLE PRECISION, NOTE BLOB SUB_TYPE TEXT, DATA BLOB,"
                          " FLAG BOOLEAN, SMALL SMALLINT, BIG BIGINT, REAL_ FLOAT, AT_ TIME,"
                          " STAMP TIMESTAMP, FIXED CHAR(5))",
                          "CREATE TABLE T2 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))",
                          "INSERT INTO T2 VALUES (1, 'one')",
                          "CREATE VIEW V2 AS SELECT T2.ID, T2.NAME FROM T2 JOIN B ON B.ID = T2.ID"
                          " JOIN T2 T3 ON T3.ID = B.ID"}));
    }

    void SetUp() override
    {
        SessionTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so the failure has to
        // be looked up here before the session is used.
        if (!HasFatalFailure()) {
            query = &session.bind();
        }
    }

    /// One integer as the Query's own transaction sees it.
    long long seen(const std::string& sql)
    {
        // execute() returns true on failure. The -1 returned below is no possible COUNT, so the
        // caller's comparison fails as well.
        if (query->execute(sql) || !query->fetch()) {
            ADD_FAILURE() << sql << ": " << statusText(status());
            return -1;
        }
        return query->getInt64(0);
    }

    /// The rows' ID, NAME, AMOUNT, DAY and RATIO as the server sums them.
    std::optional<long long> committedChecksum() const
    {
        // AMOUNT and RATIO are multiplied by 4 to make whole numbers of their quarters before the
        // cast. Any change to a term here needs the same change in expectedChecksum().
        return committed("SELECT SUM(ID) + SUM(CHAR_LENGTH(NAME)) + CAST(SUM(AMOUNT) * 4 AS BIGINT)"
                         " + SUM(EXTRACT(DAY FROM DAY_)) + CAST(SUM(RATIO) * 4 AS BIGINT) FROM B");
    }

    // Computes the same sum without the server. ID 5 adds 5 for the ID, 6 for the length of "name
    // 5", 21 for 5.25 * 4, 15 for the day and 5 for 1.25 * 4: 52 in all.
    static long long expectedChecksum(long long count)
    {
        long long sum = 0;
        for (long long id = 0; id < count; ++id) {
            sum += id + static_cast<long long>(("name " + std::to_string(id)).size()) + id * 4 + 1
                   + 10 + id % 19 + id;
        }
        return sum;
    }

    // Set in SetUp() to the Query that session.bind() returned; the fixture does not delete it.
    Query* query = nullptr;
};

// ---- Row counts around the block size -----------------------------------------

struct CountCase {
    const char* name;
    long long rows;
};

// Lets GoogleTest print the case's name in its messages in place of the struct's bytes.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

// Around the 256 rows of a block over TCP (of 32 embedded, a multiple of it).
const CountCase countCases[] = {
    {"One", 1},
    {"OneBelowTheBlock", 255},
    {"OneBlock", 256},
    {"OneOverTheBlock", 257},
    {"TenThousand", 10000},
};

class Counts : public Batch, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Counts, StoresEveryRowAndCommitsOnce)
{
    const long long count = GetParam().rows;
    const CallDeltas calls;
    ASSERT_FALSE(query->executeBatch(insertSql, insertRows(count))) << statusText(status());
    EXPECT_EQ(calls(ClientCall::Commit), 1);
    EXPECT_EQ(query->trHandle, 0u) << "the automatic transaction ends with the call";
    EXPECT_EQ(query->affectedRows(), count);
    EXPECT_EQ(query->batchFailedRow(), -1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), count);
    EXPECT_EQ(committedChecksum(), expectedChecksum(count));
    // Blocks of 256 rows over the network, of 32 in this process.
    const long long perBlock = isServer() ? 256 : 32;
    // Rounds up to whole blocks: 257 rows take (257 + 255) / 256 = 2 executions over the network
    // and (257 + 31) / 32 = 9 in this process.
    EXPECT_EQ(calls(ClientCall::Execute), (count + perBlock - 1) / perBlock);
}

INSTANTIATE_TEST_SUITE_P(Rows, Counts, ::testing::ValuesIn(countCases), RowName{});

TEST_F(Batch, ZeroRowsSucceedWithoutACall)
{
    const CallDeltas calls;
    ASSERT_FALSE(query->executeBatch(insertSql, {}));
    // Goes through every kind of client call, so an empty call may not even start a transaction or
    // prepare the statement.
    for (const ClientCall call : allClientCalls) {
        EXPECT_EQ(calls(call), 0) << callName(call);
    }
    EXPECT_EQ(query->affectedRows(), 0);
    EXPECT_EQ(query->batchFailedRow(), -1);
}

// ---- A failing row: nothing of the call remains -------------------------------

struct BadRowCase {
    const char* name;
    long long rows;
    // Index of the spoiled row in the whole call, counted from 0, not its place within a block;
    // batchFailedRow() is compared with it as it stands.
    long long bad;
    bool duplicate;  ///< a key that is there already; otherwise a CHECK violation
};

void PrintTo(const BadRowCase& c, std::ostream* out) { *out << c.name; }

// Over the network 600 rows run as blocks of 256, 256 and 88. Row 255 ends the first block, row
// 356 lies inside the second and row 599 ends the shorter tail.
const BadRowCase badRowCases[] = {
    {"FirstOfTheFirstBlock", 600, 0, true},  {"MiddleOfTheSecondBlock", 600, 256 + 100, true},
    {"EndOfTheFullBlock", 600, 255, false},  {"LastOfTheTail", 600, 599, false},
    {"MiddleOfTheOnlyBlock", 50, 25, false},
};

class BadRows : public Batch, public ::testing::WithParamInterface<BadRowCase> {};

TEST_P(BadRows, UndoTheWholeCallAndNameTheRow)
{
    const BadRowCase& c = GetParam();
    ASSERT_FALSE(query->begin());
    // This row has two uses: it is the key that the duplicate cases collide with, and it is
    // earlier work of the transaction that the failed call must leave alone.
    ASSERT_FALSE(query->execute("INSERT INTO B (ID) VALUES (100000)")) << statusText(status());
    Rows rows = insertRows(c.rows);
    // 100000 repeats the key inserted above; -1 breaks the CHECK (ID >= 0).
    rows[static_cast<std::size_t>(c.bad)][0] = c.duplicate ? 100000 : -1;
    EXPECT_TRUE(query->executeBatch(insertSql, rows));
    EXPECT_TRUE(reports(status(), c.duplicate ? isc_unique_key_violation : isc_check_constraint))
        << statusText(status());
    EXPECT_EQ(query->batchFailedRow(), c.bad);
    EXPECT_EQ(query->affectedRows(), 0);
    // The transaction goes on with what it held before the call.
    EXPECT_EQ(seen("SELECT COUNT(*) FROM B"), 1);
    // With the row mended, the same call has to succeed in the same transaction. For 600 rows the
    // commit then leaves 601, the extra one being ID 100000.
    rows[static_cast<std::size_t>(c.bad)][0] = c.bad;
    ASSERT_FALSE(query->executeBatch(insertSql, rows)) << statusText(status());
    ASSERT_FALSE(query->commit()) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), c.rows + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadRows, ::testing::ValuesIn(badRowCases), RowName{});

TEST_F(Batch, AFailedAutomaticCallLeavesNothingAndTheQueryRunsOn)
{
    Rows rows = insertRows(700);
    // There is no begin() here, so the call runs in an automatic transaction. Over the network row
    // 650 is in the third block, after two full blocks have already run, and their 512 rows must
    // vanish as well.
    rows[650][0] = -5;
    EXPECT_TRUE(query->executeBatch(insertSql, rows));
    EXPECT_EQ(query->batchFailedRow(), 650);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM B"), 0);
    rows[650][0] = 650;
    ASSERT_FALSE(query->executeBatch(insertSql, rows)) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 700);
}

TEST_F(Batch, AValueTooLongNamesNoRow)
{
    Rows rows = insertRows(300);
    // One character more than NAME holds. The text goes out to the server and fails there, unlike
    // the much longer one in the next test, which is refused before any block runs.
    rows[280][1] = std::string(41, 'x');
    EXPECT_TRUE(query->executeBatch(insertSql, rows));
    EXPECT_TRUE(reports(status(), isc_string_truncation)) << statusText(status());
    EXPECT_EQ(query->batchFailedRow(), -1)
        << "the server names no row for a value it cannot convert";
    EXPECT_EQ(seen("SELECT COUNT(*) FROM B"), 0);
    // Exactly the column's length, to show that the limit itself is accepted.
    rows[280][1] = std::string(40, 'x');
    ASSERT_FALSE(query->executeBatch(insertSql, rows)) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B WHERE CHAR_LENGTH(NAME) = 40"), 1);
}

TEST_F(Batch, TextTooLongForSqlTextIsRefusedBeforeAnythingRuns)
{
    Rows rows = insertRows(300);
    rows[270][1] = std::string(32768, 'x');
    const CallDeltas calls;
    EXPECT_TRUE(query->executeBatch(insertSql, rows));
    EXPECT_TRUE(reports(status(), isc_string_truncation)) << statusText(status());
    // Here the row is known, because the length is found before anything is sent. Row 270 would
    // fall in the second network block, yet not even the first has run: all rows are checked ahead
    // of the first execution.
    EXPECT_EQ(query->batchFailedRow(), 270);
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(calls(ClientCall::CreateBlob), 0);
}

TEST_F(Batch, AWrongCountOfValuesIsRefusedBeforeAnythingRuns)
{
    Rows rows = insertRows(300);
    // Leaves four values for five markers in one row, while the rows around it stay correct.
    rows[3].pop_back();
    const CallDeltas calls;
    EXPECT_TRUE(query->executeBatch(insertSql, rows));
    EXPECT_EQ(errorCodes(status()), (std::vector<ISC_STATUS>{isc_dsql_error, isc_dsql_sqlda_err,
                                                             isc_dsql_wrong_param_num}));
    // The three error codes fill the first six words of the vector as pairs of tag and value. The
    // two numbers follow as further pairs, so their values stand at 7 and 9.
    EXPECT_EQ(status()[7], 5) << "the markers";
    EXPECT_EQ(status()[9], 4) << "the values";
    EXPECT_EQ(query->batchFailedRow(), 3);
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    // The savepoint is taken with this call, so a count of 0 shows that the check comes even
    // before that.
    EXPECT_EQ(calls(ClientCall::ExecuteImmediate), 0);
    rows[3] = insertRow(3);
    ASSERT_FALSE(query->executeBatch(insertSql, rows)) << statusText(status());
    // A successful call resets the failed row that the previous call had left at 3.
    EXPECT_EQ(query->batchFailedRow(), -1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 300);
}

// ---- The Query's transaction ---------------------------------------------------

TEST_F(Batch, InsideBeginNothingIsCommittedUntilCommit)
{
    ASSERT_FALSE(query->begin());
    const CallDeltas calls;
    ASSERT_FALSE(query->executeBatch(insertSql, insertRows(600))) << statusText(status());
    // committed() does not see the open transaction's rows while seen() does; the two counts
    // below, 0 and 600, show that the rows exist but are still pending.
    EXPECT_EQ(calls(ClientCall::Commit), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 0);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM B"), 600);
    ASSERT_FALSE(query->rollback());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 0);
}

TEST_F(Batch, InASharedTransactionNothingIsCommittedAndAFailureUndoesOnlyTheCall)
{
    // Both Queries are bound to this one transaction, which the test starts and ends itself. A
    // batch in it may therefore neither commit nor start anything.
    Transaction transaction;
    Query& batcher = session.add();
    Query& other = session.add();
    ASSERT_FALSE(batcher.init(status(), session.database(), transaction));
    ASSERT_FALSE(other.init(status(), session.database(), transaction));
    ASSERT_FALSE(transaction.start(session.database())) << statusText(status());
    // The other Query's row, which has to outlive the failed batch below and also supplies the key
    // that makes it fail.
    ASSERT_FALSE(other.execute("INSERT INTO B (ID) VALUES (100000)")) << statusText(status());
    {
        const CallDeltas calls;
        ASSERT_FALSE(batcher.executeBatch(insertSql, insertRows(600))) << statusText(status());
        EXPECT_EQ(calls(ClientCall::Commit), 0);
        EXPECT_EQ(calls(ClientCall::CommitRetaining), 0);
        EXPECT_EQ(calls(ClientCall::StartTransaction), 0)
            << "the Query has no transaction of its own";
    }
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 0);
    // IDs from 1000 on avoid the 600 rows already stored, so that row 500 is the only one to
    // collide, with the key 100000.
    Rows rows = insertRows(600, 1000);
    rows[500][0] = 100000;
    EXPECT_TRUE(batcher.executeBatch(insertSql, rows));
    EXPECT_EQ(batcher.batchFailedRow(), 500);
    // Undoing the failed call must not end the transaction, since the other Query's work and the
    // first batch are still waiting in it for the commit.
    EXPECT_TRUE(transaction.active());
    ASSERT_FALSE(transaction.commit()) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 601)
        << "the other Query's row and the first call's";
}

TEST_F(Batch, ASelectsCursorIsClosedAndItsRowForgotten)
{
    ASSERT_FALSE(query->execute("SELECT ID FROM T2"));
    // A row is fetched and the cursor left open on purpose: the batch has to close it and make the
    // old column values unreadable.
    ASSERT_TRUE(query->fetch());
    ASSERT_FALSE(query->executeBatch(insertSql, insertRows(2))) << statusText(status());
    try {
        (void)query->text(0);
        ADD_FAILURE() << "text(0) read a column after the batch";
    } catch (const std::out_of_range& refused) {
        // The message has to name the call that took the row away, so that a caller can tell why
        // the column is gone.
        EXPECT_NE(std::string(refused.what()).find("executeBatch"), std::string::npos)
            << refused.what();
    }
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 2);
}

// ---- Values ---------------------------------------------------------------------

TEST_F(Batch, EveryKindOfValueAndNullArrivesAsExecuteSendsIt)
{
    // The length of 22 keeps what follows the zero byte. Quotes and the zero byte show that values
    // travel as data and are not pasted into the statement's text.
    const std::string text("it's \"quoted\"\0and zero", 22);
    const std::string longText(70000, 'q');
    const char* const sql = "INSERT INTO B (ID, NAME, FLAG, SMALL, BIG, REAL_, RATIO, AMOUNT,"
                            " DAY_, AT_, STAMP, FIXED, NOTE, DATA) VALUES"
                            " (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The second row is NULL wherever it can be, apart from FLAG. The third has edge values: an
    // empty string, which must stay distinct from NULL, the largest SMALLINT, a negative zero, and
    // blob bytes that are not text.
    const Rows rows = {
        {1, text, true, short{-7}, 9000000000LL, 0.5f, 0.1, "12.34", "2024-02-29", "13:14:15.1234",
         "2024-02-29 13:14:15", "ab", text, longText},
        {2, nullptr, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr},
        {3, "", nullptr, 32767, -1, nullptr, -0.0, 12.5, nullptr, "00:00:00", nullptr, nullptr, "",
         std::string("\0\xff", 2)},
    };
    ASSERT_FALSE(query->executeBatch(sql, rows)) << statusText(status());
    ASSERT_FALSE(query->execute("SELECT NAME, FLAG, SMALL, BIG, REAL_, RATIO, AMOUNT, DAY_, AT_,"
                                " STAMP, FIXED, NOTE, DATA FROM B ORDER BY ID"));
    // Column 0 is NAME, as the select leaves out the ID. The texts differ from what was sent where
    // the column's type shapes them: CHAR(5) pads "ab" with three blanks, NUMERIC(15,2) turns 12.5
    // into "12.50", and times gain four decimals.
    const std::vector<std::vector<std::optional<std::string>>> expected = {
        {text, "true", "-7", "9000000000", "0.5", "0.1", "12.34", "2024-02-29", "13:14:15.1234",
         "2024-02-29 13:14:15.0000", "ab   ", text, longText},
        {std::nullopt, "false", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"", std::nullopt, "32767", "-1", std::nullopt, "-0", "12.50", std::nullopt,
         "00:00:00.0000", std::nullopt, std::nullopt, "", std::string("\0\xff", 2)},
    };
    for (std::size_t row = 0; row < expected.size(); ++row) {
        ASSERT_TRUE(query->fetch()) << "row " << row;
        for (std::size_t column = 0; column < expected[row].size(); ++column) {
            EXPECT_EQ(query->text(static_cast<int>(column)), expected[row][column])
                << "row " << row << ", column " << column;
        }
    }
}

TEST_F(Batch, BlobsOfManyRowsAreWrittenInTheCallsTransaction)
{
    // Mostly short, a few longer than one segment.
    const auto sizeOf = [](std::size_t i) { return i % 50 == 7 ? 70000 + i : i * 10; };
    Rows rows;
    for (std::size_t i = 0; i < 300; ++i) {
        // Length and letter both depend on the row, so a blob attached to the wrong row shows up.
        // Row 0 is an empty blob, row 3 has 30 times 'd' and row 7 has 70007 times 'h'.
        rows.push_back(
            {static_cast<int>(i), std::string(sizeOf(i), static_cast<char>('a' + i % 26))});
    }
    ASSERT_FALSE(query->begin());
    ASSERT_FALSE(query->executeBatch("INSERT INTO B (ID, NOTE) VALUES (?, ?)", rows))
        << statusText(status());
    // The blobs were created along with their rows in the transaction begun above, so nothing is
    // visible outside it until the commit.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 0);
    ASSERT_FALSE(query->commit());
    ASSERT_FALSE(query->execute("SELECT NOTE FROM B ORDER BY ID"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(query->fetch()) << "row " << i;
        EXPECT_EQ(query->text(0), std::string(sizeOf(i), static_cast<char>('a' + i % 26)))
            << "row " << i;
    }
}

TEST_F(Batch, TextThroughCharacterSetsTheBlockDeclares)
{
    ASSERT_FALSE(query->execute("ALTER TABLE T2 ADD U VARCHAR(3) CHARACTER SET UTF8, ADD W"
                                " VARCHAR(3) CHARACTER SET WIN1252, ADD N BLOB SUB_TYPE TEXT"
                                " CHARACTER SET WIN1252"));
    // The UTF8 value is five bytes long but three characters, and so fits VARCHAR(3); a limit
    // counted in bytes would refuse it. The WIN1252 values hold the same letter as one byte.
    const Rows rows = {{2, "\xc3\xa9t\xc3\xa9", "\xe9t\xe9", "\xe9"}, {3, "abc", "abc", "abc"}};
    ASSERT_FALSE(query->executeBatch("INSERT INTO T2 (ID, U, W, N) VALUES (?, ?, ?, ?)", rows))
        << statusText(status());
    ASSERT_FALSE(query->execute("SELECT U, W, N FROM T2 WHERE ID = 2"));
    ASSERT_TRUE(query->fetch());
    EXPECT_EQ(query->text(0), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(query->text(1), "\xe9t\xe9");
    EXPECT_EQ(query->text(2), "\xe9");
    // Three characters of UTF8 fit, four do not, before any row runs.
    EXPECT_TRUE(query->executeBatch("INSERT INTO T2 (ID, U) VALUES (?, ?)",
                                    {{4, "\xc3\xa9\xc3\xa9\xc3\xa9"}, {5, "abcd"}}));
    EXPECT_TRUE(reports(status(), isc_string_truncation)) << statusText(status());
}

// ---- Statement kinds and their contexts -----------------------------------------

struct KindCase {
    const char* name;
    const char* sql;
    /// Rows: (value, ID) for each of the 300 rows of B 0..299.
    long long changed;  ///< rows the call changes
    // Yields 300 for the delete as well, which is written as 300 minus the rows left, so one
    // comparison serves all the cases.
    const char* check;  ///< counts 300 when the call did its work
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }

// Several statements carry a marker that has no effect, so that each takes two values: "* 0" in
// the delete and "0 * ?" in the insert cancel theirs. The insert thus reads the view's single row
// for ID 1 each time and stores it under ID + 1000. The merge finds each ID in B and only updates.
const KindCase kindCases[] = {
    {"Update", "UPDATE B SET NAME = ? WHERE ID = ?", 300,
     "SELECT COUNT(*) FROM B WHERE NAME = 'v' || ID"},
    {"UpdateWithASubquery",
     "UPDATE B SET NAME = (SELECT MAX(NAME) FROM T2 WHERE T2.ID = 1) || ? WHERE ID = ?", 300,
     "SELECT COUNT(*) FROM B WHERE NAME = 'onev' || ID"},
    {"Delete", "DELETE FROM B WHERE ID = ? + CAST(? AS INTEGER) * 0 - 0", 300,
     "SELECT 300 - COUNT(*) FROM B"},
    {"UpdateOrInsert", "UPDATE OR INSERT INTO B (NAME, ID) VALUES (?, ?) MATCHING (ID)", 300,
     "SELECT COUNT(*) FROM B WHERE NAME = 'v' || ID"},
    {"Merge",
     "MERGE INTO B USING RDB$DATABASE ON B.ID = CAST(? AS INTEGER) WHEN MATCHED THEN UPDATE SET"
     " NAME = 'v' || B.ID WHEN NOT MATCHED THEN INSERT (ID) VALUES (CAST(? AS INTEGER))",
     300, "SELECT COUNT(*) FROM B WHERE NAME = 'v' || ID"},
    // The view joins three tables: more contexts than the text shows.
    {"InsertFromAJoiningView",
     "INSERT INTO T2 (ID, NAME) SELECT ? + 1000, NAME FROM V2 WHERE V2.ID = 1 - 0 * ?", 300,
     "SELECT COUNT(*) FROM T2 WHERE ID >= 1000"},
};

class Kinds : public Batch, public ::testing::WithParamInterface<KindCase> {};

TEST_P(Kinds, RunForEveryRowAndCountWhatTheyChanged)
{
    const KindCase& c = GetParam();
    // Fills B with IDs 0 to 299 first, so that every row of the second batch has one row to work
    // on.
    ASSERT_FALSE(query->executeBatch(insertSql, insertRows(300))) << statusText(status());
    Rows rows;
    for (int id = 0; id < 300; ++id) {
        // The order of the values depends on the statement's markers: the merge takes the ID
        // twice, the delete and the insert take the ID and an ignored 0, the others take the name
        // and then the ID. The tests on the name match its start only, so UpdateOrInsert falls to
        // the last branch.
        if (std::string(c.name) == "Merge") {
            rows.push_back({id, id});
        } else if (std::string(c.name).rfind("Delete", 0) == 0
                   || std::string(c.name).rfind("Insert", 0) == 0) {
            rows.push_back({id, 0});
        } else {
            rows.push_back({"v" + std::to_string(id), id});
        }
    }
    ASSERT_FALSE(query->executeBatch(c.sql, rows)) << statusText(status());
    EXPECT_EQ(query->affectedRows(), c.changed);
    EXPECT_EQ(committed(c.check), 300);
}

INSTANTIATE_TEST_SUITE_P(Statements, Kinds, ::testing::ValuesIn(kindCases), RowName{});

struct RefusedCase {
    const char* name;
    const char* sql;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// The first two give back columns, and the third is itself a block. It has no marker although the
// test passes one value, yet the error expected is the same as for the other two.
const RefusedCase refusedCases[] = {
    {"Select", "SELECT ID FROM B WHERE ID = ?"},
    {"Returning", "INSERT INTO B (ID) VALUES (?) RETURNING ID"},
    {"ExecuteBlock", "EXECUTE BLOCK AS BEGIN END"},
};

class Refused : public Batch, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, StatementsOfOtherKindsRunNothing)
{
    const CallDeltas calls;
    EXPECT_TRUE(query->executeBatch(GetParam().sql, {{1}}));
    EXPECT_EQ(status()[1], isc_random) << statusText(status());
    // The refusal has to come before any block is executed, and the count of rows in B confirms
    // it.
    EXPECT_EQ(calls(ClientCall::Execute), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 0);
}

INSTANTIATE_TEST_SUITE_P(Statements, Refused, ::testing::ValuesIn(refusedCases), RowName{});

TEST_F(Batch, AStatementWhoseBlocksPassSixtyFourKibibytesOfText)
{
    // Each row's statement is over 600 bytes: a block of 256 rows passes 65535
    // bytes, which the prepare's 16-bit length could not hold.
    const std::string sql = "INSERT INTO B (ID, NAME) VALUES (?, TRIM(CAST(? AS VARCHAR(20)) || '"
                            + std::string(600, ' ') + "'))";
    // Guards the premise of the test: if the statement were shortened, its blocks might fit the
    // limit and the test would prove nothing. The 600 blanks alone make 153600 bytes in 256 rows.
    ASSERT_GT(sql.size() * 256, 65535u);
    Rows rows;
    for (int i = 0; i < 600; ++i) {
        rows.push_back({i, i});
    }
    ASSERT_FALSE(query->executeBatch(sql, rows)) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B WHERE NAME = CAST(ID AS VARCHAR(20))"), 600);
}

TEST_F(Batch, CommentsMarkersInStringsAndLinesOfTheText)
{
    // Only two of the question marks are markers; the others stand in comments and string
    // literals, one of them in a q'{...}' literal that contains a quote. Row 7 stores the text
    // ?7?' and the check below rebuilds it from the ID. The closing semicolon has to be accepted
    // too.
    const char* const sql = "-- a comment ?\n  INSERT INTO B /* ? */ (ID,\n NAME)\n"
                            "  VALUES (?, '?' || ? || q'{?'}')  ;  ";
    Rows rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back({i, std::to_string(i)});
    }
    rows[290][0] = -1;
    EXPECT_TRUE(query->executeBatch(sql, rows));
    // The statement spans several lines, so the row has to come out right even though a line of
    // the block is not a row.
    EXPECT_EQ(query->batchFailedRow(), 290) << "each row takes three lines";
    rows[290][0] = 290;
    ASSERT_FALSE(query->executeBatch(sql, rows)) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B WHERE NAME = '?' || ID || '?'''"), 300);
}

// ---- Reuse ------------------------------------------------------------------------

TEST_F(Batch, LaterCallsWithTheSameTextPrepareNothing)
{
    // 300 rows prepare a full block and a tail of 44 over the network. The next call has the same
    // shape and finds both ready.
    ASSERT_FALSE(query->executeBatch(insertSql, insertRows(300))) << statusText(status());
    {
        const CallDeltas calls;
        ASSERT_FALSE(query->executeBatch(insertSql, insertRows(300, 300))) << statusText(status());
        EXPECT_EQ(calls(ClientCall::Prepare), 0);
    }
    {
        // Another tail: only its block is prepared.
        const CallDeltas calls;
        // 260 rows leave a tail of 4, whether blocks have 256 rows or 32, so the full block is
        // reused and one new tail is prepared.
        ASSERT_FALSE(query->executeBatch(insertSql, insertRows(260, 600))) << statusText(status());
        EXPECT_EQ(calls(ClientCall::Prepare), 1);
    }
    // Another text in between, and the first one again.
    ASSERT_FALSE(query->executeBatch("DELETE FROM B WHERE ID = ?", {{0}, {1}}));
    ASSERT_FALSE(query->execute("SELECT COUNT(*) FROM B"));
    ASSERT_TRUE(query->fetch());
    // The three batches stored 300 + 300 + 260 = 860 rows, and the delete took away IDs 0 and 1.
    // The last batch puts those two back.
    EXPECT_EQ(query->getInt64(0), 858);
    ASSERT_FALSE(query->executeBatch(insertSql, insertRows(2))) << statusText(status());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM B"), 860);
}

TEST_F(Batch, ADefinitionOnTheQueryReleasesItsBlocksSoTheirTableCanBeDropped)
{
    ASSERT_TRUE(exec({"CREATE TABLE D (ID INTEGER, NAME VARCHAR(10))"}));
    ASSERT_FALSE(query->executeBatch("INSERT INTO D (ID, NAME) VALUES (?, ?)",
                                     {{1, "one"}, {2, "two"}, {3, nullptr}}))
        << statusText(status());
    // An unrelated statement keeps the blocks for the next batch of that text.
    ASSERT_FALSE(query->execute("SELECT COUNT(*) FROM T2")) << statusText(status());
    ASSERT_TRUE(query->fetch());
    {
        const CallDeltas calls;
        // Three rows again, as in the first call: a different number would need another block and
        // a prepare of its own.
        ASSERT_FALSE(query->executeBatch("INSERT INTO D (ID, NAME) VALUES (?, ?)",
                                         {{4, "four"}, {5, "five"}, {6, nullptr}}))
            << statusText(status());
        EXPECT_EQ(calls(ClientCall::Prepare), 0);
    }
    // The leading blanks and lower case show that a definition is recognized however it is
    // written. Blocks that stayed prepared would keep D in use, and the drop would fail.
    for (const char* definition : {"  alter table D add EXTRA integer", "drop table D"}) {
        EXPECT_FALSE(query->execute(definition)) << definition << ": " << statusText(status());
    }
    EXPECT_EQ(committed("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'D'"), 0);
}

// ---- Calls that fail where the server cannot make them fail ----------------------

TEST_F(Batch, ASavepointThatCannotBeTakenRunsNothing)
{
    // The savepoint is what allows a failed call to be undone, so no row may run without it. No
    // row is to blame, hence the -1 below.
    faults::failCall(ClientCall::ExecuteImmediate, isc_network_error);
    EXPECT_TRUE(query->executeBatch(insertSql, insertRows(300)));
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(query->batchFailedRow(), -1);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM B"), 0);
}

TEST_F(Batch, ALaterBlockFailingUndoesTheEarlierOnes)
{
    // The 2 picks the second execution, so one full block has already stored its rows when the
    // error comes. They have to be gone afterwards.
    faults::failCall(ClientCall::Execute, isc_network_error, 2);
    EXPECT_TRUE(query->executeBatch(insertSql, insertRows(600)));
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(query->batchFailedRow(), -1);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM B"), 0);
}

TEST_F(Batch, ABlobThatCannotBeWrittenNamesItsRow)
{
    Rows rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back({i, "note " + std::to_string(i)});
    }
    // Each short note takes one segment, so the seventh write belongs to row 6. The rows before it
    // have their blobs written, but none of the ten may remain in B.
    faults::failCall(ClientCall::PutSegment, isc_network_error, 7);
    EXPECT_TRUE(query->executeBatch("INSERT INTO B (ID, NOTE) VALUES (?, ?)", rows));
    EXPECT_EQ(query->batchFailedRow(), 6);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM B"), 0);
}

TEST_F(Batch, AFailedCommitReportsAndCountsNothing)
{
    // All rows have run by the time the commit fails, yet the count has to be 0, as nothing of the
    // call was made permanent.
    faults::failCall(ClientCall::Commit, isc_network_error);
    EXPECT_TRUE(query->executeBatch(insertSql, insertRows(3)));
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(query->affectedRows(), 0);
}

}  // namespace
}  // namespace fbtest
