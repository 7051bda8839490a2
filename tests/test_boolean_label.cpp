// getBoolean over BOOLEAN, numeric and other columns, what the other calls
// make of a BOOLEAN column, and columnLabel beside columnName.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "query_operations.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

using namespace fbquery;

namespace {

using fbtest::CallDeltas;
using fbtest::ClientCall;

// Copies the object's own bytes, so a NaN or a negative zero keeps its exact bit pattern on the
// way into a fabricated column slot. T must be trivially copyable for the memcpy to be valid.
template <typename T>
std::string bytesOf(T value)
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Both parameterised suites below derive from this fixture, so each test finds the same three
// tables. K picks one row in NUMS and BOOLS; OTHERS holds a single row and needs no key.
class BooleanRows : public fbtest::QueryTest {
protected:
    void createTables() override
    {
        // Row 2 holds values that truncation to a whole number would turn into zero, such as 0.01
        // and 1e-300. Row 3 goes to the limits: -21474836.48 in a numeric(9,2) is stored as
        // -2147483648, the smallest 32-bit integer. The smallest bigint is written as a
        // subtraction because its positive digits alone exceed the type. Row 4 names only K, which
        // leaves the other columns NULL.
        ASSERT_TRUE(
            exec({"create table NUMS (K integer, S smallint, I integer, B bigint, N92 numeric(9,2),"
                  " N184 numeric(18,4), F float, D double precision)",
                  "insert into NUMS values (1, 0, 0, 0, 0, 0, 0, 0)",
                  "insert into NUMS values (2, 5, -1, 1, 0.01, -0.0001, 0.5, 1e-300)",
                  "insert into NUMS values (3, -32768, 2147483647, -9223372036854775807 - 1,"
                  " -21474836.48, 0.0001, -1e-30, -0e0)",
                  "insert into NUMS (K) values (4)",
                  "create table OTHERS (C char(4), V varchar(8), DT date, TM time, TS timestamp,"
                  " BL blob sub_type text)",
                  "insert into OTHERS values ('1', 'true', '2010-12-25', '00:00:01',"
                  " '2010-12-25 00:00:00', 'true')",
                  "create table BOOLS (K integer, B boolean)", "insert into BOOLS values (1, true)",
                  "insert into BOOLS values (2, false)", "insert into BOOLS values (3, null)"}));
    }
};

// A row of NUMS and what getBoolean gives for each of its columns S ... D.
struct NumericRow {
    const char* name;
    int key;
    // Indexed by position in the test's select list, so the order here and the order there must
    // change together.
    bool expected[7];
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const NumericRow& row, std::ostream* out) { *out << row.name; }

class BooleanOfNumbers : public BooleanRows, public ::testing::WithParamInterface<NumericRow> {};

TEST_P(BooleanOfNumbers, NumericColumnsAreTrueWhenNotZero)
{
    const NumericRow& row = GetParam();
    selectRow("select S, I, B, N92, N184, F, D from NUMS where K = " + std::to_string(row.key));
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(query->columnName(i));
        // A marker set afresh for each column, so a write made for one column cannot hide behind
        // an earlier one.
        query->lastLength = -3;
        // The streamed text() call runs only when the comparison fails, so it cannot disturb
        // lastLength in a passing run.
        EXPECT_EQ(query->getBoolean(i), row.expected[i])
            << query->columnName(i) << " = " << query->text(i).value_or("NULL");
        EXPECT_EQ(query->lastLength, -3) << "getBoolean set lastLength";
    }
    EXPECT_FALSE(query->fetch());
}

// -0e0 is zero; a NULL is false.
const NumericRow numericRows[] = {
    {"Zeros", 1, {false, false, false, false, false, false, false}},
    {"NonZeroValues", 2, {true, true, true, true, true, true, true}},
    {"ExtremesAndMinusZero", 3, {true, true, true, true, true, true, false}},
    {"Nulls", 4, {false, false, false, false, false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(Rows, BooleanOfNumbers, ::testing::ValuesIn(numericRows),
                         fbtest::RowName{});

// The values are ones that a looser rule might take for true: the texts '1' and 'true', and dates
// and times that are set.
TEST_F(BooleanRows, OtherKindsAreFalseWithoutReadingABlob)
{
    selectRow("select C, V, DT, TM, TS, BL from OTHERS");
    for (int i = 0; i < query->columnCount(); ++i) {
        SCOPED_TRACE(query->columnName(i));
        // Constructed inside the loop, so the count covers this column's getBoolean alone.
        const CallDeltas calls;
        EXPECT_FALSE(query->getBoolean(i));
        EXPECT_EQ(calls(ClientCall::OpenBlob), 0);
    }
}

// A row of BOOLS, what getBoolean gives for it and its text.
struct BooleanRow {
    const char* name;
    int key;
    // False for NULL as well as for a stored false; isNull and the text tell those two rows apart.
    bool value;
    const char* text;  // null: NULL
};

void PrintTo(const BooleanRow& row, std::ostream* out) { *out << row.name; }

class BooleanOfBooleans : public BooleanRows, public ::testing::WithParamInterface<BooleanRow> {};

TEST_P(BooleanOfBooleans, BooleanColumnsGiveTheirValueAndText)
{
    const BooleanRow& row = GetParam();
    selectRow("select B from BOOLS where K = " + std::to_string(row.key));
    EXPECT_EQ(query->getBoolean(0), row.value);
    EXPECT_EQ(query->isNull(0), row.text == nullptr);
    // The branch keeps a null pointer out of the string comparison below, where it would be
    // undefined behaviour.
    if (row.text == nullptr) {
        EXPECT_FALSE(query->text(0).has_value());
    } else {
        EXPECT_EQ(query->text(0), row.text);
    }
    EXPECT_FALSE(query->fetch());
}

const BooleanRow booleanRows[] = {
    {"True", 1, true, "true"},
    {"False", 2, false, "false"},
    {"Null", 3, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rows, BooleanOfBooleans, ::testing::ValuesIn(booleanRows),
                         fbtest::RowName{});

TEST_F(BooleanRows, SelectedTruthValuesAndWhatTheOtherCallsMakeOfThem)
{
    selectRow("select true, false, 1 = 1, 1 = 0, cast(null as boolean) from rdb$database");
    const bool values[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The lowest bit of sqltype only says whether the column may be NULL, so it is masked off
        // before the type is compared.
        EXPECT_EQ(query->sqlda->sqlvar[i].sqltype & ~1, SQL_BOOLEAN);
        EXPECT_EQ(query->getBoolean(i), values[i]);
        // The other calls know no BOOLEAN kind.
        EXPECT_EQ(query->columnType(i), ColumnType::Unknown);
        EXPECT_FALSE(query->isNumeric(i));
        EXPECT_EQ(query->quoteFor(i), "");
        EXPECT_EQ(query->displaySize(i), 0);
        // Only a std::logic_error with exactly this message passes. A normal return reaches
        // ADD_FAILURE, and an exception of another type leaves the test and fails it.
        try {
            (void)query->asString(i);
            ADD_FAILURE() << "asString gave a text";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), support::noValueMessage);
        }
        EXPECT_EQ(query->rawValue(&query->sqlda->sqlvar[i]), nullptr);
        EXPECT_EQ(query->getLong(i), 0);
    }
    // text() does convert a BOOLEAN, unlike asString above.
    EXPECT_EQ(query->text(0), "true");
    EXPECT_EQ(query->text(3), "false");
    EXPECT_TRUE(query->isNull(4));
}

TEST_F(BooleanRows, FabricatedSlotsOfEveryKind)
{
    // The statement only supplies a described column; no row is fetched, as each case puts its own
    // type, length and data into that column.
    ASSERT_FALSE(query->execute("select 1 from rdb$database")) << fbtest::statusText(status());
    XSQLVAR& column = query->sqlda->sqlvar[0];
    // A boolean byte of 2 shows that a non-zero byte other than 1 is true too. NaN is true because
    // it compares unequal to zero, while -0 is false although its sign bit is set. SQL_DOUBLE + 1
    // is the nullable form of the same type. Code 999 gives false despite its non-zero bytes.
    const struct {
        const char* name;
        int sqltype;
        std::string bytes;
        bool value;
    } cases[] = {
        {"boolean 2", SQL_BOOLEAN, std::string(1, '\x02'), true},
        {"boolean 0", SQL_BOOLEAN, std::string(1, '\0'), false},
        {"NaN double", SQL_DOUBLE, bytesOf(std::nan("")), true},
        {"-0 float", SQL_FLOAT, bytesOf(-0.0f), false},
        {"-0 double", SQL_DOUBLE + 1, bytesOf(-0.0), false},
        {"unknown code", 999, std::string(8, '\x01'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Storage from new is aligned for a double, which the characters of a std::string need not
        // be.
        auto slot = std::make_unique<char[]>(c.bytes.size());
        std::memcpy(slot.get(), c.bytes.data(), c.bytes.size());
        column.sqltype = static_cast<short>(c.sqltype);
        column.sqllen = static_cast<short>(c.bytes.size());
        column.sqldata = slot.get();
        EXPECT_EQ(query->getBoolean(0), c.value);
    }
}

// ---------------------------------------------------------------------------
// Labels

class Labels : public fbtest::QueryTest {};

TEST_F(Labels, AliasWhereThereIsOneAndTheNameOtherwise)
{
    // The plain column beside count(*) is what makes the group by necessary. The unquoted alias n
    // comes back in upper case as N, while the quoted one keeps its case. The last alias is 31
    // characters long, so a label cut short would show.
    selectRow("select count(*) as n, 'x' as \"Mixed Case\", 1 + 1, rdb$relation_id,"
              " rdb$relation_id as rid, rdb$relation_id as A234567890123456789012345678901"
              " from rdb$database group by rdb$relation_id");
    const struct {
        const char* label;
        const char* name;
    } columns[] = {
        {"N", "COUNT"},
        {"Mixed Case", "CONSTANT"},
        {"ADD", "ADD"},
        {"RDB$RELATION_ID", "RDB$RELATION_ID"},
        {"RID", "RDB$RELATION_ID"},
        {"A234567890123456789012345678901", "RDB$RELATION_ID"},
    };
    // Stops the test before the loop could index past the columns or the expected rows.
    ASSERT_EQ(query->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        EXPECT_EQ(query->columnLabel(i), columns[i].label);
        EXPECT_EQ(query->columnName(i), columns[i].name);
    }
}

TEST_F(Labels, LengthOutsideTheAliasFieldIsClamped)
{
    selectRow("select rdb$relation_id as rid from rdb$database");
    XSQLVAR& column = query->sqlda->sqlvar[0];
    // Fills the whole field and leaves no terminator, so only aliasname_length can say where the
    // alias ends.
    std::memset(column.aliasname, 'a', sizeof column.aliasname);
    // The field still holds letters here, so it is the length and not the content that selects the
    // name.
    column.aliasname_length = 0;
    EXPECT_EQ(query->columnLabel(0), "RDB$RELATION_ID") << "no alias: the name";
    column.aliasname_length = -4;
    EXPECT_EQ(query->columnLabel(0), "RDB$RELATION_ID");
    // Larger than the field, so the label must stop at sizeof aliasname instead of reading into
    // the members behind it.
    column.aliasname_length = 200;
    EXPECT_EQ(query->columnLabel(0), std::string(sizeof column.aliasname, 'a'));
}

}  // namespace
