// The pure parts of the coding of Firebird 4's kinds (src/coding), with no
// database: INT128 text both ways at every scale and its refusals, and the type
// names of every kind. tests/test_new_kinds.cpp checks them against the
// server's own conversions.
#include "coding/firebird4_interface.h"
#include "coding/firebird_type_name.h"
#include "coding/int128_text.h"
#include "coding/zoned_time_text.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace fbquery::detail;

/// The 16 bytes of high * 2^64 + low, in the machine's order.
std::vector<unsigned char> int128Of(std::int64_t high, std::uint64_t low)
{
    // __extension__ keeps GCC and Clang from warning, in pedantic builds, that __int128 is not
    // standard C++.
    __extension__ using Unsigned128 = unsigned __int128;
    // The high half is made unsigned first, so a negative one keeps its bit pattern in two's
    // complement. For -1 and UINT64_MAX both halves are all ones, which is the 128-bit value -1.
    const Unsigned128 value = (Unsigned128{static_cast<std::uint64_t>(high)} << 64) | low;
    std::vector<unsigned char> bytes(int128Size);
    std::memcpy(bytes.data(), &value, int128Size);
    return bytes;
}

// The value is split into two halves because C++ has no 128-bit literals. The text is what the
// value must print as at the given scale.
struct Int128Case {
    std::int64_t high;
    std::uint64_t low;
    int scale;
    const char* text;
};

// INT64_MIN with a low half of 0 is -2^127, the lower end of the range. A negative scale places
// the decimal point, so 1 at scale -1 is 0.1, while a positive one appends zeros: 25 at scale 2 is
// 2500. Zero keeps its places at scale -6 but stays a single 0 at scale 2.
const Int128Case int128Cases[] = {
    {INT64_MIN, 0, 0, "-170141183460469231731687303715884105728"},
    {INT64_MAX, UINT64_MAX, 0, "170141183460469231731687303715884105727"},
    {0, 0, 0, "0"},
    {-1, UINT64_MAX, 0, "-1"},
    {0, 1, -1, "0.1"},
    {-1, UINT64_MAX, -3, "-0.001"},
    {0, 0, -6, "0.000000"},
    // 12345678901234567890123456789012345678 = 669260594276348691 * 2^64 + 14143994781733811022
    {669260594276348691, 14143994781733811022u, -6, "12345678901234567890123456789012.345678"},
    {669260594276348691, 14143994781733811022u, -38, "0.12345678901234567890123456789012345678"},
    {INT64_MIN, 0, -38, "-1.70141183460469231731687303715884105728"},
    {0, 25, 2, "2500"},
    {0, 0, 2, "0"},
};

TEST(Int128Text, IsEveryDigitAtItsScale)
{
    for (const Int128Case& c : int128Cases) {
        // The temporary vector lives until the whole expression ends, so the pointer from data()
        // stays valid during the call.
        EXPECT_EQ(int128Text(int128Of(c.high, c.low).data(), c.scale), c.text);
    }
}

TEST(Int128Text, ReadsBackToTheSameBytes)
{
    for (const Int128Case& c : int128Cases) {
        if (c.scale > 0) {
            continue;  // text of a positive scale is read as scale 0 (below)
        }
        SCOPED_TRACE(c.text);
        std::vector<unsigned char> bytes(int128Size);
        ASSERT_TRUE(parseInt128(c.text, c.scale, bytes.data()));
        EXPECT_EQ(bytes, int128Of(c.high, c.low));
    }
}

// A text with fewer places than the scale is scaled up: -1.5 at scale -3 becomes -1500, and 7 at
// scale -2 becomes 700. The negative result needs a high half of -1 to carry the sign through the
// upper 64 bits.
TEST(Int128Text, FillsMissingPlacesWithZeros)
{
    std::vector<unsigned char> bytes(int128Size);
    ASSERT_TRUE(parseInt128("-1.5", -3, bytes.data()));
    EXPECT_EQ(bytes, int128Of(-1, static_cast<std::uint64_t>(-1500)));
    ASSERT_TRUE(parseInt128("7", -2, bytes.data()));
    EXPECT_EQ(bytes, int128Of(0, 700));
}

TEST(Int128Text, RefusesOtherFormsAndValuesOutOfRange)
{
    // Apart from malformed text and scales that cannot be used, the table holds the nearest values
    // outside the range: 2^127, one above the maximum, and -2^127 - 1, one below the minimum. The
    // first of them also appears at scale -38, where the point must not hide the overflow.
    const struct {
        const char* text;
        int scale;
    } refused[] = {
        {"", 0},
        {"-", 0},
        {"+1", 0},
        {" 1", 0},
        {"1 ", 0},
        {"1.", 0},
        {".5", -1},
        {"1e5", 0},
        {"1.23", -1},  // more places than the scale holds
        {"1", 1},      // a positive scale takes no text
        {"1", -40},    // no scale is that small
        {"170141183460469231731687303715884105728", 0},
        {"-170141183460469231731687303715884105729", 0},
        {"1.70141183460469231731687303715884105728", -38},
        {"17014118346046923173168730371588410572.8", -2},  // the filled zero overflows
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        // The filler makes any write visible: a refused text must leave the caller's buffer as it
        // was, so the parser may store its result only once the whole text is accepted.
        std::vector<unsigned char> bytes(int128Size, 0xAA);
        EXPECT_FALSE(parseInt128(r.text, r.scale, bytes.data()));
        EXPECT_EQ(bytes, std::vector<unsigned char>(int128Size, 0xAA)) << "written though refused";
    }
}

TEST(FirebirdTypeName, NamesEveryKind)
{
    // An odd sqltype is the nullable form of the even one and must give the same name. Subtype 1
    // means NUMERIC and 2 DECIMAL, and the precision follows from the storage: 4, 9, 18 or 38.
    // Text lengths are in bytes and are divided by the width of the character set: 40 bytes in set
    // 4 are CHAR(10), 21 bytes in set 3 are VARCHAR(7). Unknown codes are named by their number.
    const struct {
        int sqltype;
        int subtype;
        int scale;
        int length;
        int charset;
        const char* name;
    } cases[] = {
        {SQL_SHORT, 0, 0, 2, 0, "SMALLINT"},
        {SQL_SHORT + 1, 1, -2, 2, 0, "NUMERIC(4,2)"},
        {SQL_LONG, 0, 0, 4, 0, "INTEGER"},
        {SQL_LONG, 2, -3, 4, 0, "DECIMAL(9,3)"},
        {SQL_INT64, 0, 0, 8, 0, "BIGINT"},
        {SQL_INT64, 1, 0, 8, 0, "NUMERIC(18,0)"},
        {SQL_INT64, 0, -2, 8, 0, "NUMERIC(18,2)"},  // a sum's scale, no subtype
        {sqlInt128, 0, 0, 16, 0, "INT128"},
        {sqlInt128, 0, -2, 16, 0, "NUMERIC(38,2)"},
        {sqlInt128, 2, -6, 16, 0, "DECIMAL(38,6)"},
        {SQL_FLOAT, 0, 0, 4, 0, "FLOAT"},
        {SQL_DOUBLE, 0, 0, 8, 0, "DOUBLE PRECISION"},
        {SQL_D_FLOAT, 0, 0, 8, 0, "DOUBLE PRECISION"},
        {sqlDecFloat16, 0, 0, 8, 0, "DECFLOAT(16)"},
        {sqlDecFloat34, 0, 0, 16, 0, "DECFLOAT(34)"},
        {SQL_TYPE_DATE, 0, 0, 4, 0, "DATE"},
        {SQL_TYPE_TIME, 0, 0, 4, 0, "TIME"},
        {SQL_TIMESTAMP, 0, 0, 8, 0, "TIMESTAMP"},
        {sqlTimeTz, 0, 0, 8, 0, "TIME WITH TIME ZONE"},
        {sqlTimestampTz + 1, 0, 0, 12, 0, "TIMESTAMP WITH TIME ZONE"},
        {sqlTimeTzEx, 0, 0, 8, 0, "EXTENDED TIME WITH TIME ZONE"},
        {sqlTimestampTzEx, 0, 0, 12, 0, "EXTENDED TIMESTAMP WITH TIME ZONE"},
        {SQL_BOOLEAN, 0, 0, 1, 0, "BOOLEAN"},
        {SQL_TEXT, 0, 0, 10, 0, "CHAR(10)"},
        {SQL_TEXT, 4, 0, 40, 4, "CHAR(10)"},
        {SQL_TEXT, 1, 0, 16, 1, "BINARY(16)"},
        {SQL_VARYING, 3, 0, 21, 3, "VARCHAR(7)"},
        {SQL_VARYING, 1, 0, 8, 1, "VARBINARY(8)"},
        {SQL_VARYING, 69, 0, 8, 69, "VARCHAR(2)"},
        {SQL_BLOB, 0, 0, 8, 0, "BLOB SUB_TYPE BINARY"},
        {SQL_BLOB, 1, 0, 8, 4, "BLOB SUB_TYPE TEXT"},
        {SQL_BLOB, -5, 0, 8, 0, "BLOB SUB_TYPE -5"},
        {SQL_ARRAY, 0, 0, 8, 0, "ARRAY"},
        {SQL_NULL, 0, 0, 0, 0, "NULL"},
        {550, 0, 0, 8, 0, "UNKNOWN TYPE 550"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firebirdTypeName(c.sqltype, c.subtype, c.scale, c.length, c.charset), c.name);
    }
}

TEST(ZonedText, IsTheServersForm)
{
    ZonedFields fields;
    fields.year = 2024;
    fields.month = 6;
    fields.day = 1;
    fields.hour = 12;
    fields.minute = 34;
    fields.second = 56;
    // The fraction counts ten-thousandths of a second, so 7890 prints as .7890.
    fields.fraction = 7890;
    fields.zone = "America/New_York";
    EXPECT_EQ(zonedTimestampText(fields), "2024-06-01 12:34:56.7890 America/New_York");
    // The second set of values is small on purpose, to show the padding: year 1 prints as 0001 and
    // a fraction of 5 as .0005, not .5.
    fields.year = 1;
    fields.month = 1;
    fields.day = 1;
    fields.hour = 0;
    fields.minute = 0;
    fields.second = 0;
    fields.fraction = 5;
    fields.zone = "+05:30";
    EXPECT_EQ(zonedTimestampText(fields), "0001-01-01 00:00:00.0005 +05:30");
    // The same fields serve for a time, whose text leaves the date out.
    EXPECT_EQ(zonedTimeText(fields), "00:00:00.0005 +05:30");
}

TEST(ZonedText, ExtendedFormsCarryTheirOffset)
{
    // 2024-06-01 16:34:56.7890 UTC, zone id 65000 (any), offset -240.
    const ZonedTimestampBytes stamp{60462, 596967890, 65000, -240};
    // The stamp's numbers follow from the moment named above: 60462 is the day counted from
    // 1858-11-17, and 16:34:56.7890 is 59696 seconds and 7890 ten-thousandths, 596967890 in all.
    unsigned char bytes[zonedTimestampSize];
    std::memcpy(bytes, &stamp, sizeof bytes);
    EXPECT_EQ(extendedTimestampOffset(bytes), -240);
    const ZonedTimeBytes time{0, 1, 330};
    // Only the first bytes are replaced, so the stamp's -240 is still in the buffer behind the
    // time. An offset read from the timestamp's position would give -240 and fail the check for
    // 330.
    std::memcpy(bytes, &time, zonedTimeSize);
    EXPECT_EQ(extendedTimeOffset(bytes), 330);
}

}  // namespace
