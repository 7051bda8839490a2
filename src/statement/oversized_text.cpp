// The refusal of text that no marker but a BLOB can take: the server's own
// report for a value too long for its column, with the lengths it would give.
#include "statement/oversized_text.h"

#include <cstring>

namespace fbquery {

namespace detail {
namespace {

// Firebird's character set ids whose characters take more than one byte.
constexpr int unicodeFss = 3;
constexpr int utf8 = 4;
constexpr int gb18030 = 69;
constexpr int doubleByteSets[] = {5, 6, 44, 56, 57, 67, 68};  // SJIS ... CP943C

int characterSetOf(const Marker& marker)
{
    // The collation, if any, is in the high byte.
    return marker.subtype & 0xFF;
}

bool isCharacterText(const Marker& marker)
{
    const int code = marker.type & ~1;
    return code == SQL_TEXT || code == SQL_VARYING;
}

int bytesPerCharacter(int characterSet)
{
    if (characterSet == unicodeFss) {
        return 3;
    }
    if (characterSet == utf8 || characterSet == gb18030) {
        return 4;
    }
    for (const int set : doubleByteSets) {
        if (characterSet == set) {
            return 2;
        }
    }
    return 1;
}

/// The code points of well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing past U+10FFFF); false when the bytes are not.
bool countUtf8(std::string_view text, std::size_t& characters)
{
    characters = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else if (lead >= 0x80) {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
        ++characters;
    }
    return true;
}

/// The longest text the server converts to a value of the marker's kind, as
/// its report for a longer one gives it (Firebird 3): a number's, and that of
/// a date, a time or a boolean; 0 for a kind whose figure is not known here.
ISC_STATUS longestConvertedText(const Marker& marker)
{
    switch (marker.type & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE: return 52;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
    case SQL_BOOLEAN: return 102;
    default: return 0;
    }
}

void fill(ISC_STATUS* vector, const ISC_STATUS* words, std::size_t count)
{
    std::memcpy(vector, words, count * sizeof *words);
}

}  // namespace

void reportOversizedText(ISC_STATUS* vector, const Marker& marker, std::string_view text)
{
    auto expected = static_cast<ISC_STATUS>(longestSentText);
    auto actual = static_cast<ISC_STATUS>(text.size());
    if (isCharacterText(marker)) {
        const int set = characterSetOf(marker);
        expected = marker.length / bytesPerCharacter(set);
        const bool unicode = set == utf8 || set == unicodeFss;
        std::size_t characters = 0;
        if (unicode && !countUtf8(text, characters)) {
            const ISC_STATUS malformed[]
                = {isc_arg_gds, isc_dsql_error, isc_arg_gds,          isc_sqlerr, isc_arg_number,
                   -303,        isc_arg_gds,    isc_malformed_string, isc_arg_end};
            fill(vector, malformed, sizeof malformed / sizeof malformed[0]);
            return;
        }
        if (unicode) {
            actual = static_cast<ISC_STATUS>(characters);
        }
    } else if (longestConvertedText(marker) > 0) {
        // Too long for a number (or a date): say so as the server does, not
        // with the longest SQL text, which no number comes near.
        expected = longestConvertedText(marker);
    }
    const ISC_STATUS truncated[]
        = {isc_arg_gds, isc_dsql_error,   isc_arg_gds,      isc_sqlerr,  isc_arg_number,
           -303,        isc_arg_gds,      isc_arith_except, isc_arg_gds, isc_string_truncation,
           isc_arg_gds, isc_trunc_limits, isc_arg_number,   expected,    isc_arg_number,
           actual,      isc_arg_end};
    static_assert(sizeof truncated / sizeof truncated[0] <= ISC_STATUS_LENGTH);
    fill(vector, truncated, sizeof truncated / sizeof truncated[0]);
}

}  // namespace detail

}  // namespace fbquery
