// Query execution and fetch against a real Firebird: transactions, descriptor
// growth, row buffer layout, and the failures a real engine produces.
#include "attachment.h"
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "firebird_version.h"
#include "row_names.h"
#include "slot.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// T has to match the column's described type, such as ISC_LONG for INTEGER. The null indicator is
// not looked at, so callers use this for columns known to hold a value.
template <typename T>
T slotValue(const XSQLVAR& column)
{
    return support::readSlot<T>(column.sqldata);
}

// A VARCHAR slot starts with a two-byte length and its characters follow without needing a
// terminator: 'one' is the length 3 and then three bytes. A CHAR column has no such length and
// must not be read this way.
std::string varyingValue(const XSQLVAR& column)
{
    const auto length = slotValue<unsigned short>(column);
    return std::string(column.sqldata + sizeof length, length);
}

// Offsets from the start of the row buffer make slots comparable between runs, as the buffer's
// address is not. Both helpers need a column that has been laid out, since they subtract its
// pointers.
std::ptrdiff_t dataOffset(const Query& query, int index)
{
    return query.sqlda->sqlvar[index].sqldata - query.rowBuffer;
}

std::ptrdiff_t indicatorOffset(const Query& query, int index)
{
    return reinterpret_cast<const char*>(query.sqlda->sqlvar[index].sqlind) - query.rowBuffer;
}

constexpr unsigned char pattern = 0x5A;

// Offset of the first byte at or after `from` that no longer holds the pattern.
std::size_t firstOverwritten(const Query& query, std::size_t from = 0)
{
    // An untouched buffer yields rowBufferSize, one past the last index, so callers compare the
    // result with that size to say that nothing was written.
    for (std::size_t i = from; i < std::size_t{rowBufferSize}; ++i) {
        if (static_cast<unsigned char>(query.rowBuffer[i]) != pattern) {
            return i;
        }
    }
    return std::size_t{rowBufferSize};
}

// The tests rely on the rows of table T: IDs 1 to 3, names one, two and three, amounts 100, 200
// and 300, 600 in all.
class QueryFetch : public SmallTableTest {};

TEST_F(QueryFetch, UpdateOnANewQueryRunsAndCommitsInOneTransaction)
{
    Query& q = session.bind();
    // Counts the client calls made from here on, so what bind needed to set up the Query stays out
    // of the numbers.
    const CallDeltas calls;
    EXPECT_FALSE(q.execute("UPDATE T SET AMOUNT = AMOUNT + 1")) << statusText(session.status());

    EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
    EXPECT_EQ(calls(ClientCall::Prepare), 1);
    EXPECT_EQ(calls(ClientCall::Execute), 1);
    EXPECT_EQ(calls(ClientCall::Commit), 1);
    EXPECT_EQ(calls(ClientCall::Describe), 0);
    EXPECT_EQ(calls(ClientCall::Realloc), 0);
    // A statement without rows leaves nothing to fetch, so execute commits at once and clears the
    // handle. The sum of 603 is the 600 from before plus one for each of the three rows.
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(q.columnCount(), 0);
    EXPECT_EQ(q.sqlda->sqln, 1);
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(committed("SELECT SUM(AMOUNT) FROM T"), 603);
}

TEST_F(QueryFetch, OneColumnSelectNeedsNoDescribe)
{
    Query& q = session.bind();
    const CallDeltas calls;
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 1")) << statusText(session.status());

    // The descriptor starts with one entry, and prepare itself describes as many columns as fit. A
    // second description is needed only if the statement has more columns than entries.
    EXPECT_EQ(calls(ClientCall::Describe), 0);
    EXPECT_EQ(calls(ClientCall::Realloc), 0);
    EXPECT_EQ(q.columnCount(), 1);
    EXPECT_EQ(q.sqlda->sqln, 1);
    // The cursor lives in this transaction, so a select leaves it open where the UPDATE of the
    // test before ended it.
    EXPECT_NE(q.trHandle, 0u);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(varyingValue(q.sqlda->sqlvar[0]), "one");
    EXPECT_FALSE(q.fetch());
}

TEST_F(QueryFetch, DescriptorGrowsToTheWidestStatementAndNeverShrinks)
{
    Query& q = session.bind();
    {
        const CallDeltas calls;
        ASSERT_FALSE(q.execute("SELECT ID, NAME, AMOUNT FROM T ORDER BY ID"))
            << statusText(session.status());
        // Prepare reports three columns for one entry. The descriptor is enlarged once, and
        // because prepare could not fill the missing entries, the statement is described again
        // into the larger one.
        EXPECT_EQ(calls(ClientCall::Realloc), 1);
        EXPECT_EQ(calls(ClientCall::Describe), 1);
    }
    EXPECT_EQ(q.sqlda->sqln, 3);
    EXPECT_EQ(q.sqlda->version, SQLDA_VERSION1);
    EXPECT_EQ(q.columnCount(), 3);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[0]), 1);
    EXPECT_EQ(varyingValue(q.sqlda->sqlvar[1]), "one");
    EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[2]), 100);

    // Remembered before the narrower select, to show that neither the descriptor nor its third
    // entry is touched by a statement of two columns.
    const XSQLDA* const grown = q.sqlda;
    const ISC_SCHAR* const thirdData = q.sqlda->sqlvar[2].sqldata;
    const ISC_SHORT* const thirdIndicator = q.sqlda->sqlvar[2].sqlind;
    {
        const CallDeltas calls;
        ASSERT_FALSE(q.execute("SELECT AMOUNT, ID FROM T WHERE ID = 2"))
            << statusText(session.status());
        EXPECT_EQ(calls(ClientCall::Realloc), 0);
        EXPECT_EQ(calls(ClientCall::Describe), 0);
    }
    EXPECT_EQ(q.sqlda, grown);
    EXPECT_EQ(q.sqlda->sqln, 3);
    EXPECT_EQ(q.columnCount(), 2);
    EXPECT_EQ(q.sqlda->sqlvar[2].sqldata, thirdData) << "the unused third entry was laid out";
    EXPECT_EQ(q.sqlda->sqlvar[2].sqlind, thirdIndicator);
    // The third entry still has its old pointers, so only the column count can keep a caller from
    // reading a value of the earlier row through index 2.
    expectIndexRejected(q, 2);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[0]), 200);
    EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[1]), 2);
    EXPECT_FALSE(q.fetch());
}

TEST_F(QueryFetch, UpdateAfterSelectCommitsWhatTheSelectDid)
{
    // A selectable procedure that writes: the select's work is visible to other
    // sessions only once the later UPDATE commits the shared transaction.
    ASSERT_TRUE(exec({"CREATE TABLE AUDIT (ID INTEGER)",
                      "CREATE PROCEDURE AUDITED_ROWS RETURNS (ADDED INTEGER) AS BEGIN "
                      "INSERT INTO AUDIT (ID) VALUES (1); ADDED = 1; SUSPEND; END"}));
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ADDED FROM AUDITED_ROWS")) << statusText(session.status());
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    const isc_tr_handle selectTransaction = q.trHandle;
    ASSERT_NE(selectTransaction, 0u);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM AUDIT"), 0);

    const CallDeltas calls;
    // A statement without a cursor commits the transaction it runs in, whoever started it. One
    // commit therefore publishes both the procedure's insert and this update.
    EXPECT_FALSE(q.execute("UPDATE T SET AMOUNT = 0 WHERE ID = 1")) << statusText(session.status());
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0) << "the UPDATE did not reuse the transaction";
    EXPECT_EQ(calls(ClientCall::Commit), 1);
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(q.columnCount(), 0);
    EXPECT_FALSE(q.fetch()) << "the select's cursor is still open";
    EXPECT_EQ(committed("SELECT COUNT(*) FROM AUDIT"), 1);
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 1"), 0);
}

TEST_F(QueryFetch, SelectAfterSelectReusesTheTransactionAndDropsTheFirstRows)
{
    Query& q = session.bind();
    // Two rows are selected and one is fetched. If the first cursor stayed open, the next fetch
    // would bring ID 2 instead of 3.
    ASSERT_FALSE(q.execute("SELECT ID FROM T WHERE ID <= 2 ORDER BY ID"))
        << statusText(session.status());
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    ASSERT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[0]), 1);
    const isc_tr_handle transaction = q.trHandle;

    const CallDeltas calls;
    ASSERT_FALSE(q.execute("SELECT ID FROM T WHERE ID = 3")) << statusText(session.status());
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0);
    EXPECT_EQ(calls(ClientCall::Commit), 0);
    EXPECT_EQ(q.trHandle, transaction);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[0]), 3) << "a row of the first cursor arrived";
    EXPECT_FALSE(q.fetch());
}

TEST_F(QueryFetch, FetchPastTheEndKeepsReturningFalseWithoutAnError)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID FROM T ORDER BY ID")) << statusText(session.status());
    for (int id = 1; id <= 3; ++id) {
        ASSERT_TRUE(q.fetch()) << "row " << id << ": " << statusText(session.status());
        EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[0]), id);
    }
    EXPECT_FALSE(q.fetch());
    // fetch returns false for the end of the rows and for an error alike. Only the status tells
    // them apart: 0 at the end, the error's code otherwise.
    EXPECT_EQ(session.status()[1], 0) << "the end of the rows was reported as an error";
    for (int again = 2; again <= 4; ++again) {
        EXPECT_FALSE(q.fetch()) << "fetch " << again << " past the end";
    }
}

struct Layout {
    const char* name;
    const char* columns;
    std::vector<std::pair<int, int>> slots;  // data offset, indicator offset
    // The end of the last column's indicator, which is two bytes long: 32 + 2 = 34 in the first
    // row of the table. Nothing from this offset on may be written.
    int bytesUsed;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class QueryFetchLayout : public QueryFetch, public ::testing::WithParamInterface<Layout> {};

TEST_P(QueryFetchLayout, RowBufferLayoutGivesEachColumnAlignedSlotsInOrder)
{
    const Layout& layout = GetParam();
    Query& q = session.bind();
    ASSERT_FALSE(q.execute(std::string("SELECT ") + layout.columns + " FROM RDB$DATABASE"))
        << statusText(session.status());
    ASSERT_EQ(q.columnCount(), static_cast<int>(layout.slots.size()));
    for (int i = 0; i < q.columnCount(); ++i) {
        EXPECT_EQ(dataOffset(q, i), layout.slots[static_cast<std::size_t>(i)].first)
            << "data of column " << i;
        EXPECT_EQ(indicatorOffset(q, i), layout.slots[static_cast<std::size_t>(i)].second)
            << "indicator of column " << i;
    }
    // Filled after execute and before fetch, so that whatever has changed afterwards was written
    // by the fetch.
    std::memset(q.rowBuffer, pattern, std::size_t{rowBufferSize});
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    // The client writes an indicator for nullable columns only.
    for (int i = 0; i < q.columnCount(); ++i) {
        // The lowest bit of sqltype marks a nullable column. For the others the indicator still
        // holds the fill pattern, so reading it would say nothing about the value.
        if ((q.sqlda->sqlvar[i].sqltype & 1) != 0) {
            EXPECT_EQ(*q.sqlda->sqlvar[i].sqlind, 0) << "indicator of column " << i;
        }
    }
    // Only the bytes behind the last slot are checked; gaps left by alignment within the row are
    // not.
    EXPECT_EQ(firstOverwritten(q, static_cast<std::size_t>(layout.bytesUsed)),
              std::size_t{rowBufferSize})
        << "the row was written beyond its slots";
}

// The first row traced: VARCHAR(10) takes 13 bytes, two of length, ten of text and one more, and
// its indicator moves to the even offset 14. INTEGER fills 16 to 19 with its indicator at 20. That
// ends at 22, so TIMESTAMP starts at the aligned offset 24 and its indicator at 32. CharBigint
// shows the widest gap: the CHAR(1) ends with its indicator at 4, and BIGINT waits for 8.
const Layout layouts[] = {
    {"VarcharIntegerTimestamp",
     "CAST('abc' AS VARCHAR(10)), CAST(7 AS INTEGER), CAST('2020-01-02 03:04:05' AS TIMESTAMP)",
     {{0, 14}, {16, 20}, {24, 32}},
     34},
    {"CharSmallint", "CAST('abc' AS CHAR(3)), CAST(7 AS SMALLINT)", {{0, 4}, {6, 8}}, 10},
    {"DoubleChar", "CAST(2.5 AS DOUBLE PRECISION), CAST('x' AS CHAR(1))", {{0, 8}, {10, 12}}, 14},
    {"CharBigint", "CAST('x' AS CHAR(1)), CAST(5000000000 AS BIGINT)", {{0, 2}, {8, 16}}, 18},
    {"VarcharDate", "CAST('x' AS VARCHAR(1)), CAST('2020-01-02' AS DATE)", {{0, 4}, {8, 12}}, 14},
    {"VarcharChar", "CAST('x' AS VARCHAR(1)), CAST('abcde' AS CHAR(5))", {{0, 4}, {6, 12}}, 14},
};

INSTANTIATE_TEST_SUITE_P(Layouts, QueryFetchLayout, ::testing::ValuesIn(layouts), RowName{});

TEST_F(QueryFetch, FetchDeliversValuesIntoTheLaidOutSlots)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT CAST('abc' AS VARCHAR(10)), CAST(7 AS INTEGER), "
                           "CAST('2020-01-02 03:04:05' AS TIMESTAMP) FROM RDB$DATABASE"))
        << statusText(session.status());
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(varyingValue(q.sqlda->sqlvar[0]), "abc");
    EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[1]), 7);
    tm decoded{};
    const auto stamp = slotValue<ISC_TIMESTAMP>(q.sqlda->sqlvar[2]);
    isc_decode_timestamp(&stamp, &decoded);
    // The tm structure counts years from 1900 and months from 0, so 2020 is 120 and January is 0.
    EXPECT_EQ(decoded.tm_year, 120);
    EXPECT_EQ(decoded.tm_mon, 0);
    EXPECT_EQ(decoded.tm_mday, 2);
    EXPECT_EQ(decoded.tm_hour, 3);
    EXPECT_EQ(decoded.tm_min, 4);
    EXPECT_EQ(decoded.tm_sec, 5);
}

struct FailingStatement {
    const char* name;
    const char* sql;
    ISC_STATUS code;
    int columnsAfter;  // numColumns once it failed: as before, or 0 after the prepare
};

void PrintTo(const FailingStatement& c, std::ostream* out) { *out << c.name; }

class QueryFetchFailingStatement : public QueryFetch,
                                   public ::testing::WithParamInterface<FailingStatement> {};

TEST_P(QueryFetchFailingStatement, KeepsTheTransactionAndLosesNothingCommitted)
{
    const FailingStatement& c = GetParam();
    ASSERT_TRUE(exec("CREATE TABLE AUDIT (ID INTEGER)"));
    Query& q = session.bind();
    // This update and the insert after it each commit on their own. The select then opens the
    // transaction in which the failing statement runs, so a rollback of too much would show in
    // either table.
    ASSERT_FALSE(q.execute("UPDATE T SET AMOUNT = AMOUNT + 1 WHERE ID = 2"))
        << statusText(session.status());
    ASSERT_FALSE(q.execute("INSERT INTO AUDIT (ID) VALUES (1)")) << statusText(session.status());
    ASSERT_FALSE(q.execute("SELECT ID, NAME FROM T ORDER BY ID")) << statusText(session.status());
    ASSERT_TRUE(q.fetch());
    const isc_tr_handle transaction = q.trHandle;
    // Kept because the failed statement must leave these pointers alone, even in the cases where
    // the column count drops to 0.
    const std::vector<const ISC_SCHAR*> slots
        = {q.sqlda->sqlvar[0].sqldata, q.sqlda->sqlvar[1].sqldata};
    std::memset(q.rowBuffer, pattern, std::size_t{rowBufferSize});

    EXPECT_TRUE(q.execute(c.sql));
    EXPECT_EQ(session.status()[1], c.code) << statusText(session.status());
    EXPECT_EQ(q.trHandle, transaction) << "the failure ended the transaction";
    EXPECT_EQ(q.columnCount(), c.columnsAfter);
    EXPECT_EQ(q.sqlda->sqlvar[0].sqldata, slots[0]);
    EXPECT_EQ(q.sqlda->sqlvar[1].sqldata, slots[1]);
    // The select had rows left when the new statement came. Its cursor is closed even though the
    // new statement failed, so none of those rows may arrive now.
    EXPECT_FALSE(q.fetch()) << "a row arrived after the failed statement";
    EXPECT_EQ(firstOverwritten(q), std::size_t{rowBufferSize}) << "the row buffer was written";
    expectIndexRejected(q, 0);

    // Amount 201 is 200 plus the first update, seen outside the open transaction.
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 2"), 201);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM AUDIT"), 1);

    // The open transaction still commits, without the failed statement's effect.
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = NAME WHERE ID = 1"))
        << statusText(session.status());
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 3);
    // 100 + 201 + 300 = 601. A failing statement that left part of its work behind would change
    // this sum or the row count of 3.
    EXPECT_EQ(committed("SELECT SUM(AMOUNT) FROM T"), 601);
}

// The first two rows fail in prepare, so the descriptor still describes the select's two columns.
// The last two prepare well as statements without columns, which sets the count to 0, and fail
// only as they run.
const FailingStatement failingStatements[] = {
    {"SyntaxError", "SELEC ID FROM T", isc_dsql_error, 2},
    {"MissingTable", "SELECT * FROM NO_SUCH_TABLE", isc_dsql_error, 2},
    {"FailingUpdate", "UPDATE T SET AMOUNT = AMOUNT / 0", isc_arith_except, 0},
    {"KeyViolation", "INSERT INTO T (ID, NAME, AMOUNT) VALUES (1, 'again', 0)",
     isc_unique_key_violation, 0},
};

INSTANTIATE_TEST_SUITE_P(Statements, QueryFetchFailingStatement,
                         ::testing::ValuesIn(failingStatements), RowName{});

TEST_F(QueryFetch, SelectFailingAsItOpensReportsAtExecuteOrAtTheFirstFetch)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID, NAME FROM T ORDER BY ID")) << statusText(session.status());
    ASSERT_TRUE(q.fetch());
    const isc_tr_handle transaction = q.trHandle;
    const ISC_SCHAR* const firstSlot = q.sqlda->sqlvar[0].sqldata;
    const ISC_SCHAR* const secondSlot = q.sqlda->sqlvar[1].sqldata;
    std::memset(q.rowBuffer, pattern, std::size_t{rowBufferSize});

    // The engine evaluates the subquery as the cursor opens. In-process that is
    // execute; over the wire the client learns of it at the first fetch.
    const bool failed
        = q.execute("SELECT ID, NAME, AMOUNT FROM T WHERE ID = (SELECT ID FROM T WHERE ID <= 2)");
    if (isServer()) {
        ASSERT_FALSE(failed) << statusText(session.status());
        EXPECT_FALSE(q.fetch());
        EXPECT_EQ(session.status()[1], isc_sing_select_err) << statusText(session.status());
    } else {
        ASSERT_TRUE(failed);
        EXPECT_EQ(session.status()[1], isc_sing_select_err) << statusText(session.status());
        // Prepare has succeeded by now, so the descriptor has grown to three entries and counts
        // three columns. Slots are not assigned until execution succeeds: the first two entries
        // keep their earlier ones through the enlargement and the third has none.
        EXPECT_EQ(q.columnCount(), 3);
        EXPECT_EQ(q.sqlda->sqln, 3);
        EXPECT_EQ(q.sqlda->sqlvar[0].sqldata, firstSlot);
        EXPECT_EQ(q.sqlda->sqlvar[1].sqldata, secondSlot);
        EXPECT_EQ(q.sqlda->sqlvar[2].sqldata, nullptr) << "the new column was laid out";
        EXPECT_FALSE(q.fetch());
        // Three columns are described but no cursor is open, so even index 0 has to be refused:
        // its slot belongs to the select before.
        expectIndexRejected(q, 0);
    }
    EXPECT_EQ(firstOverwritten(q), std::size_t{rowBufferSize}) << "the row buffer was written";
    EXPECT_EQ(q.trHandle, transaction);
}

struct RowWidth {
    const char* name;
    std::string columns;
    // Whether the row, with the indicator of its last column, ends within rowBufferSize.
    bool fits;
};

void PrintTo(const RowWidth& width, std::ostream* out) { *out << width.name; }

// Four VARCHAR(32000) slots take 128024 bytes; a CHAR(3046) after them ends the
// row at exactly 131072 bytes, one byte more does not fit.
const std::string fourWide = "CAST('' AS VARCHAR(32000)), CAST('' AS VARCHAR(32000)), "
                             "CAST('' AS VARCHAR(32000)), CAST('' AS VARCHAR(32000))";

class QueryFetchRowWidth : public QueryFetch, public ::testing::WithParamInterface<RowWidth> {};

TEST_P(QueryFetchRowWidth, RowThatWouldNotFitTheBufferIsRefusedBeforeTheCursorOpens)
{
    const RowWidth& width = GetParam();
    Query& q = session.bind();
    // Gives the first entry a slot while the descriptor still has one entry. The refused statement
    // then has to enlarge it, and entries with null pointers show that no layout took place.
    ASSERT_FALSE(q.execute("SELECT ID FROM T WHERE ID = 1")) << statusText(session.status());
    const ISC_SCHAR* const earlierSlot = q.sqlda->sqlvar[0].sqldata;
    std::memset(q.rowBuffer, pattern, std::size_t{rowBufferSize});

    const CallDeltas calls;
    const bool failed = q.execute("SELECT " + width.columns + " FROM RDB$DATABASE");
    if (width.fits) {
        ASSERT_FALSE(failed) << statusText(session.status());
        ASSERT_TRUE(q.fetch()) << statusText(session.status());
        const int last = q.columnCount() - 1;
        // The last indicator is two bytes long, so the row ends two bytes behind its offset. In
        // the fullest case that is 131070 + 2 = 131072, just the size of the buffer.
        EXPECT_LE(indicatorOffset(q, last) + 2,
                  static_cast<std::ptrdiff_t>(std::size_t{rowBufferSize}));
        return;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(session.status()[1], isc_imp_exc) << statusText(session.status());
    // The widths are known from the prepared description, so the refusal comes between prepare and
    // execute and the server never opens a cursor that would have to be closed.
    EXPECT_EQ(calls(ClientCall::Execute), 0) << "the cursor was opened";
    EXPECT_NE(q.trHandle, 0u);
    EXPECT_GT(q.columnCount(), 1);
    EXPECT_EQ(q.sqlda->sqln, q.columnCount());
    EXPECT_EQ(q.sqlda->sqlvar[0].sqldata, earlierSlot);
    for (int i = 1; i < q.columnCount(); ++i) {
        EXPECT_EQ(q.sqlda->sqlvar[i].sqldata, nullptr) << "column " << i << " was laid out";
        EXPECT_EQ(q.sqlda->sqlvar[i].sqlind, nullptr) << "column " << i << " was laid out";
    }
    EXPECT_FALSE(q.fetch());
    // Calling fetch with no cursor is an error with a status of its own. A caller who overlooked
    // the failed execute can thus tell it from an empty result.
    EXPECT_NE(session.status()[1], 0) << "fetch without a cursor reported the end of rows";
    EXPECT_EQ(firstOverwritten(q), std::size_t{rowBufferSize}) << "the row buffer was written";
    expectIndexRejected(q, 0);

    // The refusal leaves the Query usable: the next select that fits runs in the transaction still
    // open.
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 3")) << statusText(session.status());
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(varyingValue(q.sqlda->sqlvar[0]), "three");
}

// Each VARCHAR(32000) takes 32003 bytes, its indicator starts at the even offset 32004 and ends at
// 32006, and four of them make 128024. CHAR(3046) then ends at 131070, leaving two bytes for its
// indicator. CHAR(3047) ends at 131071, which pushes the indicator to 131072 and the row to
// 131074.
const RowWidth rowWidths[] = {
    {"OneCharacter", "CAST('a' AS CHAR(1))", true},
    {"FourWideColumns", fourWide, true},
    {"FourWideAndTheRestOfTheBuffer", fourWide + ", CAST('' AS CHAR(3046))", true},
    {"OneByteTooMany", fourWide + ", CAST('' AS CHAR(3047))", false},
    {"FifthWideColumn", fourWide + ", CAST('' AS VARCHAR(32000))", false},
    {"SmallintBeyondTheFullRow", fourWide + ", CAST('' AS CHAR(3046)), CAST(1 AS SMALLINT)", false},
};

INSTANTIATE_TEST_SUITE_P(Widths, QueryFetchRowWidth, ::testing::ValuesIn(rowWidths), RowName{});

struct FetchFailure {
    const char* name;
    const char* sql;
    ISC_STATUS code;
    /// Firebird 5 raises this error at execute (and Firebird 3 at the fetch).
    bool atExecuteOnFirebird5 = false;
};

void PrintTo(const FetchFailure& c, std::ostream* out) { *out << c.name; }

class QueryFetchFailure : public QueryFetch, public ::testing::WithParamInterface<FetchFailure> {};

TEST_P(QueryFetchFailure, ErrorWhileFetchingEndsTheRowsLikeTheEnd)
{
    const FetchFailure& c = GetParam();
    // Created for every row of the table, although only the last one selects from the procedure.
    // It raises its exception before SUSPEND, so it never delivers a row.
    ASSERT_TRUE(exec({"CREATE EXCEPTION REFUSED 'refused'",
                      "CREATE PROCEDURE REFUSING RETURNS (X INTEGER) AS BEGIN "
                      "EXCEPTION REFUSED; SUSPEND; END"}));
    Query& q = session.bind();
    // Where the engine raises the error at execute, no cursor is there to fetch from. The rest of
    // the test expects a successful execute and is left out.
    if (c.atExecuteOnFirebird5 && fbtest::serverMajorVersion(path()) >= 5) {
        EXPECT_TRUE(q.execute(c.sql));
        EXPECT_EQ(session.status()[1], c.code) << statusText(session.status());
        EXPECT_FALSE(q.fetch()) << "a row arrived after the error";
        return;
    }
    ASSERT_FALSE(q.execute(c.sql)) << statusText(session.status());
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(session.status()[1], c.code) << statusText(session.status());
    // The second fetch must not go on behind the failed row: an error ends the rows for good, just
    // as their end does.
    EXPECT_FALSE(q.fetch()) << "a row arrived after the error";
}

// The division is evaluated as the row is produced, so opening the cursor succeeds. In the second
// row the UNION ALL gives two rows to a subquery that may return one.
const FetchFailure fetchFailures[] = {
    {"DivisionByZero", "SELECT 1 / 0 FROM RDB$DATABASE", isc_arith_except},
    {"SingletonWithTwoRows",
     "SELECT 1 FROM RDB$DATABASE WHERE 1 = "
     "(SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE)",
     isc_sing_select_err, true},
    {"ExceptionInAProcedure", "SELECT X FROM REFUSING", isc_except},
};

INSTANTIATE_TEST_SUITE_P(Failures, QueryFetchFailure, ::testing::ValuesIn(fetchFailures),
                         RowName{});

TEST_F(QueryFetch, OutputColumnsWithoutACursorDeliverTheirRowAndCommitAtOnce)
{
    // RETURNING gives the statement output columns but no cursor: execute
    // delivers the row and commits, retaining the transaction.
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("INSERT INTO T VALUES (4, 'four', 400) RETURNING ID"))
        << statusText(session.status());
    EXPECT_EQ(q.columnCount(), 1);
    // A retaining commit makes the insert visible to others but keeps the handle valid. This is
    // why the count below is already 4 while the returned row has not been fetched.
    EXPECT_NE(q.trHandle, 0u);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 4);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(q.getLong(0), 4);
    EXPECT_FALSE(q.fetch());
    EXPECT_EQ(session.status()[1], 0) << "the end of the one row is no error";

    ASSERT_FALSE(q.execute("UPDATE T SET NAME = NAME WHERE ID = 4"))
        << statusText(session.status());
    // Unlike the RETURNING insert, a statement without any output columns ends the transaction, so
    // the retained handle is cleared here.
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM T"), 4);
}

TEST_F(QueryFetch, CloseReportsWhetherACursorWasOpen)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID FROM T")) << statusText(session.status());
    const isc_stmt_handle statement = q.stmtHandle;
    const isc_tr_handle transaction = q.trHandle;
    // false means that a cursor was open and is now closed. The descriptor goes with it, while the
    // statement and the transaction stay for the next execute.
    EXPECT_FALSE(q.close()) << statusText(session.status());
    EXPECT_EQ(q.sqlda, nullptr);
    EXPECT_EQ(q.stmtHandle, statement) << "close dropped the statement";
    EXPECT_EQ(q.trHandle, transaction) << "close ended the transaction";
    EXPECT_FALSE(q.fetch());
    expectIndexRejected(q, 0);

    // With no cursor left the result is true and the status says why. The Query is unharmed, so a
    // caller may ignore this.
    EXPECT_TRUE(q.close()) << "a second close found a cursor";
    EXPECT_EQ(session.status()[1], isc_dsql_cursor_close_err) << statusText(session.status());
    EXPECT_EQ(q.sqlda, nullptr);

    // A second Query, so that its statement is one that never had a cursor. The error of close
    // does not touch the update, which execute had already committed.
    Query& updated = session.bind();
    ASSERT_FALSE(updated.execute("UPDATE T SET AMOUNT = 1 WHERE ID = 1"))
        << statusText(session.status());
    EXPECT_TRUE(updated.close()) << "close after a statement without rows found a cursor";
    EXPECT_EQ(session.status()[1], isc_dsql_cursor_close_err) << statusText(session.status());
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 1"), 1);
}

TEST_F(QueryFetch, ExecuteAfterCloseStartsWithAFreshDescriptor)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID, NAME, AMOUNT FROM T ORDER BY ID"))
        << statusText(session.status());
    ASSERT_TRUE(q.fetch());
    ASSERT_FALSE(q.close()) << statusText(session.status());

    const CallDeltas calls;
    ASSERT_FALSE(q.execute("SELECT NAME, ID, AMOUNT FROM T WHERE ID = 2"))
        << statusText(session.status());
    // A single allocation, for a descriptor of one entry: the row buffer survived the close. Three
    // columns then take the same enlargement and second description as on a new Query.
    EXPECT_EQ(calls(ClientCall::Malloc), 1);
    EXPECT_EQ(calls(ClientCall::Realloc), 1);
    EXPECT_EQ(calls(ClientCall::Describe), 1);
    ASSERT_NE(q.sqlda, nullptr);
    EXPECT_EQ(q.sqlda->sqln, 3);
    EXPECT_EQ(q.columnCount(), 3);
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    EXPECT_EQ(varyingValue(q.sqlda->sqlvar[0]), "two");
    EXPECT_EQ(slotValue<ISC_LONG>(q.sqlda->sqlvar[2]), 200);
    EXPECT_FALSE(q.fetch());

    ASSERT_FALSE(q.close()) << statusText(session.status());
    EXPECT_FALSE(q.execute("UPDATE T SET AMOUNT = 5 WHERE ID = 3")) << statusText(session.status());
    // The transaction left open by the selects outlived both calls of close. This update runs in
    // it and commits it.
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(committed("SELECT AMOUNT FROM T WHERE ID = 3"), 5);
}

TEST_F(QueryFetch, InitOnAQueryThatIsBoundChangesNothing)
{
    Query& q = session.bind();
    const isc_stmt_handle statement = q.stmtHandle;
    const XSQLDA* const descriptor = q.sqlda;
    const CallDeltas calls;
    // The refusal comes before any client call, so no second statement is allocated that would
    // replace the first and leak it.
    EXPECT_TRUE(q.init(session.status(), session.database()));
    EXPECT_EQ(session.status()[1], isc_random);
    EXPECT_EQ(calls(ClientCall::AllocateStatement), 0);
    EXPECT_EQ(calls(ClientCall::Malloc), 0);
    EXPECT_EQ(q.stmtHandle, statement);
    EXPECT_EQ(q.sqlda, descriptor);

    // Bound to a second Database, it still reports into and runs on the first.
    Attachment other;
    ASSERT_TRUE(other.connect(path(), user(), password()));
    EXPECT_TRUE(q.init(other.status(), other.database()));
    // The binding consists of both the status vector and the database handle. If init replaced
    // only one, errors would go to one Database while statements ran on the other.
    EXPECT_EQ(q.statusVector, session.status());
    EXPECT_EQ(q.dbHandle, session.database().dbHandle);
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 1")) << statusText(session.status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(varyingValue(q.sqlda->sqlvar[0]), "one");

    // Once closed it holds a statement still, so init is refused all the same.
    ASSERT_FALSE(q.close());
    EXPECT_TRUE(q.init(session.status(), session.database()));
    EXPECT_EQ(q.sqlda, nullptr);
    EXPECT_EQ(q.stmtHandle, statement);
}

TEST_F(QueryFetch, QueryOnADatabaseThatIsNotAttachedFailsCleanly)
{
    Attachment detached;
    // add gives a Query that is not bound yet, so the test can call init itself and see it fail.
    Query& q = detached.add();
    EXPECT_TRUE(q.init(detached.status(), detached.database()));
    EXPECT_EQ(detached.status()[1], isc_bad_db_handle) << statusText(detached.status());
    // Nothing may remain of the failed init: a statement handle or descriptor left here would make
    // the later init count as a second binding and be refused.
    EXPECT_EQ(q.stmtHandle, 0u);
    EXPECT_EQ(q.sqlda, nullptr);

    const CallDeltas calls;
    EXPECT_TRUE(q.execute("SELECT ID FROM T"));
    EXPECT_NE(detached.status()[1], 0);
    // execute does try to start a transaction, and its error arrives in this Database's status. It
    // stops there, since prepare would need the transaction.
    EXPECT_EQ(calls(ClientCall::StartTransaction), 1);
    EXPECT_EQ(calls(ClientCall::Prepare), 0) << "execute went on past the failed transaction start";
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(q.sqlda, nullptr);
    EXPECT_FALSE(q.fetch());
    EXPECT_NE(detached.status()[1], 0);
    expectIndexRejected(q, 0);
    // close is called twice to show that it can be repeated when there is neither a descriptor nor
    // a statement to free.
    EXPECT_TRUE(q.close());
    EXPECT_NE(detached.status()[1], 0);
    EXPECT_TRUE(q.close());
    EXPECT_EQ(q.sqlda, nullptr);
    EXPECT_EQ(q.stmtHandle, 0u);

    // A failed init holds nothing, so the Query may be bound once its Database is attached.
    ASSERT_TRUE(detached.connect(path(), user(), password()));
    ASSERT_FALSE(q.init(detached.status(), detached.database())) << statusText(detached.status());
    ASSERT_FALSE(q.execute("SELECT NAME FROM T WHERE ID = 2")) << statusText(detached.status());
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(varyingValue(q.sqlda->sqlvar[0]), "two");
}

TEST_F(QueryFetch, QueryNeverBoundFailsCleanly)
{
    Query& q = session.add();
    const CallDeltas calls;
    // Without init there is no Database to report to, so the return value alone says that the call
    // failed. The session's status has to stay 0 to the end of the test.
    EXPECT_TRUE(q.execute("SELECT ID FROM T"));
    EXPECT_EQ(calls(ClientCall::Prepare), 0);
    EXPECT_FALSE(q.fetch());
    expectIndexRejected(q, 0);
    EXPECT_TRUE(q.close());
    EXPECT_EQ(q.trHandle, 0u);
    EXPECT_EQ(q.sqlda, nullptr);
    EXPECT_EQ(session.status()[1], 0) << "an unbound Query reported into a Database";
}

TEST_F(QueryFetch, DestroyingAQueryWithoutCloseReleasesItsStatementTransactionAndMemory)
{
    Query& bound = session.bind();
    ASSERT_FALSE(bound.execute("SELECT ID, NAME, AMOUNT FROM T")) << statusText(session.status());
    ASSERT_TRUE(bound.fetch());
    // Takes the Query out of the session's ownership, so that the reset below is what destroys it
    // and the session does not do so again.
    std::unique_ptr<Query> q = session.release(bound);
    // Both handles are copied first, as they are gone with the Query and are needed afterwards to
    // ask the server about them.
    isc_tr_handle transaction = q->trHandle;
    isc_stmt_handle statement = q->stmtHandle;

    // A marker that no successful call would leave in place: if the destructor used the Database's
    // status vector, the value would be overwritten.
    session.status()[1] = isc_random;
    const CallDeltas calls;
    q.reset();
    EXPECT_EQ(calls(ClientCall::FreeMemory), 2) << "the descriptor and the row buffer";
    EXPECT_EQ(calls(ClientCall::FreeStatement), 1) << "the statement, dropped";
    EXPECT_EQ(calls(ClientCall::Commit), 1) << "the select's transaction";
    // Each remaining kind of call has to be absent. Dropping the statement also closes its open
    // cursor, so no separate close is expected.
    for (int i = 0; i < clientCallCount; ++i) {
        const auto call = static_cast<ClientCall>(i);
        if (call != ClientCall::FreeMemory && call != ClientCall::FreeStatement
            && call != ClientCall::Commit) {
            EXPECT_EQ(calls(call), 0) << callName(call);
        }
    }
    EXPECT_EQ(session.status()[1], isc_random) << "the destructor reported into the Database";

    // Neither handle is left for the caller to end.
    const faults::Untracked untracked;
    ISC_STATUS_ARRAY status{};
    // The client refuses a handle that is no longer valid, which shows that the statement was
    // really dropped and the transaction really ended, not just forgotten by the Query.
    EXPECT_EQ(isc_dsql_free_statement(status, &statement, DSQL_drop), isc_bad_stmt_handle)
        << statusText(status);
    EXPECT_EQ(isc_rollback_transaction(status, &transaction), isc_bad_trans_handle)
        << statusText(status);
}

// Also run under valgrind (tests/CMakeLists.txt): one whole life of a Query
// that ends with a clean detach.
class Lifecycle : public DatabaseTest {};

TEST_F(Lifecycle, ConnectRunFetchCloseCommitDisconnect)
{
    // This fixture brings no table of its own, unlike the one of the tests above, so the test
    // creates and fills one first.
    ASSERT_TRUE(exec({"CREATE TABLE T (ID INTEGER, NAME VARCHAR(10))",
                      "INSERT INTO T VALUES (1, 'one')", "INSERT INTO T VALUES (2, 'two')"}));
    Attachment session;
    ASSERT_TRUE(session.connect(path(), user(), password()));
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT ID, NAME FROM T ORDER BY ID")) << statusText(session.status());
    std::vector<std::string> names;
    // The loop ends at the first false, which could also be an error; comparing the names below
    // shows that both rows came before it.
    while (q.fetch()) {
        names.push_back(varyingValue(q.sqlda->sqlvar[1]));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(q.close()) << statusText(session.status());
    // The statement without rows commits the transaction the select left open.
    ASSERT_FALSE(q.execute("UPDATE T SET NAME = 'uno' WHERE ID = 1"))
        << statusText(session.status());
    EXPECT_EQ(q.trHandle, 0u);
    // The update has to commit before this point, because Firebird refuses to detach while a
    // transaction is open. The Query still holds its statement here, which does not stand in the
    // way.
    session.database().disconnect();
    EXPECT_EQ(session.status()[1], 0) << statusText(session.status());
    EXPECT_EQ(session.database().dbHandle, 0u);
}

}  // namespace
}  // namespace fbtest
