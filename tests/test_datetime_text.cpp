// Dates, times and timestamps as day-first text without padding, from real
// rows and from slots the test fills itself.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "query_operations.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

using fbtest::ClientCall;

// Checks that DATE, TIME and TIMESTAMP columns turn into day-first text without leading zeros,
// while lastLength reports a fixed width of 10, 13 or 24 however short the text is. The first half
// inserts values into real tables and reads them back through Query; the second half builds
// XSQLVAR entries over raw values and needs no database. Before most calls lastLength is set to
// -1, so a width left by an earlier call can't pass for a new one. The text lands in
// convertedText, which each conversion overwrites.
struct Moment {
    const char* name;
    const char* date;  // SQL literal text
    const char* time;
    const char* dateText;
    const char* timeText;
};

// Day and month differ in nearly all rows, so swapping them would show: 2011-02-01 must give
// 1/2/2011. Fractions are cut, not rounded, so 23:59:59.9999 stays 23:59:59 and does not run into
// the next day.
const Moment moments[] = {
    {"SingleDigits", "2011-02-01", "03:04:05", "1/2/2011", "3:4:5"},
    {"TwoDigitFields", "2010-12-25", "14:05:09", "25/12/2010", "14:5:9"},
    {"Midnight", "2010-12-25", "00:00:00", "25/12/2010", "0:0:0"},
    {"LastSecondOfTheDay", "2010-12-31", "23:59:59", "31/12/2010", "23:59:59"},
    {"FractionDropped", "2000-01-01", "23:59:59.9999", "1/1/2000", "23:59:59"},
    {"SmallFractionDropped", "2000-01-01", "00:00:00.0001", "1/1/2000", "0:0:0"},
    {"FirstDayOfYear1", "0001-01-01", "00:00:00", "1/1/1", "0:0:0"},
    {"YearBelow1000", "0999-12-31", "12:30:00", "31/12/999", "12:30:0"},
    {"YearWithTwoDigits", "0042-06-07", "01:00:00", "7/6/42", "1:0:0"},
    {"Before1900", "1899-12-31", "12:00:00", "31/12/1899", "12:0:0"},
    {"FirstDayOf1900", "1900-01-01", "00:00:01", "1/1/1900", "0:0:1"},
    {"DayZeroOfTheClientsCount", "1858-11-17", "00:00:00", "17/11/1858", "0:0:0"},
    {"DayBeforeIt", "1858-11-16", "23:00:00", "16/11/1858", "23:0:0"},
    {"LeapDay", "2024-02-29", "10:20:30.5", "29/2/2024", "10:20:30"},
    {"LeapDayOf2000", "2000-02-29", "06:07:08", "29/2/2000", "6:7:8"},
    {"LastDay", "9999-12-31", "23:59:59.9999", "31/12/9999", "23:59:59"},
};

/// asString and every text getter give `text`, and each leaves `width` behind.
void expectText(Query& query, int index, const std::string& text, int width)
{
    query.lastLength = -1;
    EXPECT_EQ(query.asString(index), text) << "asString";
    EXPECT_EQ(query.lastLength, width) << "after asString";
    // The getters are held as pointers to members, so each runs through the same two checks and a
    // failure names the getter.
    for (const auto& getter : support::textGetters) {
        query.lastLength = -1;
        EXPECT_EQ((query.*getter.get)(index), text) << getter.name;
        EXPECT_EQ(query.lastLength, width) << "after " << getter.name;
    }
    query.lastLength = -1;
    // Here the width is the returned value itself; lastLength is not checked after this call.
    EXPECT_EQ(query.displaySize(index), width);
}

class DateTimeRows : public fbtest::QueryTest {};

void PrintTo(const Moment& m, std::ostream* out)
{
    *out << m.name << " (" << m.date << " " << m.time << ")";
}

class DateTimeMoment : public DateTimeRows, public ::testing::WithParamInterface<Moment> {};

TEST_P(DateTimeMoment, ThroughEveryTextGetter)
{
    const Moment& m = GetParam();
    const std::string date = m.date;
    const std::string time = m.time;
    // One row carries the same moment three times, the timestamp being the date and the time
    // literal joined by a blank. The expected timestamp text is joined the same way below.
    ASSERT_TRUE(exec({"create table MOMENTS (D date, TM time, TS timestamp)",
                      "insert into MOMENTS values ('" + date + "', '" + time + "', '" + date + " "
                          + time + "')"}));
    selectRow("select D, TM, TS from MOMENTS");
    // The types are settled first, since the widths that follow hold for these three types in this
    // order.
    ASSERT_EQ(query->columnType(0), ColumnType::Date);
    ASSERT_EQ(query->columnType(1), ColumnType::Time);
    ASSERT_EQ(query->columnType(2), ColumnType::Timestamp);
    expectText(*query, 0, m.dateText, 10);
    expectText(*query, 1, m.timeText, 13);
    // 24 is the date's 10 and the time's 13 plus the blank between them.
    expectText(*query, 2, std::string(m.dateText) + " " + m.timeText, 24);
    EXPECT_FALSE(query->fetch());
}

INSTANTIATE_TEST_SUITE_P(Moments, DateTimeMoment, ::testing::ValuesIn(moments), fbtest::RowName{});

class DateTimeMonth : public DateTimeRows, public ::testing::WithParamInterface<int> {};

TEST_P(DateTimeMonth, IsShownFromOne)
{
    const int month = GetParam();
    char date[16];
    // The SQL literal is padded and the expected text is not: month 2 is written as 2020-02-15 and
    // read back as 15/2/2020. The client decodes into a struct tm, whose months count from 0, so
    // without an added 1 January would come out as 15/0/2020.
    std::snprintf(date, sizeof date, "2020-%02d-15", month);
    ASSERT_TRUE(
        exec({"create table MONTHS (D date, TS timestamp)",
              "insert into MONTHS values ('" + std::string(date) + "', '" + date + " 08:09:10')"}));
    selectRow("select D, TS from MONTHS");
    const std::string text = "15/" + std::to_string(month) + "/2020";
    expectText(*query, 0, text, 10);
    expectText(*query, 1, text + " 8:9:10", 24);
}

// The end of Range is left out, so this runs months 1 to 12.
INSTANTIATE_TEST_SUITE_P(Months, DateTimeMonth, ::testing::Range(1, 13),
                         [](const auto& row) { return "Month" + std::to_string(row.param); });

TEST_F(DateTimeRows, EachCallDecodesTheSlotAsItIsNow)
{
    ASSERT_TRUE(exec({"create table ONE (D date, TM time)",
                      "insert into ONE values ('2010-12-25', '14:05:09')"}));
    ASSERT_FALSE(query->execute("select D, TM from ONE")) << fbtest::statusText(status());
    ASSERT_TRUE(query->fetch()) << fbtest::statusText(status());
    EXPECT_EQ(query->getDate(0), "25/12/2010");

    // Constructed after the first getDate(), which is therefore not part of the counts below.
    const fbtest::CallDeltas calls;
    const ISC_DATE leapDay = 60369;  // 2024-02-29 counted from 1858-11-17
    // Overwrites the fetched value in place, without a new fetch. A getter that kept the text of
    // 25/12/2010 would be caught by the next line.
    std::memcpy(query->sqlda->sqlvar[0].sqldata, &leapDay, sizeof leapDay);
    EXPECT_EQ(query->getDate(0), "29/2/2024");
    EXPECT_EQ(query->asString(0), "29/2/2024");
    // One decode for getDate() and one for asString(): the second call does not reuse the first
    // one's text, though the slot is unchanged.
    EXPECT_EQ(calls(ClientCall::DecodeSqlDate), 2);

    // Text from another column replaces the conversion storage; a call on the
    // first column decodes it again.
    EXPECT_EQ(query->getTime(1), "14:5:9");
    EXPECT_EQ(query->convertedText, "14:5:9");
    EXPECT_EQ(query->getDate(0), "29/2/2024");
    EXPECT_EQ(calls(ClientCall::DecodeSqlTime), 1);
    // The two from before and the getDate() after the time was read.
    EXPECT_EQ(calls(ClientCall::DecodeSqlDate), 3);
}

TEST_F(DateTimeRows, NullValuesAreDecodedFromTheirSlots)
{
    // Only K is given a value, so the three selected columns are null.
    ASSERT_TRUE(exec({"create table NONE (K integer, D date, TM time, TS timestamp)",
                      "insert into NONE (K) values (1)"}));
    ASSERT_FALSE(query->execute("select D, TM, TS from NONE")) << fbtest::statusText(status());
    ASSERT_TRUE(query->fetch()) << fbtest::statusText(status());
    const int widths[] = {10, 13, 24};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(query->columnName(i));
        // An indicator of -1 marks the null. The calls below must still return a text and the
        // usual width, as they decode the slot regardless of it.
        ASSERT_EQ(*query->sqlda->sqlvar[i].sqlind, -1);
        query->lastLength = -1;
        const auto* text = static_cast<const char*>(query->rawValue(&query->sqlda->sqlvar[i]));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(query->lastLength, widths[i]);
        // Which date the slot of a null holds is not asserted, only that both ways of reading give
        // the same text.
        EXPECT_EQ(query->asString(i), text);
    }
}

// ---------------------------------------------------------------------------
// Slots the test fills: the raw values of the client's encoding

/// A slot at an odd address inside a heap block that ends right behind it: a
/// misaligned read, or one past the value, is reported by the sanitizers.
class OddSlot {
public:
    // Allocates one byte more than the value and leaves the first unused: a 4-byte date fills
    // bytes 1 to 4 of a 5-byte block. new[] returns an aligned address, so the address one past it
    // is odd.
    explicit OddSlot(const void* value, std::size_t size)
        : block_(std::make_unique<char[]>(size + 1))
    {
        std::memcpy(block_.get() + 1, value, size);
    }
    // Points into the block, so an XSQLVAR that was given this pointer must not be used after the
    // OddSlot is gone.
    char* data() { return block_.get() + 1; }

private:
    std::unique_ptr<char[]> block_;
};

struct RawCase {
    const char* name;
    // Days counted from 17/11/1858, negative before it: 1 is 18/11/1858 and -1 is 16/11/1858.
    ISC_DATE date;
    ISC_TIME time;  // ten-thousandths of a second since midnight
    const char* dateText;
    const char* timeText;
};

// One second in units of ISC_TIME. In the table, (3600 + 60 + 1) * second is 36610000 and reads
// 1:1:1, while second - 1 is 9999 and still reads 0:0:0.
constexpr ISC_TIME second = 10000;

const RawCase rawCases[] = {
    {"day zero at midnight", 0, 0, "17/11/1858", "0:0:0"},
    {"a fraction below a second", 0, second - 1, "17/11/1858", "0:0:0"},
    {"one hour, minute and second", 1, (3600 + 60 + 1) * second, "18/11/1858", "1:1:1"},
    {"last tick of the day", -1, 24 * 3600 * second - 1, "16/11/1858", "23:59:59"},
    {"first day of year 1", -678575, 12 * 3600 * second, "1/1/1", "12:0:0"},
    {"year below 1000", -313699, 5 * second + 5000, "31/12/999", "0:0:5"},
    {"before 1900", 15019, (23 * 3600 + 5 * 60) * second, "31/12/1899", "23:5:0"},
    {"leap day", 60369, (10 * 3600 + 20 * 60 + 30) * second, "29/2/2024", "10:20:30"},
    {"last day", 2973483, 24 * 3600 * second - 1, "31/12/9999", "23:59:59"},
};

// Builds a column entry that borrows the slot. The braces zero the remaining fields, so sqlind
// stays null even for a nullable type code, and the conversions have to manage without an
// indicator.
XSQLVAR entryFor(int sqltype, char* slot, short sqllen)
{
    XSQLVAR column{};
    column.sqltype = static_cast<short>(sqltype);
    column.sqllen = sqllen;
    column.sqldata = slot;
    return column;
}

TEST(DateTimeSlots, TextOfRawValuesWithTheFixedWidths)
{
    // Never initialised or attached: turning a slot into text needs neither a database nor a
    // transaction.
    auto query = std::make_unique<Query>();
    for (const auto& c : rawCases) {
        // Firebird marks a nullable column by the lowest bit of sqltype, so adding 1 gives the
        // other code of the same type. Both must be recognised.
        for (const int nullable : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (nullable != 0 ? " (nullable code)" : ""));
            OddSlot date(&c.date, sizeof c.date);
            OddSlot time(&c.time, sizeof c.time);
            const ISC_TIMESTAMP stampValue{c.date, c.time};
            OddSlot stamp(&stampValue, sizeof stampValue);
            XSQLVAR dateColumn = entryFor(SQL_TYPE_DATE + nullable, date.data(), 4);
            XSQLVAR timeColumn = entryFor(SQL_TYPE_TIME + nullable, time.data(), 4);
            XSQLVAR stampColumn = entryFor(SQL_TIMESTAMP + nullable, stamp.data(), 8);
            const std::string stampText = std::string(c.dateText) + " " + c.timeText;

            query->lastLength = -1;
            // rawValue() picks the conversion from sqltype; the calls further down go straight to
            // the operation for one type and must give the same text and width.
            EXPECT_STREQ(static_cast<const char*>(query->rawValue(&dateColumn)), c.dateText);
            EXPECT_EQ(query->lastLength, 10);
            query->lastLength = -1;
            EXPECT_STREQ(static_cast<const char*>(query->rawValue(&timeColumn)), c.timeText);
            EXPECT_EQ(query->lastLength, 13);
            query->lastLength = -1;
            // The result is a char pointer, but the other side is a std::string, so this compares
            // characters and not addresses.
            EXPECT_EQ(static_cast<const char*>(query->rawValue(&stampColumn)), stampText);
            EXPECT_EQ(query->lastLength, 24);

            // Each operation stores its text in the conversion storage.
            query->lastLength = -1;
            EXPECT_STREQ(query->dateText(&dateColumn), c.dateText);
            EXPECT_EQ(query->convertedText, c.dateText);
            EXPECT_EQ(query->lastLength, 10);
            query->lastLength = -1;
            EXPECT_STREQ(query->timeText(&timeColumn), c.timeText);
            EXPECT_EQ(query->convertedText, c.timeText);
            EXPECT_EQ(query->lastLength, 13);
            query->lastLength = -1;
            EXPECT_EQ(query->timestampText(&stampColumn), stampText);
            EXPECT_EQ(query->convertedText, stampText);
            EXPECT_EQ(query->lastLength, 24);
        }
    }
}

TEST(DateTimeSlots, WidthStaysFixedWhateverTheTextsLength)
{
    auto query = std::make_unique<Query>();
    const ISC_TIMESTAMP shortest{-678575, 0};         // "1/1/1 0:0:0", 11 characters
    const ISC_TIMESTAMP longest{2973483, 863990000};  // "31/12/9999 23:59:59", 19
    for (const auto& value : {shortest, longest}) {
        OddSlot stamp(&value, sizeof value);
        XSQLVAR column = entryFor(SQL_TIMESTAMP, stamp.data(), 8);
        const std::string text = static_cast<const char*>(query->rawValue(&column));
        SCOPED_TRACE(text);
        // Makes sure that the text is shorter than the width, at 11 and 19 characters. Otherwise a
        // width taken from the text's length could pass unnoticed.
        EXPECT_LT(text.size(), 24u);
        EXPECT_EQ(query->lastLength, 24);
    }
    // The text of the last value converted is still there after its slot has been freed, so
    // convertedText holds characters of its own.
    EXPECT_EQ(query->convertedText, "31/12/9999 23:59:59");
}

}  // namespace
