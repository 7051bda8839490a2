// The printf reference for number text.
#include "reference_text.h"

#include <cinttypes>
#include <cstdio>

namespace support {

std::string printfFloating(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.21g", value);
    return buffer;
}

std::string printfInteger(std::int64_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
    return buffer;
}

}  // namespace support
