/**
 * @file slot.h
 * @brief Values out of row slots, which have any alignment.
 */
#pragma once

#include <cstring>

namespace support {

/// The T stored at `slot`, copied out byte by byte.
template <typename T>
T readSlot(const void* slot)
{
    T value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

}  // namespace support
