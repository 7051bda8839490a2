/**
 * @file exact_decimal.h
 * @brief The text of C's "%.21g" for a double by exact 128-bit integer
 *        arithmetic, for the magnitudes where 128 bits hold the scaled value.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbquery {

namespace detail::exact_decimal {

// A normal double is v = m * 2^(b - 52) with m in [2^52, 2^53) and 2^b <= v < 2^(b+1).
// Its decimal exponent X (10^X <= v < 10^(X+1)) is floor(b * log10 2) or one more.
// With the scale s = 20 - X, v * 10^s = m * 5^s * 2^(b - 52 + s) has 21 digits
// before the binary point and the rest after it, exactly, while m * 5^s fits in
// 128 bits: s <= 32 (2^53 * 5^32 < 2^128), that is b >= -39 (about 1.8e-12).
// Up to b = 68 every v is below 2^69 < 10^21, so X <= 20 and s >= 0.
inline constexpr int lowestBinaryExponent = -39;
inline constexpr int highestBinaryExponent = 68;
inline constexpr int highestScale = 32;

__extension__ typedef unsigned __int128 Wide;  // a GNU type: -Wpedantic asks for the mark

struct PowersOfFive {
    Wide value[highestScale + 1];
};

inline constexpr PowersOfFive powersOfFive = [] {
    PowersOfFive powers{};
    Wide power = 1;
    for (Wide& entry : powers.value) {
        entry = power;
        power *= 5;
    }
    return powers;
}();

/// m * 10^scale without its factor 2^scale; below 2^128 for scale <= highestScale.
inline Wide timesPowerOfFive(std::uint64_t m, int scale)
{
    return Wide{m} * powersOfFive.value[scale];
}

/// floor(b * log10 2) for b in the range above; 78913 / 2^18 approximates log10 2
/// closely enough there. The bias keeps the shifted number non-negative.
constexpr int floorLog10OfPowerOfTwo(int b)
{
    constexpr int bias = 16;
    return ((b * 78913 + (bias << 18)) >> 18) - bias;
}

constexpr Wide powerOfTen(int n)
{
    Wide power = 1;
    for (int i = 0; i < n; ++i) {
        power *= 10;
    }
    return power;
}

/// Per binary exponent b, the least m with m * 2^(b-52) >= 10^(floor(b log10 2) + 1):
/// from there on the decimal exponent is one more. 2^53 when the binade holds none.
struct NextPowerOfTen {
    std::uint64_t leastMantissa[highestBinaryExponent - lowestBinaryExponent + 1];
};

inline constexpr NextPowerOfTen nextPowerOfTen = [] {
    NextPowerOfTen next{};
    const Wide noneInBinade = Wide{1} << 53;
    for (int b = lowestBinaryExponent; b <= highestBinaryExponent; ++b) {
        // 10^k * 2^(52-b) rounded up, as the quotient of two whole numbers.
        const int k = floorLog10OfPowerOfTwo(b) + 1;
        const Wide numerator = powerOfTen(k > 0 ? k : 0) << (b < 52 ? 52 - b : 0);
        const Wide denominator = powerOfTen(k < 0 ? -k : 0) << (b > 52 ? b - 52 : 0);
        const Wide least = (numerator + denominator - 1) / denominator;
        next.leastMantissa[b - lowestBinaryExponent]
            = static_cast<std::uint64_t>(least < noneInBinade ? least : noneInBinade);
    }
    return next;
}();

/// m * 2^exponent * 10^scale rounded to an integer, half to even, as printf rounds
/// the exact binary value. Without a branch on the dropped bits, whose outcome
/// no predictor can know: adding half - 1, and one more when the kept part is
/// odd, carries into the kept part exactly when it rounds up. Dropped bits
/// number at most 60 here, so the kept part's last bit is in the low word.
inline Wide roundedScaled(std::uint64_t m, int exponent, int scale)
{
    const Wide product = timesPowerOfFive(m, scale);
    const int shift = exponent + scale;
    if (shift >= 0) {
        return product << shift;
    }
    const auto dropped = static_cast<unsigned>(-shift);
    const std::uint64_t keptIsOdd = (static_cast<std::uint64_t>(product) >> dropped) & 1;
    const Wide half = Wide{1} << (dropped - 1);
    return (product + (half - 1) + keptIsOdd) >> dropped;
}

inline constexpr char digitPairs[]
    = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";

/// The eight decimal digits of value < 10^8, leading zeros included, as four
/// pairs from two halves, so that no pair waits for more than two divisions.
inline void eightDigits(std::uint32_t value, char* out)
{
    const std::uint32_t high = value / 10'000;
    const std::uint32_t low = value % 10'000;
    std::memcpy(out, digitPairs + 2 * (high / 100), 2);
    std::memcpy(out + 2, digitPairs + 2 * (high % 100), 2);
    std::memcpy(out + 4, digitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 6, digitPairs + 2 * (low % 100), 2);
}

/// Digits of 10^20 <= digits < 10^21 in groups of eight: the first five, and
/// two of eight. Each from digits / 10^8 and digits / 10^16, taken side by side
/// in 64 bits as (digits / 2^8) / 5^8 and (digits / 2^16) / 5^16; the
/// remainders are below 2^64, so that wrapping arithmetic gives them.
struct DigitGroups {
    std::uint32_t group[3];
};

inline DigitGroups digitGroups(Wide digits)
{
    constexpr std::uint64_t tenToThe8 = 100'000'000u;
    const std::uint64_t head = static_cast<std::uint64_t>(digits >> 16) / 152'587'890'625u;
    const std::uint64_t upper = static_cast<std::uint64_t>(digits >> 8) / 390'625u;
    return {{static_cast<std::uint32_t>(head), static_cast<std::uint32_t>(upper - head * tenToThe8),
             static_cast<std::uint32_t>(static_cast<std::uint64_t>(digits) - upper * tenToThe8)}};
}

/// How many of the 21 digits remain when trailing zeros are dropped.
inline int significantDigits(const DigitGroups& groups)
{
    int last = 2;
    while (groups.group[last] == 0) {
        --last;  // the first group is at least 10^4
    }
    int count = 5 + 8 * last;
    for (std::uint32_t rest = groups.group[last]; rest % 10 == 0; rest /= 10) {
        --count;
    }
    return count;
}

inline char* copied(char* out, const char* from, int count)
{
    std::memcpy(out, from, static_cast<std::size_t>(count));
    return out + count;
}

/**
 * @brief Writes the "%.21g" text of value at out and returns its end (no
 *        terminator), for zero and for 2^-39 <= |value| < 2^69; returns null,
 *        having written nothing, for any other value.
 *
 * The digits are those of the exact binary value rounded half to even, the
 * rounding of glibc's printf in the default rounding mode.
 */
inline char* text(double value, char* out)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const int b = biasedExponent - 1023;
    const bool zero = biasedExponent == 0 && fraction == 0;
    if (!zero && (b < lowestBinaryExponent || b > highestBinaryExponent)) {
        return nullptr;
    }
    char* p = out;
    if ((bits >> 63) != 0) {
        *p++ = '-';
    }
    if (zero) {
        *p++ = '0';
        return p;
    }

    const std::uint64_t m = fraction | (std::uint64_t{1} << 52);
    const int exponent = b - 52;
    int decimalExponent = floorLog10OfPowerOfTwo(b);
    if (m >= nextPowerOfTen.leastMantissa[b - lowestBinaryExponent]) {
        ++decimalExponent;
    }
    // Below 10^21: rounding never carries into a 22nd digit, as no double lies
    // within half a unit of the 21st digit below a power of ten (the largest
    // below each is further off; the tests check every power).
    const DigitGroups groups = digitGroups(roundedScaled(m, exponent, 20 - decimalExponent));
    const int significant = significantDigits(groups);
    // The 21 digits start three places in: the first group has five.
    char groupText[24];
    eightDigits(groups.group[0], groupText);
    eightDigits(groups.group[1], groupText + 8);
    eightDigits(groups.group[2], groupText + 16);
    const char* const digitText = groupText + 3;

    if (decimalExponent >= 0) {
        const int whole = decimalExponent + 1;
        p = copied(p, digitText, whole);
        if (significant > whole) {
            *p++ = '.';
            p = copied(p, digitText + whole, significant - whole);
        }
        return p;
    }
    if (decimalExponent >= -4) {
        *p++ = '0';
        *p++ = '.';
        for (int zeros = -decimalExponent - 1; zeros > 0; --zeros) {
            *p++ = '0';
        }
        return copied(p, digitText, significant);
    }
    // Exponent form; here X lies in -12..-5, two exponent digits.
    *p++ = digitText[0];
    if (significant > 1) {
        *p++ = '.';
        p = copied(p, digitText + 1, significant - 1);
    }
    const int magnitude = -decimalExponent;
    *p++ = 'e';
    *p++ = '-';
    *p++ = static_cast<char>('0' + magnitude / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return p;
}

}  // namespace detail::exact_decimal

}  // namespace fbquery
