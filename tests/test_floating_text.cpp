// The "%.21g" text of a double: detail::floatingText, and the exact 128-bit
// conversion it takes for zero and 2^-39 <= |v| < 2^69, against glibc's
// snprintf. Class by class, every binade and power of ten, ties at the 21st
// digit, every value the scaled-integer conversion makes from small integers,
// widened floats, and seeded runs of random bit patterns. No database is involved.
//
// FBQUERY_FLOATING_TEXT_SAMPLES sets the patterns per random run (default 10^7),
// FBQUERY_FLOATING_TEXT_THREADS the threads comparing them (default up to 4).
#include "coding/number_text.h"
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;

namespace {

constexpr char sentinel = '\x5a';

double fromBits(std::uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string printfText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21g", value);
    return buffer;
}

/// What a conversion wrote into a room of floatingTextRoom bytes, or a note of
/// how it broke the contract: an end outside the room, or a byte written behind
/// the text.
template <typename Convert>
std::string writtenText(Convert convert, double value)
{
    char room[detail::floatingTextRoom];
    std::memset(room, sentinel, sizeof room);
    const char* const end = convert(value, room);
    if (end < room || end > room + sizeof room) {
        return "<end outside the room>";
    }
    if (std::any_of(end, static_cast<const char*>(room + sizeof room),
                    [](char c) { return c != sentinel; })) {
        return "<byte written behind the text>";
    }
    return std::string(static_cast<const char*>(room), end);
}

std::string floatingTextOf(double value) { return writtenText(detail::floatingText, value); }

/// Mismatches of floatingText with printf over values, each shown with its bits.
std::vector<std::string> mismatches(const std::vector<double>& values)
{
    std::vector<std::string> found;
    for (const double value : values) {
        const std::string expected = printfText(value);
        const std::string text = floatingTextOf(value);
        if (text != expected) {
            char bits[24];
            std::snprintf(bits, sizeof bits, "%016" PRIx64, bitsOf(value));
            found.push_back(std::string(bits) + ": " + text + " instead of " + expected);
        }
    }
    return found;
}

void expectAllMatchPrintf(const std::vector<double>& values)
{
    const std::vector<std::string> found = mismatches(values);
    if (!found.empty()) {
        ADD_FAILURE() << found.size() << " of " << values.size()
                      << " differ from printf, the first: " << found.front();
    }
}

/// Each value and its negative.
std::vector<double> withNegatives(std::vector<double> values)
{
    const std::size_t count = values.size();
    for (std::size_t i = 0; i < count; ++i) {
        values.push_back(-values[i]);
    }
    return values;
}

/// A seeded stream that depends only on the index, so that any split of a run
/// over threads compares the same patterns (splitmix64).
std::uint64_t patternAt(std::uint64_t index)
{
    std::uint64_t z = index * 0x9e3779b97f4a7c15u + 0x243f6a8885a308d3u;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

std::uint64_t environmentNumber(const char* name, std::uint64_t fallback)
{
    const char* const text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

constexpr int biasedExponentOf1 = 1023;
constexpr std::uint64_t mantissaMask = (std::uint64_t{1} << 52) - 1;

std::uint64_t withBiasedExponent(std::uint64_t bits, std::uint64_t biasedExponent)
{
    return (bits & ~(std::uint64_t{0x7ff} << 52)) | (biasedExponent << 52);
}

struct FloatingCase {
    const char* name;
    double value;
    const char* text;
};

// Each class with the text glibc prints for it.
TEST(FloatingTextClasses, EachClassMatchesPrintf)
{
    const double denormMin = std::numeric_limits<double>::denorm_min();
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const FloatingCase cases[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "-0"},
        {"smallest subnormal", denormMin, "4.94065645841246544177e-324"},
        {"minus smallest subnormal", -denormMin, "-4.94065645841246544177e-324"},
        {"largest subnormal", DBL_MIN - denormMin, "2.22507385850720088902e-308"},
        {"smallest normal", DBL_MIN, "2.22507385850720138309e-308"},
        {"largest", DBL_MAX, "1.79769313486231570815e+308"},
        {"lowest", -DBL_MAX, "-1.79769313486231570815e+308"},
        {"2^-1000", std::ldexp(1.0, -1000), "9.3326361850321887899e-302"},
        {"2^-40, below the exact range", std::ldexp(1.0, -40), "9.09494701772928237915e-13"},
        {"largest double below 2^-39", std::nextafter(std::ldexp(1.0, -39), 0.0),
         "1.81898940354585627388e-12"},
        {"2^-39, the exact range's lowest power", std::ldexp(1.0, -39),
         "1.81898940354585647583e-12"},
        {"2^52", std::ldexp(1.0, 52), "4503599627370496"},
        {"2^53", std::ldexp(1.0, 53), "9007199254740992"},
        {"2^53 + 2", std::ldexp(1.0, 53) + 2, "9007199254740994"},
        {"2^68", std::ldexp(1.0, 68), "295147905179352825856"},
        {"largest double below 2^69", std::nextafter(std::ldexp(1.0, 69), 0.0),
         "590295810358705586176"},
        {"2^69, past the exact range", std::ldexp(1.0, 69), "590295810358705651712"},
        {"2^1023", std::ldexp(1.0, 1023), "8.98846567431157953865e+307"},
        {"1e-12", 1e-12, "9.99999999999999979887e-13"},
        {"1e-11", 1e-11, "9.99999999999999939497e-12"},
        {"1e-5 takes the exponent form", 1e-5, "1.0000000000000000818e-05"},
        {"largest double below 1e-4", std::nextafter(1e-4, 0.0), "9.99999999999999912396e-05"},
        {"1e-4 is still fixed", 1e-4, "0.000100000000000000004792"},
        {"0.000123", 0.000123, "0.000123000000000000008198"},
        {"0.001", 0.001, "0.00100000000000000002082"},
        {"0.1", 0.1, "0.100000000000000005551"},
        {"one third", 1.0 / 3, "0.33333333333333331483"},
        {"one", 1.0, "1"},
        {"two and a half", 2.5, "2.5"},
        {"minus one and a quarter", -1.25, "-1.25"},
        {"9.5", 9.5, "9.5"},
        {"1e15", 1e15, "1000000000000000"},
        {"a 17-digit integer", 123456789012345678.0, "123456789012345680"},
        {"1e20", 1e20, "100000000000000000000"},
        {"largest double below 1e21", std::nextafter(1e21, 0.0), "999999999999999868928"},
        {"1e21 takes the exponent form", 1e21, "1e+21"},
        {"1e22", 1e22, "1e+22"},
        {"1e23", 1e23, "9.99999999999999916114e+22"},
        {"1e100", 1e100, "1.0000000000000000159e+100"},
        {"1e-100", 1e-100, "1.00000000000000001999e-100"},
        {"1e308", 1e308, "1.00000000000000001098e+308"},
        {"2^-31 ties at the 22nd digit, kept", std::ldexp(1.0, -31), "4.65661287307739257812e-10"},
        {"12345 + 2^-17 ties, kept", 12345 + std::ldexp(1.0, -17), "12345.0000076293945312"},
        {"12345 + 3 * 2^-17 ties, rounded up", 12345 + 3 * std::ldexp(1.0, -17),
         "12345.0000228881835938"},
        {"NUMERIC(15,2) 1234.56", 123456 / 10.0 / 10.0, "1234.55999999999994543"},
        {"NUMERIC(15,2) -0.01", -1 / 10.0 / 10.0, "-0.0100000000000000002082"},
        {"NUMERIC(15,2) largest", 999999999999999 / 10.0 / 10.0, "9999999999999.99023438"},
        {"float 0.1 widened", static_cast<double>(0.1f), "0.100000001490116119385"},
        {"float largest widened", static_cast<double>(FLT_MAX), "3.40282346638528859812e+38"},
        {"float smallest normal widened", static_cast<double>(FLT_MIN),
         "1.17549435082228750797e-38"},
        {"float smallest subnormal widened",
         static_cast<double>(std::numeric_limits<float>::denorm_min()),
         "1.40129846432481707092e-45"},
        {"infinity", infinity, "inf"},
        {"minus infinity", -infinity, "-inf"},
        {"NaN", nan, "nan"},
        {"negative NaN", std::copysign(nan, -1.0), "-nan"},
        {"NaN with a payload", fromBits(0x7ff8000000000123u), "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = floatingTextOf(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text, printfText(c.value));
    }
}

// The exact conversion covers what its contract says and leaves the rest to
// the general path without writing a byte.
TEST(ExactDecimalRange, CoversZeroAndTwoToTheMinus39UpToTwoToThe69)
{
    const double lowest = std::ldexp(1.0, -39);
    const double limit = std::ldexp(1.0, 69);
    for (const double value : withNegatives({0.0, lowest, 1.0, std::nextafter(limit, 0.0)})) {
        SCOPED_TRACE(printfText(value));
        EXPECT_EQ(writtenText(detail::exact_decimal::text, value), printfText(value));
    }
    const double outside[] = {std::nextafter(lowest, 0.0),
                              limit,
                              DBL_MIN,
                              DBL_MAX,
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (const double value :
         withNegatives(std::vector<double>(std::begin(outside), std::end(outside)))) {
        SCOPED_TRACE(printfText(value));
        char room[detail::floatingTextRoom];
        std::memset(room, sentinel, sizeof room);
        EXPECT_EQ(detail::exact_decimal::text(value, room), nullptr);
        EXPECT_TRUE(std::all_of(room, room + sizeof room, [](char c) { return c == sentinel; }));
    }
}

// Both ends of every binade (the powers of two and the largest double below
// each), and spread mantissas in each: every binary exponent, inside and
// outside the exact range, subnormals too.
TEST(FloatingTextBinades, MatchesPrintfAcrossEveryBinade)
{
    std::vector<double> values;
    for (std::uint64_t biased = 0; biased < 0x7ff; ++biased) {
        values.push_back(fromBits(biased << 52));
        values.push_back(fromBits((biased << 52) | mantissaMask));
        values.push_back(fromBits((biased << 52) | 1));
        for (std::uint64_t i = 0; i < 64; ++i) {
            values.push_back(
                fromBits((biased << 52) | (patternAt(biased * 64 + i) & mantissaMask)));
        }
    }
    expectAllMatchPrintf(withNegatives(values));
}

// The double nearest each power of ten and its neighbours: the notation
// switches at 1e-4 / 1e-5 and 1e21, every exponent width, and the decimal
// exponent where it steps within a binade. Were any double within half a unit
// of the 21st digit below a power of ten, printf would carry into the next
// exponent there; the exact conversion relies on none doing so.
TEST(FloatingTextPowersOfTen, MatchesPrintfAroundEveryPowerOfTen)
{
    std::vector<double> values;
    for (int exponent = -324; exponent <= 308; ++exponent) {
        char literal[16];
        std::snprintf(literal, sizeof literal, "1e%d", exponent);
        const double nearest = std::strtod(literal, nullptr);
        double below = nearest;
        double above = nearest;
        values.push_back(nearest);
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
            values.push_back(below);
            values.push_back(above);
        }
    }
    expectAllMatchPrintf(withNegatives(values));
}

// j * 2^-k with j odd and j * 5^k of 22 digits is exactly a 22-digit decimal
// ending in 5: a tie at the 21st digit, which printf rounds to even. Its
// neighbours are just off the tie and round the other way half the time.
TEST(FloatingTextTies, RoundsTiesAtTheTwentyFirstDigitToEven)
{
    const double limit = std::ldexp(1.0, 53);
    std::vector<double> ties;
    for (int k = 1; k <= 31; ++k) {
        const double fiveToK = std::pow(5.0, k);
        // Odd j from 10^21 / 5^k up to 10^22 / 5^k, below 2^53.
        const double first = std::ceil(1e21 / fiveToK);
        const double last = std::min(std::floor(1e22 / fiveToK), limit - 1);
        if (first > last) {
            continue;
        }
        for (int i = 0; i <= 200; ++i) {
            double j = std::floor(first + (last - first) * i / 200);
            if (std::fmod(j, 2.0) == 0) {
                j += j < last ? 1 : -1;
            }
            ties.push_back(std::ldexp(j, -k));
        }
    }
    int keptDown = 0;
    int roundedUp = 0;
    std::vector<double> values;
    for (const double tie : ties) {
        char exact[64];
        std::snprintf(exact, sizeof exact, "%.40e", tie);
        const std::string digits = std::string(1, exact[0]) + std::string(exact + 2, 39);
        ASSERT_EQ(digits.find_last_not_of('0'), 21u) << exact << " has not 22 digits";
        ASSERT_EQ(digits[21], '5') << exact << " is no tie";
        if ((digits[20] - '0') % 2 == 0) {
            ++keptDown;
        } else {
            ++roundedUp;
        }
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, limit));
    }
    EXPECT_GT(keptDown, 1000);
    EXPECT_GT(roundedUp, 1000);
    expectAllMatchPrintf(withNegatives(values));
}

/// Query::scaledValue, the conversion asString formats, of one stored integer.
class ScaledValues {
public:
    double of(std::int64_t stored, short type, short scale)
    {
        XSQLVAR column{};
        column.sqltype = type;
        column.sqlscale = scale;
        if (type == SQL_SHORT) {
            const auto narrow = static_cast<ISC_SHORT>(stored);
            std::memcpy(slot, &narrow, sizeof narrow);
        } else if (type == SQL_LONG) {
            const auto narrow = static_cast<ISC_LONG>(stored);
            std::memcpy(slot, &narrow, sizeof narrow);
        } else {
            const ISC_INT64 wide = stored;
            std::memcpy(slot, &wide, sizeof wide);
        }
        column.sqldata = slot;
        return query.scaledValue(&column);
    }

private:
    Query query{};  // never bound: scaledValue reads only the column
    char slot[8]{};
};

constexpr short lowestScale = -18;

// Every SMALLINT, so every integer |v| <= 32767, at every scale from 0 to -18.
TEST(FloatingTextScaled, EverySmallintAtEveryScale)
{
    ScaledValues scaled;
    for (short scale = 0; scale >= lowestScale; --scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        std::vector<double> values;
        for (std::int64_t stored = std::numeric_limits<ISC_SHORT>::min();
             stored <= std::numeric_limits<ISC_SHORT>::max(); ++stored) {
            values.push_back(scaled.of(stored, SQL_SHORT, scale));
        }
        expectAllMatchPrintf(values);
    }
}

// INTEGER and BIGINT at every scale: the small integers, each width's limits,
// the powers of ten and their neighbours (NUMERIC(15,2)'s largest among them),
// and seeded samples of every digit count.
TEST(FloatingTextScaled, IntegersAndBigintsAtEveryScale)
{
    std::vector<std::int64_t> stored;
    for (std::int64_t v = -10000; v <= 10000; ++v) {
        stored.push_back(v);
    }
    std::int64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits) {
        for (const std::int64_t delta : {-1, 0, 1}) {
            stored.push_back(power + delta);
            stored.push_back(-(power + delta));
        }
        if (digits < 19) {
            power *= 10;
        }
    }
    for (const std::int64_t limit :
         {std::int64_t{std::numeric_limits<ISC_LONG>::min()},
          std::int64_t{std::numeric_limits<ISC_LONG>::max()},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
          std::int64_t{999999999999999}}) {
        stored.push_back(limit);
    }
    for (std::uint64_t i = 0; i < 40000; ++i) {
        // A magnitude up to 9 * 10^d for a seeded d of 0..18: every digit count alike.
        const std::uint64_t pattern = patternAt(i + (std::uint64_t{1} << 40));
        std::uint64_t bound = 1;
        for (std::uint64_t d = pattern % 19; d > 0; --d) {
            bound *= 10;
        }
        const auto magnitude = static_cast<std::int64_t>((pattern >> 8) % (bound * 9) + 1);
        stored.push_back((pattern & 1) != 0 ? -magnitude : magnitude);
    }

    ScaledValues scaled;
    for (short scale = 0; scale >= lowestScale; --scale) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        std::vector<double> values;
        for (const std::int64_t v : stored) {
            if (v >= std::numeric_limits<ISC_LONG>::min()
                && v <= std::numeric_limits<ISC_LONG>::max()) {
                values.push_back(scaled.of(v, SQL_LONG, scale));
            }
            values.push_back(scaled.of(v, SQL_INT64, scale));
        }
        expectAllMatchPrintf(values);
    }
}

// FLOAT columns are formatted widened to double: both ends of every float
// binade, subnormals included, and seeded float bit patterns.
TEST(FloatingTextFloat, WidenedFloatsMatchPrintf)
{
    std::vector<double> values;
    const auto widened = [](std::uint32_t bits) {
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<double>(value);
    };
    for (std::uint32_t biased = 0; biased < 0xff; ++biased) {
        values.push_back(widened(biased << 23));
        values.push_back(widened((biased << 23) | 1));
        values.push_back(widened((biased << 23) | 0x7fffff));
    }
    for (std::uint64_t i = 0; i < 1000000; ++i) {
        const auto bits = static_cast<std::uint32_t>(patternAt(i + (std::uint64_t{1} << 41)));
        if (((bits >> 23) & 0xff) != 0xff) {
            values.push_back(widened(bits));
        }
    }
    expectAllMatchPrintf(withNegatives(values));
}

/// Compares floatingText with printf on count seeded patterns, made from their
/// index by pattern, over threads; prints the count and every mismatch.
template <typename Pattern>
void compareSeededPatterns(const char* what, Pattern pattern)
{
    const std::uint64_t count = environmentNumber("FBQUERY_FLOATING_TEXT_SAMPLES", 10'000'000);
    const auto threads = static_cast<unsigned>(environmentNumber(
        "FBQUERY_FLOATING_TEXT_THREADS", std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    ASSERT_GT(threads, 0u);
    std::vector<std::vector<std::string>> found(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (std::uint64_t i = t; i < count; i += threads) {
                const double value = fromBits(pattern(i));
                const std::string expected = printfText(value);
                const std::string text = floatingTextOf(value);
                if (text != expected) {
                    char line[160];
                    std::snprintf(line, sizeof line,
                                  "pattern %" PRIu64 " = %016" PRIx64 ": %s instead of %s", i,
                                  bitsOf(value), text.c_str(), expected.c_str());
                    found[t].push_back(line);
                }
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::uint64_t mismatched = 0;
    for (const auto& list : found) {
        for (const std::string& line : list) {
            ADD_FAILURE() << line;
            std::printf("mismatch: %s\n", line.c_str());
        }
        mismatched += list.size();
    }
    std::printf("%s: %" PRIu64 " compared with snprintf(\"%%.21g\") on %u threads, %" PRIu64
                " mismatches\n",
                what, count, threads, mismatched);
}

TEST(FloatingTextRandom, SeededBitPatternsMatchPrintf)
{
    compareSeededPatterns("random bit patterns", patternAt);
}

// Uniform bit patterns fall in the exact range about one time in twenty; these
// all do, with every sign, mantissa and binary exponent it covers.
TEST(FloatingTextRandom, SeededPatternsOfTheExactRangeMatchPrintf)
{
    compareSeededPatterns("random bit patterns in 2^-39 <= |v| < 2^69", [](std::uint64_t i) {
        const std::uint64_t bits = patternAt(i + (std::uint64_t{1} << 42));
        const std::uint64_t binades = detail::exact_decimal::highestBinaryExponent
                                      - detail::exact_decimal::lowestBinaryExponent + 1;
        const auto lowestBiased = static_cast<std::uint64_t>(
            biasedExponentOf1 + detail::exact_decimal::lowestBinaryExponent);
        return withBiasedExponent(bits, lowestBiased + (bits >> 52) % binades);
    });
}

}  // namespace
