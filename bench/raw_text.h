// The hand-written loop's number text: std::to_chars, with 21 significant
// digits for floating and scaled values. The library writes the same
// characters with a formatter of its own; this is the reference cost of them.
#pragma once

#include <charconv>

namespace bench {

/// Room any of these writes at most.
inline constexpr int rawTextRoom = 32;

inline char* putInt(char* out, long long value)
{
    return std::to_chars(out, out + rawTextRoom, value).ptr;
}

/// 21 significant digits in the general notation, as C's "%.21g".
inline char* putDouble(char* out, double value)
{
    return std::to_chars(out, out + rawTextRoom, value, std::chars_format::general, 21).ptr;
}

/// A stored integer with decimal places as a double: divided by 10.0 once per place.
inline double scaledDouble(double value, short scale)
{
    for (short place = 0; place > scale; --place) {
        value /= 10.0;
    }
    return value;
}

/// A stored integer with decimal places: its scaledDouble() in 21 digits.
inline char* putScaled(char* out, double value, short scale)
{
    return putDouble(out, scaledDouble(value, scale));
}

}  // namespace bench
