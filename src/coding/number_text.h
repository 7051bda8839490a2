/**
 * @file number_text.h
 * @brief Portable stand-ins for the runtime's number-to-text pieces:
 *        locale-free integer and floating text.
 */
#pragma once

#include "coding/exact_decimal.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace fbquery {

namespace detail {

/// Room integerText() needs: "-9223372036854775808" is 20 characters.
inline constexpr std::size_t integerTextRoom = 20;
/// Room floatingText() needs: "-1.23456789012345678901e-308" is 28 characters.
inline constexpr std::size_t floatingTextRoom = 32;

// Inline: they sit on the per-value path of every conversion.

/// Writes value in base 10 ("-" first when negative, no padding) at out and
/// returns the end of the text; no terminator. out holds integerTextRoom bytes.
/// A template, so that a 16- or 32-bit value is converted at its own width.
template <typename Integer>
inline char* integerText(Integer value, char* out)
{
    static_assert(std::is_integral_v<Integer> && sizeof(Integer) <= sizeof(std::int64_t));
    return std::to_chars(out, out + integerTextRoom, value).ptr;
}

/// Writes value with 21 significant digits in the general notation of C's
/// "%.21g" at out and returns the end of the text; no terminator.
/// out holds floatingTextRoom bytes. The exact 128-bit conversion covers zero
/// and the magnitudes of everyday data; std::to_chars, which writes the same
/// bytes at several times the cost, takes the rest.
inline char* floatingText(double value, char* out)
{
    if (char* const end = exact_decimal::text(value, out)) {
        return end;
    }
    return std::to_chars(out, out + floatingTextRoom, value, std::chars_format::general, 21).ptr;
}

}  // namespace detail

}  // namespace fbquery
