// DECFLOAT text through the client's IDecFloat16/34: no decimal floating-point
// arithmetic of our own.
#include "coding/decfloat_text.h"

#include "coding/client_utilities.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace fbquery::detail {

namespace {

/// FB_DEC16 and FB_DEC34: the value as 64-bit words, as the client takes it.
template <unsigned Size>
struct DecFloatWords {
    // One word for the 8 bytes of DECFLOAT(16), two for the 16 bytes of DECFLOAT(34).
    std::uint64_t words[Size / 8];
};

template <unsigned Size>
std::string decFloatText(const unsigned char* value, bool wide, unsigned room)
{
    DecFloatWords<Size> words;
    // Copied bytewise, since `value` may not be aligned for 64-bit words.
    std::memcpy(words.words, value, Size);
    char text[decFloatTextRoom34] = {};
    // call() builds the client function's type from these argument types, so each must be exactly
    // what the client declares; hence the cast to a pointer to const.
    ClientUtilities::instance().callDecFloat(wide, decFloatToString, "a DECFLOAT value to text",
                                             static_cast<const DecFloatWords<Size>*>(&words), room,
                                             &text[0]);
    // Bounded by `room`, so the read ends there even without a terminating zero.
    return std::string(text, strnlen(text, room));
}

template <unsigned Size>
void parseDecFloat(std::string_view text, unsigned char* value, bool wide)
{
    // The client reads up to a zero byte, which a string_view need not have.
    const std::string terminated(text);
    // The client would stop at an inner zero and silently take "1", a zero byte and "5" as 1.
    if (terminated.find('\0') != std::string::npos) {
        throw std::invalid_argument("a DECFLOAT text holds a zero byte");
    }
    DecFloatWords<Size> words{};
    ClientUtilities::instance().callDecFloat(wide, decFloatFromString, "text to DECFLOAT",
                                             terminated.c_str(), &words);
    // Reached only on success, as a failed conversion throws above; `value` then keeps its old
    // bytes.
    std::memcpy(value, words.words, Size);
}

}  // namespace

std::string decFloat16Text(const unsigned char* value)
{
    // The size, the flag and the room must all name the same width.
    return decFloatText<decFloat16Size>(value, false, decFloatTextRoom16);
}

std::string decFloat34Text(const unsigned char* value)
{
    return decFloatText<decFloat34Size>(value, true, decFloatTextRoom34);
}

void parseDecFloat16(std::string_view text, unsigned char* value)
{
    parseDecFloat<decFloat16Size>(text, value, false);
}

void parseDecFloat34(std::string_view text, unsigned char* value)
{
    parseDecFloat<decFloat34Size>(text, value, true);
}

}  // namespace fbquery::detail
