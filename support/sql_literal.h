/**
 * @file sql_literal.h
 * @brief Text as an SQL string literal.
 */
#pragma once

#include <string>
#include <string_view>

namespace support {

/// `text` between single quotes, each quote in it doubled: o'k gives 'o''k'.
std::string sqlLiteral(std::string_view text);

}  // namespace support
