/**
 * @file check.h
 * @brief How the fuzz target reports a broken invariant: a line naming it and
 *        the active input's column and placement on stderr, then abort(), which
 *        libFuzzer and ctest both take as a failure.
 */
#pragma once

#include <cstddef>
#include <cstring>

namespace fuzz {

/// `detail`, when given, names the operation or value concerned.
[[noreturn]] void fail(const char* what, const char* detail = nullptr);

inline void check(bool holds, const char* what, const char* detail = nullptr)
{
    if (!holds) {
        fail(what, detail);
    }
}

/// Bit for bit, so that NaNs and signed zeros compare as stored.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// memcmp that also takes the null pointer of an empty range.
inline bool sameBytes(const char* a, const char* b, std::size_t count)
{
    return count == 0 || std::memcmp(a, b, count) == 0;
}

}  // namespace fuzz
