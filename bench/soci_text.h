// How the SOCI peer writes the values SOCI hands it as text: std::to_chars in
// its shortest form for numbers, ISO 8601 for the std::tm of dates and times.
#pragma once

#include <charconv>
#include <ctime>
#include <string>

namespace bench::soci_text {

/// Room any of the number writers needs.
inline constexpr int numberRoom = 32;

template <typename T>
void appendNumber(std::string& out, T value)
{
    char buf[numberRoom];
    out.append(buf, std::to_chars(buf, buf + numberRoom, value).ptr);
}

/// Two digits, zero-padded; values are 0..99 for every std::tm field written.
inline char* putTwo(char* out, int value)
{
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

/// YYYY-MM-DD (Firebird's dates lie in the years 1 to 9999).
inline char* putIsoDate(char* out, const std::tm& t)
{
    const int year = t.tm_year + 1900;
    out = putTwo(out, year / 100);
    out = putTwo(out, year % 100);
    *out++ = '-';
    out = putTwo(out, t.tm_mon + 1);
    *out++ = '-';
    return putTwo(out, t.tm_mday);
}

/// HH:MM:SS (std::tm has no fraction of a second).
inline char* putIsoTime(char* out, const std::tm& t)
{
    out = putTwo(out, t.tm_hour);
    *out++ = ':';
    out = putTwo(out, t.tm_min);
    *out++ = ':';
    return putTwo(out, t.tm_sec);
}

inline void appendDate(std::string& out, const std::tm& t)
{
    char buf[numberRoom];
    out.append(buf, putIsoDate(buf, t));
}

inline void appendTime(std::string& out, const std::tm& t)
{
    char buf[numberRoom];
    out.append(buf, putIsoTime(buf, t));
}

/// YYYY-MM-DD HH:MM:SS
inline void appendTimestamp(std::string& out, const std::tm& t)
{
    char buf[numberRoom];
    char* end = putIsoDate(buf, t);
    *end++ = ' ';
    out.append(buf, putIsoTime(end, t));
}

}  // namespace bench::soci_text
