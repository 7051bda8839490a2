// Column metadata of real result columns: kind, literal quote, numeric nature,
// display width and name; and the indices that name no column.
#include "attachment.h"
#include "call_deltas.h"
#include "client_faults.h"
#include "column_kinds.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <climits>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace fbquery;

namespace fbtest {
namespace {

// Each test here runs against a KINDS table with one column per kind. Query calls such as
// execute(), init() and close() return true on failure, so success is asserted with ASSERT_FALSE;
// fetch() is the exception and returns true when it has read a row.
class QueryMeta : public SessionTest {
protected:
    void createTables() override
    {
        // The single row sets only INN, which is NOT NULL and has no default; every other column
        // is null. Tests count on exactly one row. Unlike Query::execute(), exec() is expected to
        // return true on success.
        ASSERT_TRUE(exec({"CREATE TABLE KINDS ("
                          "C10 CHAR(10), V10 VARCHAR(10), S SMALLINT, I INTEGER, "
                          "INN INTEGER NOT NULL, B BIGINT, N42 NUMERIC(4,2), N92 NUMERIC(9,2), "
                          "N184 NUMERIC(18,4), F FLOAT, D DOUBLE PRECISION, DT DATE, TM TIME, "
                          "TS TIMESTAMP, BL BLOB, AR INTEGER[4], BO BOOLEAN, "
                          "THIRTY_ONE_CHARACTER_NAME_ABCDE INTEGER, \"mixed Case\" INTEGER)",
                          "INSERT INTO KINDS (INN) VALUES (1)"}));
    }
};

// One expected description: what the engine must report for a column, then what Query must derive
// from it. The column name also goes unquoted into SQL text and serves as a test name, so it must
// be a plain upper-case identifier made of letters, digits or underscores.
struct Kind {
    const char* column;
    int sqltype;  // as the engine describes it, null flag included
    // Zero or negative: NUMERIC(4,2) is described with scale -2.
    int sqlscale;
    ColumnType type;
    // Empty for numbers, but also for arrays and unknown kinds, so an empty quote alone does not
    // mean numeric.
    const char* quote;
    bool numeric;
    int width;
};

// The low bit of sqltype is the null flag, hence the + 1 on all rows but INN, the one NOT NULL
// column. A scaled integer's width is that of its storage type reduced by the scale digits: 6 - 2
// = 4 for N42, 11 - 2 = 9 for N92, 21 - 4 = 17 for N184.
const Kind kinds[] = {
    {"C10", SQL_TEXT + 1, 0, ColumnType::Text, "'", false, 10},
    {"V10", SQL_VARYING + 1, 0, ColumnType::Varchar, "'", false, 10},
    {"S", SQL_SHORT + 1, 0, ColumnType::Short, "", true, 6},
    {"I", SQL_LONG + 1, 0, ColumnType::Long, "", true, 11},
    {"INN", SQL_LONG, 0, ColumnType::Long, "", true, 11},
    {"B", SQL_INT64 + 1, 0, ColumnType::Int64, "", true, 21},
    {"N42", SQL_SHORT + 1, -2, ColumnType::Short, "", true, 4},
    {"N92", SQL_LONG + 1, -2, ColumnType::Long, "", true, 9},
    {"N184", SQL_INT64 + 1, -4, ColumnType::Int64, "", true, 17},
    {"F", SQL_FLOAT + 1, 0, ColumnType::Float, "", true, 15},
    {"D", SQL_DOUBLE + 1, 0, ColumnType::Double, "", true, 24},
    {"DT", SQL_TYPE_DATE + 1, 0, ColumnType::Date, "'", false, 10},
    {"TM", SQL_TYPE_TIME + 1, 0, ColumnType::Time, "'", false, 13},
    {"TS", SQL_TIMESTAMP + 1, 0, ColumnType::Timestamp, "'", false, 24},
    {"BL", SQL_BLOB + 1, 0, ColumnType::Blob, "'", false, 8},
    {"AR", SQL_ARRAY + 1, 0, ColumnType::Array, "", false, 8},
    // A kind the library does not read.
    {"BO", SQL_BOOLEAN + 1, 0, ColumnType::Unknown, "", false, 0},
};

// Builds "SELECT C10, V10, ... FROM KINDS" in table order, so that result column i can be checked
// against kinds[i].
std::string allKinds()
{
    std::string list;
    for (const Kind& kind : kinds) {
        list += (list.empty() ? "" : ", ") + std::string(kind.column);
    }
    return "SELECT " + list + " FROM KINDS";
}

// Checks the engine's raw description first. An ASSERT there leaves only this helper, so a column
// the engine describes differently is reported as that and not as a string of wrong metadata,
// while the caller goes on to the next column.
void expectKind(Query& q, int index, const Kind& kind)
{
    SCOPED_TRACE(kind.column);
    const XSQLVAR& described = q.sqlda->sqlvar[index];
    ASSERT_EQ(described.sqltype, kind.sqltype) << "the engine described another kind";
    ASSERT_EQ(described.sqlscale, kind.sqlscale);
    EXPECT_EQ(q.columnType(index), kind.type);
    EXPECT_EQ(q.quoteFor(index), kind.quote);
    EXPECT_EQ(q.isNumeric(index), kind.numeric);
    EXPECT_EQ(q.displaySize(index), kind.width);
    // Blobs and arrays take their width from the descriptor's length, so the 8 in the table must
    // also equal sqllen.
    if (kind.type == ColumnType::Array || kind.type == ColumnType::Blob) {
        EXPECT_EQ(q.displaySize(index), described.sqllen);
    }
    EXPECT_EQ(q.columnName(index), kind.column);
}

TEST_F(QueryMeta, EachKindOfColumnIsDescribedWithoutAFetchedRow)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute(allKinds())) << statusText(session.status());
    const int count = static_cast<int>(std::size(kinds));
    ASSERT_EQ(q.columnCount(), count);

    // Created after execute() so that only client calls made by the metadata methods are counted.
    // The loop below expects none of any kind: the answers must come from the description already
    // held.
    const CallDeltas calls;
    for (int i = 0; i < count; ++i) {
        expectKind(q, i, kinds[i]);
    }
    for (int i = 0; i < clientCallCount; ++i) {
        EXPECT_EQ(calls(static_cast<ClientCall>(i)), 0)
            << "metadata called " << callName(static_cast<ClientCall>(i));
    }

    // The description stays with the statement while its rows are read.
    ASSERT_TRUE(q.fetch()) << statusText(session.status());
    // KINDS holds one row, so the second fetch meets the end. The checks are then repeated to show
    // that reaching it leaves the description intact.
    EXPECT_FALSE(q.fetch());
    for (int i = 0; i < count; ++i) {
        expectKind(q, i, kinds[i]);
    }
}

// GoogleTest finds this overload by argument type and prints the column name in failure messages;
// without it the struct would be dumped as bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.column; }

// WithParamInterface is used because the fixture already inherits from a test class; TestWithParam
// would bring in a second Test base.
class QueryMetaKind : public QueryMeta, public ::testing::WithParamInterface<Kind> {};

TEST_P(QueryMetaKind, AloneInAStatementIsDescribedTheSame)
{
    // One column needs no describe call: the prepare fills the only entry.
    const Kind& kind = GetParam();
    Query& q = session.bind();
    ASSERT_FALSE(q.execute(std::string("SELECT ") + kind.column + " FROM KINDS"))
        << statusText(session.status());
    ASSERT_EQ(q.columnCount(), 1);
    expectKind(q, 0, kind);
}

INSTANTIATE_TEST_SUITE_P(Columns, QueryMetaKind, ::testing::ValuesIn(kinds),
                         [](const auto& row) { return std::string(row.param.column); });

TEST_F(QueryMeta, ColumnNameIsTheColumnsOwnNameEvenUnderAnAlias)
{
    Query& q = session.bind();
    // Covers an upper-case alias, a quoted alias, a 31-character name (the longest Firebird 3
    // allows), a name whose case and space must survive, and a table-qualified column whose K.
    // prefix must not appear.
    ASSERT_FALSE(q.execute("SELECT I AS RENAMED, C10 AS \"lower alias\", "
                           "THIRTY_ONE_CHARACTER_NAME_ABCDE, \"mixed Case\", K.INN "
                           "FROM KINDS K"))
        << statusText(session.status());
    const char* const names[]
        = {"I", "C10", "THIRTY_ONE_CHARACTER_NAME_ABCDE", "mixed Case", "INN"};
    ASSERT_EQ(q.columnCount(), static_cast<int>(std::size(names)));
    for (int i = 0; i < q.columnCount(); ++i) {
        EXPECT_EQ(q.columnName(i), names[i]) << "column " << i;
    }
}

class QueryMetaUnsentCode : public QueryMeta, public ::testing::WithParamInterface<int> {};

TEST_P(QueryMetaUnsentCode, TypeCodeTheEngineDoesNotSendIsUnknown)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT I FROM KINDS")) << statusText(session.status());
    // Overwrites the live descriptor after execute(), so the metadata methods must look at sqltype
    // on each call. The name comes from another field and stays "I". No row is fetched with the
    // altered entry.
    q.sqlda->sqlvar[0].sqltype = static_cast<ISC_SHORT>(GetParam());
    EXPECT_EQ(q.columnType(0), ColumnType::Unknown);
    EXPECT_EQ(q.quoteFor(0), "");
    EXPECT_FALSE(q.isNumeric(0));
    EXPECT_EQ(q.displaySize(0), 0);
    EXPECT_EQ(q.columnName(0), "I");
}

// No Firebird 3 column has these codes, so they are written into the entry.
const int unsentCodes[] = {SQL_D_FLOAT, SQL_D_FLOAT + 1, SQL_QUAD, SQL_QUAD + 1, 0, 32766};

INSTANTIATE_TEST_SUITE_P(Codes, QueryMetaUnsentCode, ::testing::ValuesIn(unsentCodes),
                         TypeCodeName{});

TEST_F(QueryMeta, EveryTypeCodeIsDescribedAsItsDocumentedKind)
{
    // The entry is rewritten with each code, scale and length; the documented
    // table (support/column_kinds.h) says what the metadata must then be.
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT I FROM KINDS")) << statusText(session.status());
    XSQLVAR& entry = q.sqlda->sqlvar[0];
    // Walks odd and even codes, thus both states of the null flag. Two scales and two lengths tell
    // apart widths that are fixed, that shrink with the scale and that follow sqllen.
    for (int code = 0; code <= 600; ++code) {
        for (const int scale : {0, -2}) {
            for (const int sqllen : {8, 37}) {
                const support::ColumnKind& kind = support::kindOf(code);
                SCOPED_TRACE(::testing::Message() << "code " << code << " (" << kind.name
                                                  << "), scale " << scale << ", sqllen " << sqllen);
                entry.sqltype = static_cast<ISC_SHORT>(code);
                entry.sqlscale = static_cast<ISC_SHORT>(scale);
                entry.sqllen = static_cast<ISC_SHORT>(sqllen);
                EXPECT_EQ(q.columnType(0), kind.type);
                EXPECT_EQ(q.quoteFor(0), kind.quote);
                EXPECT_EQ(q.isNumeric(0), kind.numeric);
                EXPECT_EQ(q.displaySize(0), support::documentedWidth(kind, scale, sqllen));
                EXPECT_EQ(q.columnName(0), "I");
            }
        }
    }
    // These codes lie outside the range walked above. The entry still holds scale -2 and length 37
    // from the last pass, so a width of 0 also shows that neither leaks into the result for an
    // unknown kind.
    for (const int code : {SQL_BOOLEAN, SQL_BOOLEAN + 1, 32766, 32767, -1, -2}) {
        SCOPED_TRACE(code);
        entry.sqltype = static_cast<ISC_SHORT>(code);
        EXPECT_EQ(q.columnType(0), ColumnType::Unknown);
        EXPECT_EQ(q.displaySize(0), 0);
    }
}

TEST_F(QueryMeta, IndicesOutsideTheColumnsAreRejected)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT C10, I, TS FROM KINDS")) << statusText(session.status());
    // Valid indices are 0 to 2, so -1 and 3 are the nearest misses on either side, and the INT
    // limits catch arithmetic that would overflow.
    for (const int index : {-1, 3, 4, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        expectIndexRejected(q, index);
    }
    EXPECT_EQ(q.columnType(2), ColumnType::Timestamp) << "a rejected index changed the Query";
}

TEST_F(QueryMeta, NoColumnIsDescribedOutsideASuccessfulExecute)
{
    Query& q = session.bind();
    {
        SCOPED_TRACE("bound, nothing executed");
        expectIndexRejected(q, 0);
    }
    ASSERT_FALSE(q.execute("SELECT C10, I FROM KINDS")) << statusText(session.status());
    // Proves that column 1 was described before the failure, so its rejection afterwards is due to
    // the failed execute.
    ASSERT_EQ(q.columnType(1), ColumnType::Long);
    ASSERT_TRUE(q.execute("SELECT C10, I FROM NO_SUCH_TABLE"));
    {
        SCOPED_TRACE("after a failed execute");
        expectIndexRejected(q, 0);
        expectIndexRejected(q, 1);
    }
    // A successful select comes before each remaining case, so there is always an earlier
    // description that must stop being served.
    ASSERT_FALSE(q.execute("SELECT C10, I FROM KINDS")) << statusText(session.status());
    ASSERT_FALSE(q.execute("UPDATE KINDS SET I = 1")) << statusText(session.status());
    {
        SCOPED_TRACE("after a statement without columns");
        EXPECT_EQ(q.columnCount(), 0);
        expectIndexRejected(q, 0);
    }
    ASSERT_FALSE(q.execute("SELECT C10, I FROM KINDS")) << statusText(session.status());
    ASSERT_FALSE(q.close()) << statusText(session.status());
    {
        SCOPED_TRACE("after close");
        expectIndexRejected(q, 0);
        expectIndexRejected(q, 1);
    }
    ASSERT_FALSE(q.execute("SELECT TS FROM KINDS")) << statusText(session.status());
    EXPECT_EQ(q.columnType(0), ColumnType::Timestamp) << "a closed Query ran again undescribed";
}

TEST_F(QueryMeta, QueryWhoseInitFailedDescribesNothing)
{
    Attachment detached;
    Query& q = detached.add();
    // init() is expected to fail here, and so is the execute() after it; an index is refused both
    // before and after that attempt.
    ASSERT_TRUE(q.init(detached.status(), detached.database()));
    expectIndexRejected(q, 0);
    EXPECT_TRUE(q.execute("SELECT I FROM KINDS"));
    expectIndexRejected(q, 0);
}

/// Calls that leave no column laid out, the count columnCount() then gives,
/// and what a refused index's message says of why.
struct NoColumn {
    const char* name;
    // Runs on a freshly bound Query. The lambdas below capture nothing, which lets them convert to
    // this plain function pointer.
    void (*steps)(Query& q);
    // Can be non-zero although every index is refused: a failure or close leaves the count of the
    // last described statement in place.
    int columnCount;
    const char* reason;
};

void PrintTo(const NoColumn& c, std::ostream* out) { *out << c.name; }

// The latest event picks the reason: closing after a failure reports closed, failing after a close
// reports failed. The third text applies when nothing failed or was closed and there are simply
// zero columns.
const char* const failed = "names no column: the last execute failed";
const char* const closed = "names no column: the Query was closed";
const char* const outside = "is outside the result's";

void selectTwo(Query& q) { EXPECT_FALSE(q.execute("SELECT C10, I FROM KINDS")); }
// The table does not exist, so the statement is never described and the column count stays at what
// the previous statement left.
void failToPrepare(Query& q) { EXPECT_TRUE(q.execute("SELECT C10, I FROM NO_SUCH_TABLE")); }

// In ParameterCountRefused the statement has one parameter and gets no values. Its count of 3 is
// its own, since nothing ran before it: the columns were described before the execute was refused.
const NoColumn noColumns[] = {
    {"PrepareFailed",
     [](Query& q) {
         selectTwo(q);
         failToPrepare(q);
     },
     2, failed},
    {"ParameterCountRefused",
     [](Query& q) { EXPECT_TRUE(q.execute("SELECT C10, I, S FROM KINDS WHERE I = ?", {})); }, 3,
     failed},
    {"ZeroByteRefused",
     [](Query& q) {
         // The explicit length 7 keeps the zero byte after the six letters of SELECT; built from
         // the literal alone, the string would end before it. The count of 2 is left over from
         // this select.
         selectTwo(q);
         (void)q.execute(std::string("SELECT\0", 7));
     },
     2, failed},
    {"OversizedTextRefused",
     [](Query& q) {
         // 40000 characters exceed the 32765 bytes a Firebird VARCHAR can hold. The count of 1
         // again belongs to the refused statement itself.
         EXPECT_TRUE(q.execute("SELECT C10 FROM KINDS WHERE V10 = ?", {std::string(40000, 'v')}));
     },
     1, failed},
    {"Closed",
     [](Query& q) {
         selectTwo(q);
         (void)q.close();
     },
     2, closed},
    {"ClosedAfterAFailure",
     [](Query& q) {
         selectTwo(q);
         failToPrepare(q);
         (void)q.close();
     },
     2, closed},
    {"FailedAfterClose",
     [](Query& q) {
         selectTwo(q);
         (void)q.close();
         failToPrepare(q);
     },
     2, failed},
    {"StatementWithoutColumns", [](Query& q) { EXPECT_FALSE(q.execute("UPDATE KINDS SET I = 1")); },
     0, outside},
    {"NothingRun", [](Query&) {}, 0, outside},
};

class NoColumnRows : public QueryMeta, public ::testing::WithParamInterface<NoColumn> {};

TEST_P(NoColumnRows, RefusedIndexSaysWhyThereIsNoColumn)
{
    const NoColumn& c = GetParam();
    Query& q = session.bind();
    c.steps(q);
    EXPECT_EQ(q.columnCount(), c.columnCount) << "columnCount() changed";
    // Index 0 would fit most of the remembered counts and 5 fits none, yet both must give the same
    // reason: the state of the Query is reported ahead of the range.
    expectIndexRejected(q, 0, c.reason);
    expectIndexRejected(q, 5, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Steps, NoColumnRows, ::testing::ValuesIn(noColumns), fbtest::RowName{});

TEST_F(QueryMeta, IndexPastASuccessfulResultSaysOnlyTheCount)
{
    Query& q = session.bind();
    ASSERT_FALSE(q.execute("SELECT C10, I FROM KINDS")) << statusText(session.status());
    // Caught by hand because the exact message matters. Index 2 is the first past columns 0 and 1,
    // and the text must carry both the index and the count with no mention of a failure or close.
    try {
        (void)q.columnType(2);
        ADD_FAILURE() << "index 2 was accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "column index 2 is outside the result's 2 columns");
    }
}

}  // namespace
}  // namespace fbtest
