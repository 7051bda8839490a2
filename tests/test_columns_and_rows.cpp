// Columns by label, their scale and nullability; rows in a range-for, with a
// fetch that fails on the way thrown as an Error; check() turning a failed
// call into one; and what get<T> leaves as it was.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"
#include "shared_query.h"

#include <fbquery/error.h>
#include <fbquery/query.h>
#include <fbquery/rows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

namespace faults = fbtest::faults;
using fbtest::statusText;

// ---------------------------------------------------------------------------
// Columns by label

/// Selects only, so that its tests share one database.
class ColumnNames : public fbtest::SharedQueryTest {
protected:
    // googletest runs this once per suite, and ColumnIndex inherits it, so the tables are set up
    // for that suite as well as for ColumnNames.
    static void SetUpTestSuite()
    {
        // PEOPLE gets a single row, whose values the tests below compare literally: NAME 'one',
        // AMOUNT 4.50. A holds one row with a NULL array, for the test that arrays are refused by
        // type and not by value.
        setUpSuite({"create table PEOPLE (ID integer not null, NAME varchar(20), "
                    "\"Mixed Case\" integer, \"lower\" integer, AMOUNT numeric(9,2), "
                    "RATE decimal(18,4) not null, SHARE double precision, \"A$B_1\" smallint)",
                    "insert into PEOPLE values (1, 'one', 2, 3, 4.50, 5.0001, 0.5, 7)",
                    "create table A (X integer[3])", "insert into A values (null)"});
    }
};

// One lookup: `select` is spliced between "select " and " from PEOPLE", then `lookedUp` is
// searched among the resulting labels. `index` counts from 0, with -1 for a label that is not
// there.
struct NameRow {
    const char* name;
    std::string select;  ///< the select list
    std::string lookedUp;
    int index;  ///< what columnIndex gives
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameRow. Without it a failure would print the raw bytes of the struct instead of the row's name.
void PrintTo(const NameRow& row, std::ostream* out) { *out << row.name; }

// The rows with two candidate labels pin down the order of the search. In FoldedBeforeOtherCase
// the labels are Abc (0) and ABC (1): "abc" equals neither, its upper-case form ABC equals column
// 1, so the answer is 1 although column 0 comes earlier and differs just in case.
const NameRow nameRows[] = {
    {"ExactName", "ID, NAME", "NAME", 1},
    {"LowerCaseOfAnUnquotedName", "ID, NAME", "name", 1},
    {"MixedCaseOfAnUnquotedName", "ID, NAME", "NaMe", 1},
    {"AliasOverName", "ID, NAME as WHO", "who", 1},
    {"NameHiddenByAlias", "ID, NAME as WHO", "NAME", -1},
    {"AliasOfAnExpression", "ID, count(*) over () as N", "n", 1},
    {"QuotedMixedCaseExactly", "ID, \"Mixed Case\"", "Mixed Case", 1},
    {"QuotedMixedCaseInOtherCase", "ID, \"Mixed Case\"", "MIXED CASE", -1},
    // A plain name matches regardless of case, quoted or not.
    {"QuotedLowerCaseAsPlainName", "ID, \"lower\"", "LOWER", 1},
    {"QuotedLowerCaseExactly", "ID, \"lower\"", "lower", 1},
    {"DollarAndDigitsArePlain", "ID, \"A$B_1\"", "a$b_1", 1},
    // An exact label comes first, then the upper-case one Firebird folds a
    // plain name to, and only then one in another case.
    {"ExactBeforeOtherCase", "ID as \"Abc\", NAME as ABC", "ABC", 1},
    {"FoldedBeforeOtherCase", "ID as \"Abc\", NAME as ABC", "abc", 1},
    {"QuotedExactBeforeFolded", "ID as ABC, NAME as \"abc\"", "abc", 1},
    {"MixedCaseExactBeforeFolded", "ID as ABC, NAME as \"Abc\"", "Abc", 1},
    {"OtherCaseWhenNoneIsExact", "ID, NAME as \"Abc\"", "aBC", 1},
    {"DuplicateLabelsGiveTheFirst", "NAME as X, ID as X", "x", 0},
    {"SameColumnTwice", "ID, NAME, NAME", "NAME", 1},
    {"MissingName", "ID, NAME", "SURNAME", -1},
    {"EmptyName", "ID, NAME", "", -1},
    {"PrefixOfAName", "ID, NAME", "NAM", -1},
    {"LongerThanAName", "ID, NAME", "NAMES", -1},
};

class ColumnIndex : public ColumnNames, public ::testing::WithParamInterface<NameRow> {};

TEST_P(ColumnIndex, FindsTheFirstColumnOfThatLabel)
{
    const NameRow& row = GetParam();
    selectRow("select " + row.select + " from PEOPLE");
    // Labels belong to the executed statement and not to the table, which is why the select has to
    // run first.
    EXPECT_EQ(query().columnIndex(row.lookedUp), row.index);
}

INSTANTIATE_TEST_SUITE_P(Names, ColumnIndex, ::testing::ValuesIn(nameRows), fbtest::RowName{});

TEST_F(ColumnNames, GetByNameReadsThatColumnAndRefusesAMissingOne)
{
    selectRow("select ID, NAME as WHO, AMOUNT from PEOPLE");
    // "who" reaches the unquoted alias, which Firebird folds to WHO; "Amount" below finds AMOUNT
    // the same way.
    EXPECT_EQ(query().get<std::string>("who"), "one");
    EXPECT_EQ(query().get<std::int32_t>("ID"), 1);
    // Decimal holds the unscaled integer and the number of decimals: 4.50 in a numeric(9,2) column
    // is 450 with scale 2.
    EXPECT_EQ(query().get<Decimal>("Amount"), (Decimal{450, 2}));
    // The alias WHO replaces the label NAME, so the lookup has to fail. A try block is used
    // because the message is checked too: it must quote the name that was asked for.
    try {
        (void)query().get<std::string>("NAME");
        ADD_FAILURE() << "a name hidden by its alias was found";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("\"NAME\""), std::string::npos) << e.what();
    }
}

TEST_F(ColumnNames, ScaleAndNullabilityAreTheColumnsOwn)
{
    // A constant is never NULL.
    selectRow("select ID, NAME, AMOUNT, RATE, SHARE, \"A$B_1\", cast(1.5 as numeric(4,1)) "
              "from PEOPLE");
    // Both arrays follow the order of the select list. RATE, the fourth column, is decimal(18,4)
    // not null, hence 4 here and false below; the cast at the end gives scale 1.
    const int scales[] = {0, 0, 2, 4, 0, 0, 1};
    const bool nullable[] = {false, true, true, false, true, true, false};
    // The loop runs to columnCount(), so a column added to the select needs an entry in both
    // arrays, or the index runs past their seven elements.
    for (int i = 0; i < query().columnCount(); ++i) {
        EXPECT_EQ(query().columnScale(i), scales[i]) << query().columnLabel(i);
        EXPECT_EQ(query().isNullable(i), nullable[i]) << query().columnLabel(i);
    }
    // Seven columns make 0 to 6 the valid positions; 7 and -1 are the nearest ones outside at
    // either end.
    EXPECT_THROW((void)query().columnScale(7), std::out_of_range);
    EXPECT_THROW((void)query().isNullable(-1), std::out_of_range);
    EXPECT_THROW((void)query().get<int>(7), std::out_of_range);
    EXPECT_THROW((void)query().get<int>(-1), std::out_of_range);
}

TEST_F(ColumnNames, TypedReadsLeaveTheConversionStorageAndTheWidthAlone)
{
    selectRow("select NAME, AMOUNT, cast('2024-02-29' as date) from PEOPLE");
    (void)query().getDate(2);
    // These snapshots are taken after getDate(), so whatever that call leaves behind belongs to
    // the expected state. They are copies, which lets the comparisons at the end notice a change
    // made by get<T>().
    const std::string converted = query().convertedText;
    const int width = query().lastLength;
    const double scaled = query().scaledNumber;
    // A date, a scaled number and a text are read, so that a typed read sharing any of the three
    // members with the older conversions would show up below.
    EXPECT_EQ(query().get<Date>(2), (Date{2024, 2, 29}));
    EXPECT_EQ(query().get<double>(1), 4.5);
    EXPECT_EQ(query().get<std::string>(0), "one");
    EXPECT_EQ(query().convertedText, converted);
    EXPECT_EQ(query().lastLength, width);
    EXPECT_EQ(query().scaledNumber, scaled);
}

TEST_F(ColumnNames, ArraysConvertToNoTypeNotEvenWhenNull)
{
    selectRow("select X from A");
    // The value is NULL, yet the result is an exception and not an empty optional: the column's
    // type decides before its value does.
    EXPECT_THROW((void)query().get<std::string>(0), std::invalid_argument);
    EXPECT_THROW((void)query().get<std::int32_t>(0), std::invalid_argument);
    EXPECT_THROW((void)query().get<Decimal>(0), std::invalid_argument);
    // Found by its label in lower case, the column is still reported by position, own label and
    // requested type, so the whole message is compared.
    try {
        (void)query().get<std::int64_t>("x");
        ADD_FAILURE() << "an array was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "column 0 (X) is ARRAY, which does not convert to std::int64_t");
    }
}

// ---------------------------------------------------------------------------
// Rows in a range-for

/// Rows 1 to 5, the fourth's V NULL; shared by the tests, which change nothing.
class RowLoop : public fbtest::SharedQueryTest {
protected:
    static void SetUpTestSuite()
    {
        // The tests count on these numbers: five rows, V adding up to 110, and ID 3 as the row
        // where 3 - ID is zero. A test that writes to N must leave them as they are.
        setUpSuite({"create table N (ID integer not null, V integer)",
                    "insert into N values (1, 10)", "insert into N values (2, 20)",
                    "insert into N values (3, 30)", "insert into N values (4, null)",
                    "insert into N values (5, 50)"});
    }
};

TEST_F(RowLoop, NothingIsFoundBeforeAStatementOrAfterAFailedOne)
{
    Query& fresh = session().bind();
    EXPECT_EQ(fresh.columnIndex("ID"), -1);
    selectRow("select ID from N");
    EXPECT_EQ(query().columnIndex("ID"), 0);
    // The failed execute() also drops the columns of the statement before it: "ID" gave 0 a moment
    // ago and now gives -1, so no stale position can be used.
    EXPECT_TRUE(query().execute("select NO_SUCH_COLUMN from N"));
    EXPECT_EQ(query().columnIndex("ID"), -1);
    EXPECT_THROW((void)query().get<int>("ID"), std::out_of_range);
}

TEST_F(RowLoop, HandsOutEveryRowThenEnds)
{
    ASSERT_FALSE(query().execute("select ID, V from N order by ID")) << statusText(status());
    std::vector<std::int32_t> ids;
    std::int64_t total = 0;
    for (Query& row : query().rows()) {
        // Each step yields the query itself and not a copy of the row, so values have to be read
        // out before the loop moves on.
        EXPECT_EQ(&row, &query());
        // Dereferencing the optional is sound because ID is declared not null; V can be NULL and
        // goes through value_or() instead.
        ids.push_back(*row.get<std::int32_t>(0));
        total += row.get<std::int64_t>(1).value_or(0);
    }
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    // 10 + 20 + 30 + 0 + 50, the NULL in row 4 counting as 0.
    EXPECT_EQ(total, 110);
    // Reaching the end of the rows is no error and must not leave one in the status vector.
    EXPECT_EQ(status()[1], 0);
}

TEST_F(RowLoop, AnEmptyResultRunsNoStep)
{
    ASSERT_FALSE(query().execute("select ID from N where ID > 100")) << statusText(status());
    int steps = 0;
    for (Query& row : query().rows()) {
        (void)row;
        ++steps;
    }
    EXPECT_EQ(steps, 0);
}

TEST_F(RowLoop, ARowDeliveredAtExecuteIsTheOneRow)
{
    // Setting V to itself keeps the table as the other tests expect it.
    ASSERT_FALSE(query().execute("update N set V = V where ID = 1 returning ID, V"))
        << statusText(status());
    std::vector<std::int32_t> values;
    // The row of an update with returning arrives with execute() itself, so rows() has to hand it
    // out once and then end.
    for (Query& row : query().rows()) {
        values.push_back(*row.get<std::int32_t>("V"));
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{10}));
}

TEST_F(RowLoop, AFetchThatFailsMidwayThrowsAnErrorAfterTheRowsBeforeIt)
{
    // 60 / (3 - ID) divides by zero on the third row.
    ASSERT_FALSE(query().execute("select ID, 60 / (3 - ID) from N order by ID"))
        << statusText(status());
    // Declared outside the try block so that the rows seen before the exception can still be
    // checked after it: 60 / 2 and 60 / 1 succeed for IDs 1 and 2, and ID 3 divides by zero.
    std::vector<std::int32_t> seen;
    try {
        for (Query& row : query().rows()) {
            seen.push_back(*row.get<std::int32_t>(0));
        }
        ADD_FAILURE() << "the loop ended without an error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), isc_arith_except);
        EXPECT_EQ(e.sqlState(), "22012");
        EXPECT_NE(std::string(e.what()).find("divide by zero"), std::string::npos) << e.what();
        // The report is the one the status vector still holds, after the statement.
        EXPECT_EQ(status()[1], isc_arith_except);
        // The message is the statement's text as context, followed by the same report the database
        // gives, so errorText() must not have been overwritten by the time the handler runs.
        EXPECT_EQ(e.what(), "while fetching the rows of \"select ID, 60 / (3 - ID) from N order"
                            " by ID\": "
                                + session().database().errorText());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2}));
}

TEST_F(RowLoop, ALoopAfterTheEndRunsNoStepAndFetchesNothing)
{
    ASSERT_FALSE(query().execute("select ID from N")) << statusText(status());
    int first = 0;
    for (Query& row : query().rows()) {
        (void)row;
        ++first;
    }
    EXPECT_EQ(first, 5);
    // Created after the first loop, whose own fetches would otherwise be counted.
    const fbtest::CallDeltas calls;
    // Two loops, because the first one past the end must not reset the state and let the second
    // fetch again.
    for (int loop = 0; loop < 2; ++loop) {
        for (Query& row : query().rows()) {
            (void)row;
            ADD_FAILURE() << "a step after the end";
        }
    }
    EXPECT_EQ(calls(fbtest::ClientCall::Fetch), 0);
    EXPECT_EQ(status()[1], 0);
    // Read to the end with fetch() as well.
    ASSERT_FALSE(query().execute("select ID from N")) << statusText(status());
    // The end found by a plain fetch() has to be remembered just like the end found by a loop.
    while (query().fetch()) {
    }
    for (Query& row : query().rows()) {
        (void)row;
        ADD_FAILURE() << "a step after fetch() found the end";
    }
    // A new statement has rows again.
    ASSERT_FALSE(query().execute("select ID from N where ID = 2")) << statusText(status());
    // Adding up the IDs gives 2 if row 2 came once; 0 would mean that the end of the previous
    // statement was still remembered.
    int again = 0;
    for (Query& row : query().rows()) {
        again += *row.get<std::int32_t>(0);
    }
    EXPECT_EQ(again, 2);
}

TEST_F(RowLoop, FetchFailedTellsAnErrorFromTheEnd)
{
    ASSERT_FALSE(query().execute("select ID, 60 / (3 - ID) from N order by ID"))
        << statusText(status());
    // fetch() returns false both at the end and on an error, and fetchFailed() tells them apart.
    // It must be false as long as no fetch has failed.
    EXPECT_FALSE(query().fetchFailed()) << "before the first fetch";
    ASSERT_TRUE(query().fetch());
    EXPECT_FALSE(query().fetchFailed()) << "after a row";
    ASSERT_TRUE(query().fetch());
    // The third row divides by zero, so this false means a failure, unlike the false that ends the
    // loop further down.
    EXPECT_FALSE(query().fetch());
    EXPECT_TRUE(query().fetchFailed()) << "divided by zero";
    EXPECT_EQ(status()[1], isc_arith_except);

    ASSERT_FALSE(query().execute("select ID from N")) << statusText(status());
    EXPECT_FALSE(query().fetchFailed()) << "a new statement forgets the failure";
    while (query().fetch()) {
    }
    EXPECT_FALSE(query().fetchFailed()) << "at the end";

    ASSERT_FALSE(query().execute("update N set V = V where ID = 1 returning ID"));
    EXPECT_TRUE(query().fetch());
    // The one row came with execute(), so the second fetch() finds the end and must not count as a
    // failure.
    EXPECT_FALSE(query().fetch());
    EXPECT_FALSE(query().fetchFailed()) << "after the row delivered at execute";

    ASSERT_FALSE(query().execute("select ID from N")) << statusText(status());
    // Set after execute(), so the statement is open and it is the fetch that fails, before any row
    // has been read.
    faults::failCall(fbtest::ClientCall::Fetch, isc_net_read_err);
    EXPECT_FALSE(query().fetch());
    EXPECT_TRUE(query().fetchFailed()) << "the fetch call itself failed";
    // The failure is still flagged at this point; a close() that reports no error clears it.
    EXPECT_FALSE(query().close());
    EXPECT_FALSE(query().fetchFailed()) << "after close()";
}

TEST_F(RowLoop, AFetchWithoutACursorThrows)
{
    // Nothing executed: the client refuses the fetch.
    Query& fresh = session().bind();
    // The loop body never runs: the first fetch already fails, and that has to surface as an Error
    // instead of looking like an empty result.
    EXPECT_THROW(
        {
            for (Query& row : fresh.rows()) {
                (void)row;
            }
        },
        Error);
    EXPECT_NE(status()[1], 0);
}

TEST_F(RowLoop, AFailureOfTheFetchCallItselfIsThrown)
{
    ASSERT_FALSE(query().execute("select ID from N")) << statusText(status());
    // Here the client call fails, whereas the division by zero above is an error of the engine
    // while it computes a row. Both have to leave the loop as an Error with their own code.
    faults::failCall(fbtest::ClientCall::Fetch, isc_net_read_err);
    try {
        for (Query& row : query().rows()) {
            (void)row;
        }
        ADD_FAILURE() << "no Error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), isc_net_read_err);
    }
}

// ---------------------------------------------------------------------------
// check()

TEST_F(RowLoop, CheckThrowsTheReportOfAFailedCallAndPassesASuccess)
{
    // execute() returns true on failure, and check() takes that result as its condition: false
    // passes through, true throws with the report of the database given beside it.
    EXPECT_NO_THROW(check(query().execute("select ID from N"), session().database()));
    try {
        check(query().execute("select NO_SUCH from N"), session().database());
        ADD_FAILURE() << "no Error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), isc_dsql_error);
        EXPECT_EQ(e.sqlState(), session().database().sqlState());
        EXPECT_EQ(e.what(), session().database().errorText());
        EXPECT_NE(std::string(e.what()).find("NO_SUCH"), std::string::npos) << e.what();
    }
    // A runtime_error, for handlers that catch those.
    EXPECT_THROW(check(query().execute("select * from NO_SUCH_TABLE"), session().database()),
                 std::runtime_error);
}

TEST_F(RowLoop, CheckOnAQueryNamesTheStatement)
{
    EXPECT_NO_THROW(check(query().execute("select ID from N"), query()));
    EXPECT_EQ(query().statementText(), "select ID from N");
    const std::string failing = "select NO_SUCH from N";
    try {
        check(query().execute(failing), query());
        ADD_FAILURE() << "no Error";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), isc_dsql_error);
        // Given a Query instead of a Database, check() puts the statement in front of the report.
        EXPECT_EQ(e.what(),
                  "while executing \"" + failing + "\": " + session().database().errorText());
    }
    EXPECT_EQ(query().statementText(), failing) << "kept when the statement failed";
    // With parameters and in a batch, the text as given.
    const std::string insert = "insert into N (ID) values (?)";
    // ID is not null, so a null parameter makes the insert fail and the table keeps its five rows.
    EXPECT_THROW(check(query().execute(insert, {nullptr}), query()), Error);
    EXPECT_EQ(query().statementText(), insert);
    ASSERT_FALSE(query().begin());
    // The first set of values, ID 1, is acceptable and the second is not. The batch therefore runs
    // in a transaction begun here and rolled back afterwards, so that no sixth row is left for the
    // other tests.
    EXPECT_THROW(check(query().executeBatch(insert, {{1}, {nullptr}}), query()), Error);
    EXPECT_EQ(query().statementText(), insert);
    ASSERT_FALSE(query().rollback());
    // Before any statement: the report alone.
    Query& fresh = session().bind();
    EXPECT_TRUE(fresh.statementText().empty());
    try {
        // The order matters: fetch() must run first, since fetchFailed() speaks of the latest
        // fetch. With nothing executed the fetch fails, the condition is true, and there is no
        // statement text to put before the report.
        check(fresh.fetch() == false && fresh.fetchFailed(), fresh);
        ADD_FAILURE() << "no Error";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), session().database().errorText());
    }
}

TEST(ErrorReport, AFailureWithoutAnErrorInTheVectorSaysSo)
{
    // A zero in the second element means success, so there is no code to report: Error keeps 0 and
    // "00000" and supplies a message of its own.
    const ISC_STATUS clean[ISC_STATUS_LENGTH] = {isc_arg_gds, 0, isc_arg_end};
    const Error error(clean);
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(error.sqlState(), "00000");
    EXPECT_STREQ(error.what(), "the call failed, and the status vector holds no error");
    Database never{};
    // The condition alone decides whether check() throws; this database was never connected and
    // has no failed call to describe.
    EXPECT_THROW(check(true, never), Error);
    EXPECT_NO_THROW(check(false, never));
}

}  // namespace
