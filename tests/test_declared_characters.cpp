// The declared characters of a CHAR slot in each way Firebird's multi-byte
// character sets encode a character: what is kept of a value the client
// padded with blanks to the set's longest characters.
#include "row_names.h"

#include "coding/declared_characters.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace fbtest {
namespace {

struct Slot {
    const char* name;
    int characterSet;
    std::string value;  ///< the declared characters, the server's blanks among them
    std::size_t characters;
};

void PrintTo(const Slot& s, std::ostream* out) { *out << s.name; }

// Each value is `characters` characters; the slot is that many of the set's longest.
// clang-format off
const Slot slots[] = {
    {"Utf8OfEveryLength", 4, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 ", 5},
    {"UnicodeFss", 3, "\xC3\xA9\xE2\x82\xAC ", 3},
    {"ShiftJisKanjiAndHalfWidthKana", 5, "\x93\xFA\xB1" "a ", 4},
    {"Cp943c", 68, "\x93\xFA\x96\x7B ", 3},
    {"EucJpOfTwoAndThreeBytes", 6, "\xC6\xFC\x8F\xB0\xA1\x8E\xB1 ", 4},
    {"EucKr", 44, "\xC0\xCF" "b ", 3},
    {"Gb2312", 57, "\xC8\xD5 ", 2},
    {"Big5", 56, "\xA4\xE9\xA5\xBB", 2},
    {"Gbk", 67, "\x81\x40" "c  ", 4},
    {"Gb18030OfFourBytes", 69, "\x81\x30\x86\x30\xC8\xD5 ", 3},
    {"OneByteSetKeepsEveryByte", 53, "\xE9\x80  ", 4},
};
// clang-format on

class Slots : public ::testing::TestWithParam<Slot> {};

TEST_P(Slots, KeepTheDeclaredCharactersAndCutTheClientsPadding)
{
    const Slot& s = GetParam();
    const std::size_t width = s.characterSet == 53                          ? 1
                              : s.characterSet == 3                         ? 3
                              : s.characterSet == 4 || s.characterSet == 69 ? 4
                                                                            : 2;
    std::string padded = s.value;
    padded.resize(s.characters * width, ' ');
    EXPECT_EQ(
        fbquery::detail::declaredCharactersBytes(padded.data(), padded.size(), s.characterSet),
        s.value.size());
}

INSTANTIATE_TEST_SUITE_P(CharacterSets, Slots, ::testing::ValuesIn(slots), RowName{});

TEST(DeclaredCharacters, ABrokenCharacterAtTheEndStopsAtTheSlot)
{
    // A lead byte that promises more than the slot holds: EUC-JP's three-byte
    // characters in a set counted as two bytes a character.
    const std::string slot = "\x8F\xB0";
    EXPECT_EQ(fbquery::detail::declaredCharactersBytes(slot.data(), slot.size(), 6), 2u);
    EXPECT_EQ(fbquery::detail::declaredCharactersBytes(slot.data(), 0, 4), 0u);
}

}  // namespace
}  // namespace fbtest
