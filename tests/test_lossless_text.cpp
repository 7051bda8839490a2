// The writers behind Query::text(): dates and times against the client's own
// decoders over their whole range, exact decimals and shortest floating text
// by reading them back.
#include "client_faults.h"

#include "coding/lossless_text.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <ios>
#include <limits>
#include <random>
#include <string>

using namespace fbquery;

namespace {

namespace faults = fbtest::faults;

// Checks the text writers in detail by running each one into a fixed buffer and comparing the
// string that comes out. Dates and times are set beside the strings built from the client
// library's own decoding, exhaustively over the supported days and seconds, with fixed points
// outside that range. Decimals and floating values are turned back into integers or bits and must
// equal what went in. The random tests use fixed seeds, so a failing value turns up again on the
// next run.
template <typename Value, typename Write>
std::string written(Value value, Write write)
{
    char buffer[detail::textRoom];
    return std::string(buffer, write(value, buffer));
}

// Builds the client's day number from a calendar date. std::tm counts years from 1900 and months
// from 0, so 0001-01-01 goes in as year -1899, month 0.
ISC_DATE encodedDate(int year, int month, int day)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    ISC_DATE date = 0;
    isc_encode_sql_date(&fields, &date);
    return date;
}

// ---------------------------------------------------------------------------
// Dates and times

TEST(IsoDate, EveryDayFromYearOneTo9999MatchesTheClientsDecoder)
{
    const faults::Untracked untracked;
    const ISC_DATE first = encodedDate(1, 1, 1);
    const ISC_DATE last = encodedDate(9999, 12, 31);
    // Fixes the length of the loop below: 9999 years hold 9999 * 365 + 2424 leap days = 3652059
    // days, and the difference of the two ends is one less.
    ASSERT_EQ(last - first, 3652058) << "days from 0001-01-01 to 9999-12-31";
    int mismatches = 0;
    // Stops after ten mismatches, since a writer that is wrong throughout would otherwise report
    // millions of days.
    for (ISC_DATE date = first; date <= last && mismatches < 10; ++date) {
        std::tm fields{};
        isc_decode_sql_date(&date, &fields);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", fields.tm_year + 1900,
                      fields.tm_mon + 1, fields.tm_mday);
        const std::string text = written(date, detail::isoDate);
        if (text != expected) {
            ADD_FAILURE() << "day " << date << ": " << text << ", the client says " << expected;
            ++mismatches;
        }
    }
}

TEST(IsoDate, FixedPointsAndDaysNoEngineStores)
{
    // Day 0 is 1858-11-17 and earlier days are negative. Years have at least four digits, more
    // when needed, and a minus sign stands outside those four. Year 0 exists and is a leap year,
    // so 366 days before 0001-01-01 is 0000-01-01, and one day more gives -0001-12-31. The last
    // two rows are the ends of the integer type.
    const struct {
        ISC_DATE date;
        const char* text;
    } cases[] = {
        {0, "1858-11-17"},
        {-1, "1858-11-16"},
        {encodedDate(2000, 2, 29), "2000-02-29"},
        {encodedDate(1900, 3, 1), "1900-03-01"},
        {encodedDate(9999, 12, 31) + 1, "10000-01-01"},
        {encodedDate(1, 1, 1) - 1, "0000-12-31"},
        {encodedDate(1, 1, 1) - 366 - 1, "-0001-12-31"},
        {std::numeric_limits<ISC_DATE>::max(), "5881469-05-27"},
        {std::numeric_limits<ISC_DATE>::min(), "-5877752-05-08"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.date, detail::isoDate), c.text) << "day " << c.date;
    }
}

TEST(IsoTime, EverySecondMatchesTheClientsDecoderWithItsFraction)
{
    const faults::Untracked untracked;
    for (std::uint32_t second = 0; second < 86400; ++second) {
        for (const std::uint32_t fraction : {0u, 1u, 10u, 999u, 5000u, 9999u}) {
            // ISC_TIME counts ten-thousandths of a second since midnight, so second 1 with
            // fraction 999 is 10999 and must read 00:00:01.0999, leading zero included.
            const ISC_TIME time = second * 10000 + fraction;
            std::tm fields{};
            isc_decode_sql_time(&time, &fields);
            char expected[32];
            std::snprintf(expected, sizeof expected, "%02d:%02d:%02d.%04u", fields.tm_hour,
                          fields.tm_min, fields.tm_sec, fraction);
            // An ASSERT here, unlike the counted failures of the date test, ends the test at the
            // first wrong time.
            ASSERT_EQ(written(time, detail::isoTime), expected) << "time " << time;
        }
    }
}

TEST(IsoTime, TimesPastTheDayKeepEveryHour)
{
    EXPECT_EQ(written(ISC_TIME{863999999}, detail::isoTime), "23:59:59.9999");
    EXPECT_EQ(written(ISC_TIME{864000000}, detail::isoTime), "24:00:00.0000");
    // The u suffix matters: 100 hours are 3600000000 units, which fit the unsigned 32-bit ISC_TIME
    // but would overflow a signed int.
    EXPECT_EQ(written(ISC_TIME{100 * 36000000u}, detail::isoTime), "100:00:00.0000");
    // 4294967295 units are 429496 seconds and 7295 ten-thousandths; 429496 = 119 * 3600 + 18 * 60
    // + 16. Hours are not wrapped at 24.
    EXPECT_EQ(written(std::numeric_limits<ISC_TIME>::max(), detail::isoTime), "119:18:16.7295");
}

TEST(IsoTimestamp, IsTheDateABlankAndTheTime)
{
    // The time part is 11045 seconds * 10000 + 1234 = 110451234 units.
    const ISC_TIMESTAMP stamp{encodedDate(2011, 2, 1), (3 * 3600 + 4 * 60 + 5) * 10000u + 1234};
    EXPECT_EQ(written(stamp, detail::isoTimestamp), "2011-02-01 03:04:05.1234");
    const ISC_TIMESTAMP first{encodedDate(1, 1, 1), 0};
    EXPECT_EQ(written(first, detail::isoTimestamp), "0001-01-01 00:00:00.0000");
}

// ---------------------------------------------------------------------------
// Exact decimals

constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

TEST(ExactDecimal, WritesEveryDigitAtItsScale)
{
    // A negative scale is the number of digits after the point, and a positive one multiplies by a
    // power of ten: 5 at scale 2 is 500, while zero stays a single 0. The rows aim at the edges:
    // -5 at -2 must keep its sign although its whole part is 0, the least int64 has no positive
    // counterpart in its type, and at -25 its 19 digits need six zeros in front.
    const struct {
        std::int64_t stored;
        int scale;
        const char* text;
    } cases[] = {
        {10, -2, "0.10"},
        {-5, -2, "-0.05"},
        {0, -2, "0.00"},
        {0, -1, "0.0"},
        {123456789012345678, -2, "1234567890123456.78"},
        {-1, -18, "-0.000000000000000001"},
        {1, -18, "0.000000000000000001"},
        {int64Min, -18, "-9.223372036854775808"},
        {int64Max, -18, "9.223372036854775807"},
        {int64Min, -2, "-92233720368547758.08"},
        {int64Max, -19, "0.9223372036854775807"},
        {int64Min, -25, "-0.0000009223372036854775808"},
        {-32768, -2, "-327.68"},
        {1234, -4, "0.1234"},
        {12345, -4, "1.2345"},
        {5, 2, "500"},
        {-7, 1, "-70"},
        {0, 3, "0"},
        {int64Min, 0, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.stored << " at scale " << c.scale);
        const std::optional<std::string> text = detail::exactDecimal(c.stored, c.scale);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
    }
}

/// The digits of a decimal text without its point, as an integer's magnitude.
std::uint64_t digitsOf(const std::string& text)
{
    // Unsigned, so that the magnitude of the least int64, 9223372036854775808, still fits. Sign
    // and point are skipped and leading zeros add nothing: "-0.05" gives 5.
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    return value;
}

TEST(ExactDecimal, RandomValuesReadBackToTheStoredIntegerAtEveryScale)
{
    std::mt19937_64 random(20240610);
    for (int i = 0; i < 200000; ++i) {
        // Short and long integers alike: shift a random pattern right.
        const auto stored = static_cast<std::int64_t>(random() >> (random() % 64));
        const auto value = random() % 2 == 0 ? stored : -stored;
        // Scales run from -1 to -18, so a point is expected in each text.
        const int scale = -static_cast<int>(1 + random() % 18);
        const std::string text = *detail::exactDecimal(value, scale);
        // Negating after the cast to unsigned wraps in a defined way, which gives the right
        // magnitude even for the least int64.
        const std::uint64_t magnitude
            = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        ASSERT_EQ(digitsOf(text), magnitude) << text;
        ASSERT_EQ(text.front() == '-', value < 0) << text;
        const std::size_t point = text.find('.');
        ASSERT_NE(point, std::string::npos) << text;
        ASSERT_EQ(text.size() - point - 1, static_cast<std::size_t>(-scale)) << text;
        // One digit before the point unless the whole part needs more, and no
        // leading zero then.
        const std::size_t whole = point - (value < 0 ? 1 : 0);
        ASSERT_GE(whole, 1u) << text;
        if (whole > 1) {
            ASSERT_NE(text[value < 0 ? 1 : 0], '0') << text;
        }
    }
}

// ---------------------------------------------------------------------------
// Shortest floating text

TEST(ShortestText, KnownValuesAndTheNonFiniteTexts)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Zero keeps its sign but NaN loses it: both NaN rows read "nan".
    const struct {
        double value;
        const char* text;
    } doubles[] = {
        {0.1, "0.1"},
        {1e300, "1e+300"},
        {-1e300, "-1e+300"},
        {-0.0, "-0"},
        {0.0, "0"},
        {2.5, "2.5"},
        {1.0 / 3, "0.3333333333333333"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {123456789012345680.0, "123456789012345680"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
    };
    for (const auto& c : doubles) {
        // Hexfloat shows the exact value in a failure message, where decimal output could round
        // two neighbours to the same text.
        SCOPED_TRACE(::testing::Message() << std::hexfloat << c.value);
        EXPECT_EQ(written(c.value, detail::shortestText<double>), c.text);
    }
    // The shortest text is sought among floats, not doubles: 1.1f must read "1.1", although
    // widened to double it is about 1.10000002.
    const struct {
        float value;
        const char* text;
    } floats[] = {
        {1.1f, "1.1"},
        {0.5f, "0.5"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::max(), "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {16777216.0f, "16777216"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {std::nanf(""), "nan"},
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(::testing::Message() << std::hexfloat << c.value);
        EXPECT_EQ(written(c.value, detail::shortestText<float>), c.text);
    }
}

// Takes random bits as a floating value, writes it, parses the text and compares bits again. Bits
// must be an unsigned integer of the same size as Floating, because memcpy copies the size of one
// into the other.
template <typename Floating, typename Bits>
void expectRandomPatternsReadBack(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    for (int i = 0; i < 200000; ++i) {
        const auto bits = static_cast<Bits>(random());
        Floating value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs are left out: the single text "nan" cannot bring back the many bit
        // patterns of a NaN.
        if (!std::isfinite(value)) {
            continue;
        }
        const std::string text = written(value, detail::shortestText<Floating>);
        ASSERT_LT(text.size(), detail::textRoom);
        Floating back{};
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(result.ec, std::errc()) << text;
        // The parser must use up the whole text; a number followed by stray characters would
        // otherwise pass.
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        Bits backBits;
        std::memcpy(&backBits, &back, sizeof back);
        // Comparing bits rather than values also catches a lost sign of zero, since -0.0 == 0.0 is
        // true.
        ASSERT_EQ(backBits, bits) << text;
    }
}

TEST(ShortestText, RandomBitPatternsReadBackToTheSameBits)
{
    expectRandomPatternsReadBack<double, std::uint64_t>(1);
    expectRandomPatternsReadBack<float, std::uint32_t>(2);
}

}  // namespace
