// INT128 values, and NUMERIC/DECIMAL of 19 to 38 digits stored in them, as
// exact text and back: every digit, the scale's places after the point, as
// the server's CAST to VARCHAR writes them ("-170141183460469231731687303715884105728",
// "12345678901234567890123456789012.345678"). Integer arithmetic only. Not
// installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fbquery::detail {

/// Bytes of an INT128 value: two's complement, in the machine's byte order.
inline constexpr unsigned int128Size = 16;

/// The text of the int128Size bytes at `value` with Firebird's `scale` (the
/// power of ten that multiplies it: 0, negative for places after the point,
/// positive for zeros appended).
std::string int128Text(const unsigned char* value, int scale);

/// The int128Size bytes of `text` at `scale` (scale <= 0), written at `value`:
/// an optional '-', digits, and optionally '.' and digits, with no more places
/// than -scale (fewer are filled with zeros). False, with nothing written,
/// for any other text and any value out of INT128's range; the caller then
/// leaves that text to the server's conversion.
bool parseInt128(std::string_view text, int scale, unsigned char* value);

}  // namespace fbquery::detail
