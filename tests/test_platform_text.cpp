// Number text of the platform layer: base-10 integers and 21-digit floating text
// in the general notation of C's "%.21g". No database is involved.
#include "coding/number_text.h"
#include "reference_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

// This byte is 'Z' in ASCII, which occurs in no number text: digits, sign, point, 'e', "inf" and
// "nan" leave it out. A byte that differs from it behind the text has therefore been written.
constexpr char sentinel = '\x5a';

// The text goes into a heap block of exactly the documented room, so that the
// address sanitizer sees any byte written past it; the sentinel shows any byte
// written between the end of the text and the end of the room.
template <typename Write>
std::string textInRoom(std::size_t room, Write write)
{
    // The room has no byte for a terminating null. The writer returns the end of the text instead,
    // and a null put behind a shorter text would fail the sentinel check below.
    auto out = std::make_unique<char[]>(room);
    std::memset(out.get(), sentinel, room);
    char* const end = write(out.get());
    EXPECT_GE(end, out.get());
    EXPECT_LE(end, out.get() + room);
    // An end equal to out + room is allowed: the text then fills the room and this loop has
    // nothing to check.
    for (char* p = end; p < out.get() + room; ++p) {
        EXPECT_EQ(*p, sentinel) << "byte " << (p - out.get()) << " written behind the text";
    }
    return std::string(out.get(), end);
}

std::string integerTextOf(std::int64_t value)
{
    return textInRoom(detail::integerTextRoom,
                      [value](char* out) { return detail::integerText(value, out); });
}

std::string floatingTextOf(double value)
{
    return textInRoom(detail::floatingTextRoom,
                      [value](char* out) { return detail::floatingText(value, out); });
}

using support::printfFloating;
using support::printfInteger;

struct IntegerCase {
    const char* name;
    std::int64_t value;
    const char* text;
};

TEST(IntegerText, WritesBaseTenDigitsWithSignOnlyWhenNegative)
{
    // The 64-bit minimum is the row to watch: its magnitude 9223372036854775808 is one more than
    // the type's maximum, so negating the value before taking its digits would overflow.
    const IntegerCase cases[] = {
        {"zero", 0, "0"},
        {"one", 1, "1"},
        {"minus one", -1, "-1"},
        {"ten", 10, "10"},
        {"minus ten", -10, "-10"},
        {"million", 1000000, "1000000"},
        {"16-bit max", 32767, "32767"},
        {"16-bit min", -32768, "-32768"},
        {"32-bit max", 2147483647, "2147483647"},
        {"32-bit min", -2147483647LL - 1, "-2147483648"},
        {"5e9", 5000000000LL, "5000000000"},
        {"past 32 bits", 4294967296LL, "4294967296"},
        {"64-bit max", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {"64-bit min", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = integerTextOf(c.value);
        EXPECT_EQ(text, c.text);
        // The literal pins the format and the printf text pins the reference itself, which the
        // tests without literals rely on.
        EXPECT_EQ(text, printfInteger(c.value));
    }
}

TEST(IntegerText, LongestTextFillsTheRoomExactly)
{
    const std::string text = integerTextOf(std::numeric_limits<std::int64_t>::min());
    // One sign and 19 digits make 20 characters. No sentinel byte is left behind this text, so
    // only the end pointer and the address sanitizer can show a write past it.
    EXPECT_EQ(text.size(), 20u);
    EXPECT_EQ(text.size(), detail::integerTextRoom);
}

TEST(IntegerText, MatchesPrintfAroundEveryPowerOfTen)
{
    std::int64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits) {
        // The neighbours are where the digit count changes: 1000 gives 999, 1000 and 1001, each
        // with both signs. At power 1 the delta -1 gives 0 for both signs.
        for (const std::int64_t delta : {-1, 0, 1}) {
            for (const std::int64_t sign : {1, -1}) {
                const std::int64_t value = sign * (power + delta);
                SCOPED_TRACE(printfInteger(value));
                EXPECT_EQ(integerTextOf(value), printfInteger(value));
            }
        }
        // The last round uses 10^18. Multiplying once more would give 10^19, beyond the type's
        // maximum of about 9.22 * 10^18, and signed overflow is undefined.
        if (digits < 19) {
            power *= 10;
        }
    }
}

struct FloatingCase {
    const char* name;
    double value;
    const char* text;
};

TEST(FloatingText, TwentyOneSignificantDigitsInGeneralNotation)
{
    // With 21 digits the general notation is fixed for decimal exponents from -4 to 20 and drops
    // trailing zeros. Both tie rows have 22 exact digits ending in 5: ...3125 becomes ...312
    // because 2 is even, ...9375 becomes ...938 because 7 is odd.
    const FloatingCase cases[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "-0"},
        {"half", 0.5, "0.5"},
        {"minus one and a quarter", -1.25, "-1.25"},
        {"two and a half", 2.5, "2.5"},
        {"hundred keeps no point", 100.0, "100"},
        {"float 1.1 widened", static_cast<double>(1.1f), "1.10000002384185791016"},
        {"double 1.1", 1.1, "1.10000000000000008882"},
        {"one tenth", 0.1, "0.100000000000000005551"},
        {"one third", 1.0 / 3, "0.33333333333333331483"},
        {"minus two thirds", -2.0 / 3, "-0.666666666666666629659"},
        {"1e15", 1e15, "1000000000000000"},
        {"1e20 is the last fixed power", 1e20, "100000000000000000000"},
        {"double just below 1e21", std::nextafter(1e21, 0.0), "999999999999999868928"},
        {"1e21 switches to exponent", 1e21, "1e+21"},
        {"1e22", 1e22, "1e+22"},
        {"21-digit literal", 123456789012345678901.0, "123456789012345683968"},
        {"1e-4 is the last fixed power", 1e-4, "0.000100000000000000004792"},
        {"double just below 1e-4", std::nextafter(1e-4, 0.0), "9.99999999999999912396e-05"},
        {"1e-5", 1e-5, "1.0000000000000000818e-05"},
        {"1e-7", 1e-7, "9.99999999999999954748e-08"},
        {"tie after an even digit stays", 12345.00000762939453125, "12345.0000076293945312"},
        {"tie after an odd digit goes up", 12345.00002288818359375, "12345.0000228881835938"},
        {"2^-31 ties at the 22nd digit", 4.656612873077392578125e-10, "4.65661287307739257812e-10"},
        {"max double", DBL_MAX, "1.79769313486231570815e+308"},
        {"lowest double", -DBL_MAX, "-1.79769313486231570815e+308"},
        {"min normal", DBL_MIN, "2.22507385850720138309e-308"},
        {"minus min normal", -DBL_MIN, "-2.22507385850720138309e-308"},
        {"half min normal", DBL_MIN / 2, "1.11253692925360069155e-308"},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(),
         "4.94065645841246544177e-324"},
        {"minus smallest denormal", -std::numeric_limits<double>::denorm_min(),
         "-4.94065645841246544177e-324"},
        {"infinity", std::numeric_limits<double>::infinity(), "inf"},
        {"minus infinity", -std::numeric_limits<double>::infinity(), "-inf"},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = floatingTextOf(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text, printfFloating(c.value));
    }
}

TEST(FloatingText, LongestTextsFitTheRoom)
{
    for (const double value : {-DBL_MIN, -std::numeric_limits<double>::denorm_min(), -DBL_MAX}) {
        SCOPED_TRACE(printfFloating(value));
        const std::string text = floatingTextOf(value);
        EXPECT_EQ(text, printfFloating(value));
        // Sign, first digit, point, 20 more digits, 'e', exponent sign and three exponent digits:
        // 1 + 1 + 1 + 20 + 1 + 1 + 3 = 28.
        EXPECT_EQ(text.size(), 28u);
        EXPECT_LE(text.size(), detail::floatingTextRoom);
    }
}

// Every power of ten the type holds, its neighbours and their negatives cover
// both notation switches and every exponent width.
TEST(FloatingText, MatchesPrintfAcrossTheWholeExponentRange)
{
    std::vector<double> values;
    // 1e-323 is a denormal, and the next power down, 1e-324, would round to zero; 1e309 would be
    // infinity.
    for (int exponent = -323; exponent <= 308; ++exponent) {
        char literal[16];
        std::snprintf(literal, sizeof literal, "1e%d", exponent);
        // Parsing the literal gives the double nearest to the power. Multiplying up by ten would
        // gather rounding errors and miss the exact switch points.
        const double power = std::strtod(literal, nullptr);
        // The last product runs from left to right, so at 1e308 the multiplication by 7.0 already
        // overflows and infinity joins the values.
        for (const double v : {power, std::nextafter(power, 0.0),
                               std::nextafter(power, std::numeric_limits<double>::infinity()),
                               power * 1.5, power * 7.0 / 3.0}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (const double value : values) {
        const std::string expected = printfFloating(value);
        // The list holds 632 exponents times ten values, 6320 in all. The assertion stops at the
        // first mismatch instead of reporting thousands.
        ASSERT_EQ(floatingTextOf(value), expected) << "value " << expected;
    }
}

}  // namespace
