// INT128 text by the compiler's 128-bit integers.
#include "coding/int128_text.h"

#include <cstring>

namespace fbquery::detail {

namespace {

// Converts between the 16 stored bytes of an INT128 and decimal text, working on an unsigned
// magnitude with the sign kept apart. int128Text peels digits off the magnitude and then places
// the point by the scale; parseInt128 gathers digits into a magnitude, checking the range before
// each step, and stores the bytes only at the end.
__extension__ using Unsigned128 = unsigned __int128;

/// The most digits an INT128's magnitude has (2^127 has 39).
constexpr int maxDigits = 39;

Unsigned128 loaded(const unsigned char* value)
{
    // Copying the bytes lets the value sit at any address, with no alignment needed.
    Unsigned128 bits = 0;
    std::memcpy(&bits, value, int128Size);
    return bits;
}

}  // namespace

std::string int128Text(const unsigned char* value, int scale)
{
    const Unsigned128 bits = loaded(value);
    const bool negative = (bits >> 127) != 0;
    // Unsigned negation gives the magnitude of the least value too.
    Unsigned128 magnitude = negative ? 0 - bits : bits;
    char digits[maxDigits];
    int count = 0;
    // The body runs at least once, so zero yields the digit 0. Digits come lowest first and fill
    // the array from its end.
    do {
        digits[maxDigits - 1 - count++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    std::string text(negative ? "-" : "");
    const std::string_view written(digits + maxDigits - count, static_cast<std::size_t>(count));
    if (scale >= 0) {
        text += written;
        // Zero takes no appended zeros and stays "0", whereas 5 at scale 2 becomes "500".
        if (bits != 0) {
            text.append(static_cast<std::size_t>(scale), '0');
        }
        return text;
    }
    // Widened before negating, as the least int has no positive counterpart in int.
    const auto places = static_cast<std::size_t>(-static_cast<long long>(scale));
    // No digit is left for the whole part: 5 at scale -2 becomes "0." plus one zero plus "5", that
    // is 0.05.
    if (written.size() <= places) {
        text += "0.";
        text.append(places - written.size(), '0');
        text += written;
        return text;
    }
    text += written.substr(0, written.size() - places);
    text += '.';
    text += written.substr(written.size() - places);
    return text;
}

bool parseInt128(std::string_view text, int scale, unsigned char* value)
{
    if (scale > 0 || scale < -maxDigits) {
        return false;
    }
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::size_t whole = point == std::string_view::npos ? text.size() : point;
    const std::size_t places = point == std::string_view::npos ? 0 : text.size() - point - 1;
    // Turns away ".5", "5." and more places than the scale can hold, so no digit is ever rounded
    // off.
    if (whole == 0 || (point != std::string_view::npos && places == 0)
        || places > static_cast<std::size_t>(-scale)) {
        return false;
    }
    const Unsigned128 limit = Unsigned128{1} << 127;
    // The negative side reaches one further, to 2^127.
    const Unsigned128 largest = negative ? limit : limit - 1;
    Unsigned128 magnitude = 0;
    const auto push = [&](unsigned digit) {
        // A character below '0', such as a second point, wraps to a large unsigned number and
        // fails the first test. The second test asks whether magnitude * 10 + digit stays within
        // largest without computing it, so nothing overflows.
        if (digit > 9 || magnitude > (largest - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != whole && !push(static_cast<unsigned>(text[i] - '0'))) {
            return false;
        }
    }
    // Brings the number to the full scale: "1.5" at scale -3 has gathered 15, and two zeros make
    // it 1500. These zeros can exceed the range too.
    for (std::size_t i = places; i < static_cast<std::size_t>(-scale); ++i) {
        if (!push(0)) {
            return false;
        }
    }
    const Unsigned128 bits = negative ? 0 - magnitude : magnitude;
    std::memcpy(value, &bits, int128Size);
    return true;
}

}  // namespace fbquery::detail
