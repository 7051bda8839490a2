// A status vector copied with its strings.
#include "status/kept_status.h"

#include "status/status_words.h"

#include <cstring>

namespace fbquery::detail {

namespace {

/// True for the arguments whose word is the address of a terminated string.
bool pointsToText(ISC_STATUS kind)
{
    return kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state;
}

/// The address an argument's value word holds.
const char* textAt(ISC_STATUS word) { return reinterpret_cast<const char*>(word); }

}  // namespace

void KeptStatus::keep(const ISC_STATUS* vector)
{
    // First the bytes of every string (each with a terminator), so that the
    // text is laid out once and its addresses stay put.
    std::size_t bytes = 0;
    visitStatus(vector, [&bytes, vector](ISC_STATUS kind, ISC_STATUS value, int at) {
        if (pointsToText(kind)) {
            bytes += std::strlen(textAt(value)) + 1;
        } else if (kind == isc_arg_cstring) {
            bytes += static_cast<std::size_t>(vector[at + 1]) + 1;
        }
        return false;
    });
    std::string strings(bytes, '\0');
    // isc_arg_end is 0: the words after the last argument end the copy.
    ISC_STATUS words[ISC_STATUS_LENGTH] = {};
    // Where each copied string starts in `strings`, by the index of its word.
    std::size_t offsets[ISC_STATUS_LENGTH] = {};
    bool isAddress[ISC_STATUS_LENGTH] = {};
    std::size_t used = 0;
    visitStatus(vector, [&](ISC_STATUS kind, ISC_STATUS value, int at) {
        words[at] = kind;
        words[at + 1] = value;
        if (!pointsToText(kind) && kind != isc_arg_cstring) {
            return false;
        }
        const int addressAt = kind == isc_arg_cstring ? at + 2 : at + 1;
        const std::size_t length = kind == isc_arg_cstring ? static_cast<std::size_t>(value)
                                                           : std::strlen(textAt(value));
        std::memcpy(&strings[used], textAt(vector[addressAt]), length);
        offsets[addressAt] = used;
        isAddress[addressAt] = true;
        used += length + 1;
        return false;
    });
    // A short text lives inside the string object: addresses are taken once
    // it is where it stays.
    strings_.swap(strings);
    for (int i = 0; i < ISC_STATUS_LENGTH; ++i) {
        words_[i] = isAddress[i] ? reinterpret_cast<ISC_STATUS>(&strings_[offsets[i]]) : words[i];
    }
}

}  // namespace fbquery::detail
