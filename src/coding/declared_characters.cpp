// Character widths of Firebird's multi-byte character sets, for cutting the
// client's padding off a CHAR value.
#include "coding/declared_characters.h"

namespace fbquery::detail {

namespace {

/// How the sets encode a character, each by its first byte (and, for
/// GB18030, its second).
enum class Encoding { OneByte, Utf8, ShiftJis, EucJp, Euc, LeadByte, Gb18030 };

struct CharacterSet {
    int id;
    int bytesPerCharacter;
    Encoding encoding;
};

// The sets of more than one byte per character, as RDB$CHARACTER_SETS lists
// them (RDB$BYTES_PER_CHARACTER).
constexpr CharacterSet multiByteSets[] = {
    {3, 3, Encoding::Utf8},       // UNICODE_FSS
    {4, 4, Encoding::Utf8},       // UTF8
    {5, 2, Encoding::ShiftJis},   // SJIS_0208
    {6, 2, Encoding::EucJp},      // EUCJ_0208
    {44, 2, Encoding::Euc},       // KSC_5601
    {56, 2, Encoding::LeadByte},  // BIG_5
    {57, 2, Encoding::Euc},       // GB_2312
    {67, 2, Encoding::LeadByte},  // GBK
    {68, 2, Encoding::ShiftJis},  // CP943C
    {69, 4, Encoding::Gb18030},   // GB18030
};

const CharacterSet* find(int id)
{
    for (const CharacterSet& set : multiByteSets) {
        if (set.id == id) {
            return &set;
        }
    }
    return nullptr;
}

/// Bytes of the character starting at `at`; at least 1, so that bytes the
/// set would not start a character with are passed over one at a time.
std::size_t characterLength(Encoding encoding, const char* at, std::size_t left)
{
    const auto first = static_cast<unsigned char>(at[0]);
    if (first < 0x80) {
        return 1;
    }
    switch (encoding) {
    case Encoding::Utf8: return first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    case Encoding::ShiftJis:
        // 0xA1-0xDF are the one-byte half-width katakana.
        return (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC) ? 2 : 1;
    case Encoding::EucJp: return first == 0x8F ? 3 : 2;
    case Encoding::Euc: return 2;
    case Encoding::LeadByte: return first >= 0x81 && first <= 0xFE ? 2 : 1;
    case Encoding::Gb18030:
        if (first < 0x81 || first > 0xFE) {
            return 1;
        }
        return left >= 2 && at[1] >= '0' && at[1] <= '9' ? 4 : 2;
    case Encoding::OneByte: return 1;
    }
    return 1;
}

}  // namespace

std::size_t declaredCharactersBytes(const char* bytes, std::size_t length, int characterSet)
{
    const CharacterSet* const set = find(characterSet);
    if (set == nullptr) {
        return length;
    }
    const std::size_t declared = length / static_cast<std::size_t>(set->bytesPerCharacter);
    std::size_t at = 0;
    for (std::size_t characters = 0; characters < declared && at < length; ++characters) {
        at += characterLength(set->encoding, bytes + at, length - at);
    }
    return at < length ? at : length;
}

}  // namespace fbquery::detail
