// DECFLOAT(16) and DECFLOAT(34) values as the text Firebird writes, and back,
// by the client's own conversions (ClientUtilities): the exact value with its
// exponent ("1.5E+300", "-0", "123.4500") and the specials "Infinity",
// "-Infinity", "NaN", "sNaN". Not installed.
#pragma once

#include <string>
#include <string_view>

namespace fbquery::detail {

/// Bytes of a DECFLOAT(16) and a DECFLOAT(34) value.
inline constexpr unsigned decFloat16Size = 8;
inline constexpr unsigned decFloat34Size = 16;

/// The text of the decFloat16Size bytes at `value`. Throws std::runtime_error
/// when the client library has no DECFLOAT conversions (Firebird 3).
std::string decFloat16Text(const unsigned char* value);
/// The text of the decFloat34Size bytes at `value`; throws as decFloat16Text.
std::string decFloat34Text(const unsigned char* value);

/// Writes the value of `text` (any form Firebird reads, e.g. "1.5E+300",
/// "-0", "sNaN") as decFloat16Size bytes at `value`, rounded to 16 digits as
/// Firebird rounds. Throws std::invalid_argument for text that is no number,
/// std::runtime_error as decFloat16Text.
void parseDecFloat16(std::string_view text, unsigned char* value);
/// The same for decFloat34Size bytes, 34 digits.
void parseDecFloat34(std::string_view text, unsigned char* value);

}  // namespace fbquery::detail
