// SQL string literals.
#include "sql_literal.h"

namespace support {

// Copies the text byte by byte and doubles single quotes; empty text gives ''.
std::string sqlLiteral(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

}  // namespace support
