/**
 * @file reference_text.h
 * @brief C's printf text of numbers: the reference the library's number text
 *        (docs/reading.md: base 10 at full width, "%.21g") is held to.
 */
#pragma once

#include <cstdint>
#include <string>

namespace support {

/// "%.21g" of value.
std::string printfFloating(double value);

/// "%" PRId64 of value: base 10, "-" only when negative, no padding.
std::string printfInteger(std::int64_t value);

}  // namespace support
