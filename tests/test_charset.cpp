// Database::connect with a connection character set: the parameter block the
// client receives, the limits and the release of that block, and text written
// and read through UTF8, WIN1252 and ISO8859_1 columns of a UTF8 database.
#include "attachment.h"
#include "client_faults.h"
#include "committed_scalar.h"
#include "database_fixtures.h"
#include "parameter_block.h"
#include "row_names.h"
#include "scratch_database.h"
#include "test_target.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace fbquery;

namespace {

using fbtest::ClientCall;
namespace faults = fbtest::faults;

// UTF-8 of 'é€' and 'éü', and the WIN1252 and ISO8859_1 bytes of the same characters.
const std::string eEuro = "\xC3\xA9\xE2\x82\xAC";
// The euro sign does not exist in ISO8859_1, so the column of that set is tested with 'ü' in its
// place. In UTF-8 this text takes four bytes and eEuro five.
const std::string eUmlaut = "\xC3\xA9\xC3\xBC";
const std::string eEuroWin1252 = "\xE9\x80";
const std::string eUmlautLatin1 = "\xE9\xFC";

/// The block connect() builds, then the connection character set.
std::vector<unsigned char> expectedDpb(const std::string& user, const std::string& password,
                                       const std::string& characterSet)
{
    support::ParameterBlock block;
    block.integer(isc_dpb_sweep_interval, 16384);
    // Through the server connect() bounds the connection (docs/connecting.md).
    if (fbtest::isServer()) {
        block.integer(isc_dpb_connect_timeout, defaultConnectTimeout);
    }
    return block.text(isc_dpb_user_name, user)
        .text(isc_dpb_password, password)
        .text(isc_dpb_lc_ctype, characterSet)
        .unsignedBytes();
}

// Usable after any connect(), successful or not: a zero handle means there is nothing to detach.
// Otherwise the detach itself is checked, a zero in statusVector[1] meaning success.
void disconnectIfAttached(Database& db)
{
    if (db.dbHandle != 0) {
        db.disconnect();
        EXPECT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
    }
}

// Checks for a refusal made before the client is asked: one error code followed directly by the
// end marker, no handle and no attach call. The call count covers everything since the counters
// were last reset, so an earlier successful connect in the same test would make this fail.
void expectRefusedWithoutAttaching(const Database& db)
{
    EXPECT_EQ(db.statusVector[0], isc_arg_gds);
    EXPECT_EQ(db.statusVector[1], isc_bad_dpb_content);
    EXPECT_EQ(db.statusVector[2], isc_arg_end);
    EXPECT_EQ(db.dbHandle, 0u);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 0);
}

class CharacterSetConnect : public fbtest::DatabaseTest {};

// A connection character set given to connect().
struct CharacterSet {
    const char* name;
    // An owning string, because some rows build their name at run time, such as the one of
    // maxCharacterSetLength characters.
    std::string characterSet;
};

void PrintTo(const CharacterSet& c, std::ostream* out) { *out << c.name; }

// The names the engine knows, spelled as a program may spell them.
// clang-format off
const CharacterSet knownCharacterSets[] = {
    {"Utf8", "UTF8"},
    {"Win1252", "WIN1252"},
    {"Iso8859_1", "ISO8859_1"},
    {"None", "NONE"},
    {"LowerCaseUtf8", "utf8"},
};
// clang-format on

class CharacterSetBlock : public CharacterSetConnect,
                          public ::testing::WithParamInterface<CharacterSet> {};

// Connects twice, first without and then with a character set, and compares the two recorded
// blocks. Neither result is checked, because the row made of X's names no real character set; the
// block is recorded whether or not the engine accepts it.
TEST_P(CharacterSetBlock, IsTheThreeArgumentBlockWithTheCharacterSetAfterIt)
{
    const std::string& name = GetParam().characterSet;
    Database plain{};
    (void)plain.connect(user().c_str(), password().c_str(), path().c_str());
    // Copied before the second connect, which replaces the recorded block.
    const std::vector<unsigned char> plainBlock = faults::lastDpb();
    disconnectIfAttached(plain);
    // Clears the first connect's attach from the counters, so that the count of 1 below belongs to
    // the second connect alone.
    faults::reset();
    Database db{};
    (void)db.connect(user().c_str(), password().c_str(), path().c_str(), name.c_str());
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
    const std::vector<unsigned char> block = faults::lastDpb();
    EXPECT_EQ(block, expectedDpb(user(), password(), name));
    // Must be fatal: the std::equal below takes no end for the second range and would read past a
    // block shorter than the plain one.
    ASSERT_GT(block.size(), plainBlock.size());
    EXPECT_TRUE(std::equal(plainBlock.begin(), plainBlock.end(), block.begin()))
        << "the three-argument block is not where it starts";
    disconnectIfAttached(db);
}

INSTANTIATE_TEST_SUITE_P(Known, CharacterSetBlock, ::testing::ValuesIn(knownCharacterSets),
                         fbtest::RowName{});
// The upper edge of the accepted length: a name this long must still reach the client unshortened.
// The first length refused without an attach is covered by the 32-character row of refusedTexts.
INSTANTIATE_TEST_SUITE_P(Longest, CharacterSetBlock,
                         ::testing::Values(CharacterSet{"OfTheLongestLength",
                                                        std::string(maxCharacterSetLength, 'X')}),
                         fbtest::RowName{});

class CharacterSetAttach : public CharacterSetConnect,
                           public ::testing::WithParamInterface<CharacterSet> {};

// The counterpart of the block test: here the engine must accept the name, including the
// lower-case spelling. connect() returns true on failure, hence EXPECT_FALSE.
TEST_P(CharacterSetAttach, KnownNamesAttach)
{
    Database db{};
    EXPECT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str(),
                            GetParam().characterSet.c_str()))
        << db.errorText();
    EXPECT_NE(db.dbHandle, 0u);
    disconnectIfAttached(db);
}

INSTANTIATE_TEST_SUITE_P(Known, CharacterSetAttach, ::testing::ValuesIn(knownCharacterSets),
                         fbtest::RowName{});

// A name the engine refuses, and the reason its error gives after the client's.
struct RefusedName {
    const char* name;
    std::string characterSet;
    // Only the second line of the error text; the test puts the general first line before it.
    std::string reason;
};

void PrintTo(const RefusedName& c, std::ostream* out) { *out << c.name; }

class CharacterSetRefused : public CharacterSetConnect,
                            public ::testing::WithParamInterface<RefusedName> {};

// Follows a name that passes the length check and is turned down by the engine. The single attach
// call and the second error code separate this from a refusal by connect() itself, which carries
// the same first code, isc_bad_dpb_content.
TEST_P(CharacterSetRefused, NamesTheServerRefusesFailWithTheClientsError)
{
    const RefusedName& c = GetParam();
    Database db{};
    EXPECT_TRUE(
        db.connect(user().c_str(), password().c_str(), path().c_str(), c.characterSet.c_str()));
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1) << "the client was not asked";
    EXPECT_EQ(db.dbHandle, 0u);
    EXPECT_EQ(db.statusVector[1], isc_bad_dpb_content);
    // A status vector alternates argument kinds and values, so index 3 is where a second code
    // stands. A refusal by connect() ends at index 2 instead.
    EXPECT_NE(db.statusVector[3], 0) << "no second code: the library's refusal";
    // errorText joins the messages of the vector with a newline, the general one first and the
    // reason after it.
    EXPECT_EQ(db.errorText(), "bad parameters on attach or create database\n" + c.reason);
    EXPECT_EQ(db.sqlState(), "2C000");
}

// Three ways to be refused by the engine: a short unknown name, an unknown one of 31 characters,
// which is still passed on, and OCTETS, which exists but cannot serve an attachment. The reasons
// are compared literally, so the engine's wording, "a attachment" included, has to stay as it is.
const RefusedName refusedNames[] = {
    {"NoSuch", "NOSUCH", "CHARACTER SET NOSUCH is not defined"},
    {"Undefined31Characters", std::string(31, 'Q'),
     "CHARACTER SET " + std::string(31, 'Q') + " is not defined"},
    {"Octets", "OCTETS", "CHARACTER SET OCTETS cannot be used as a attachment character set"},
};

INSTANTIATE_TEST_SUITE_P(Names, CharacterSetRefused, ::testing::ValuesIn(refusedNames),
                         fbtest::RowName{});

// Lengths of user, password and path of one connect(), 0 standing for the
// test's own, and the character set, none for a null pointer.
struct RefusedText {
    const char* name;
    std::size_t userLength;
    std::size_t passwordLength;
    std::size_t pathLength;
    // An empty optional becomes a null pointer, which is a different input from an empty string.
    std::optional<std::string> characterSet;
};

void PrintTo(const RefusedText& c, std::ostream* out) { *out << c.name; }

class CharacterSetRefusedText : public CharacterSetConnect,
                                public ::testing::WithParamInterface<RefusedText> {};

TEST_P(CharacterSetRefusedText, LongEmptyOrAbsentTextAttachesNothing)
{
    const RefusedText& c = GetParam();
    const std::string caseUser = c.userLength > 0 ? std::string(c.userLength, 'U') : user();
    const std::string casePassword
        = c.passwordLength > 0 ? std::string(c.passwordLength, 'p') : password();
    const std::string casePath = c.pathLength > 0 ? std::string(c.pathLength, 'd') : path();
    Database db{};
    EXPECT_TRUE(db.connect(caseUser.c_str(), casePassword.c_str(), casePath.c_str(),
                           c.characterSet ? c.characterSet->c_str() : nullptr));
    expectRefusedWithoutAttaching(db);
}

const RefusedText refusedTexts[] = {
    {"Name32Characters", 0, 0, 0, std::string(32, 'U')},
    {"Name4000Characters", 0, 0, 0, std::string(4000, 'U')},
    {"NoName", 0, 0, 0, std::nullopt},
    {"EmptyName", 0, 0, 0, std::string()},
    {"User32Characters", 32, 0, 0, "UTF8"},
    {"Password32Characters", 0, 32, 0, "UTF8"},
    {"Path128Characters", 0, 0, 128, "UTF8"},
};

INSTANTIATE_TEST_SUITE_P(Texts, CharacterSetRefusedText, ::testing::ValuesIn(refusedTexts),
                         fbtest::RowName{});

// One connect() with a character set, and whether the attach fails at the client.
struct ReleasedBlock {
    const char* name;
    const char* characterSet;
    // When set, the attach is made to fail at the client with a network error before the engine
    // can judge the name.
    bool attachFault;
};

void PrintTo(const ReleasedBlock& c, std::ostream* out) { *out << c.name; }

class CharacterSetReleased : public CharacterSetConnect,
                             public ::testing::WithParamInterface<ReleasedBlock> {};

TEST_P(CharacterSetReleased, BlocksAreReleased)
{
    const ReleasedBlock& c = GetParam();
    if (c.attachFault) {
        faults::failCall(ClientCall::AttachDatabase, isc_network_error);
    }
    Database db{};
    (void)db.connect(user().c_str(), password().c_str(), path().c_str(), c.characterSet);
    EXPECT_EQ(faults::calls(ClientCall::Malloc), faults::calls(ClientCall::FreeMemory))
        << "blocks malloc'd by connect() and not freed";
    // The library's own block: none of the client's to hand back with isc_free.
    ASSERT_NE(faults::lastDpbAddress(), nullptr);
    EXPECT_EQ(faults::timesFreed(faults::lastDpbAddress()), 0);
    EXPECT_EQ(faults::calls(ClientCall::Free), 0);
    disconnectIfAttached(db);
}

// One row for each way out of the attach call: success, refusal by the engine and failure at the
// client.
const ReleasedBlock releasedBlocks[] = {
    {"Attached", "UTF8", false},
    {"EngineRefusedTheName", "NOSUCH", false},
    {"AttachFailedAtTheClient", "UTF8", true},
};

INSTANTIATE_TEST_SUITE_P(Connects, CharacterSetReleased, ::testing::ValuesIn(releasedBlocks),
                         fbtest::RowName{});

// With malloc failing there is no block to hand over, so connect() must report exhausted memory
// and stop before the attach. It must not fall back to attaching without the character set.
TEST_F(CharacterSetConnect, BlockThatCannotBeAllocatedAttachesNothing)
{
    faults::failCall(ClientCall::Malloc, 0);
    Database db{};
    EXPECT_TRUE(db.connect(user().c_str(), password().c_str(), path().c_str(), "UTF8"));
    EXPECT_EQ(db.statusVector[1], isc_virmemexh);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 0);
}

// ---------------------------------------------------------------------------
// A UTF8 database with columns of three character sets

class Utf8Database : public ::testing::Test {
protected:
    // W is wider than two characters need because one test stores the five bytes of eEuro there as
    // five characters. CW is a fixed-length CHAR, which shows how padding is counted.
    void SetUp() override
    {
        database.emplace(fbtest::databaseLocation(fbtest::uniqueDatabaseName()),
                         fbtest::credentials(), "UTF8");
        ASSERT_TRUE(database->created());
        ASSERT_TRUE(database->exec("create table T (K integer, U varchar(4) character set UTF8,"
                                   " W varchar(8) character set WIN1252,"
                                   " L varchar(4) character set ISO8859_1,"
                                   " CW char(3) character set WIN1252)"));
    }

    // Both attachments are finished before the scratch database object they connect to is
    // destroyed. The order matters when another session is added here.
    void TearDown() override
    {
        utf8.finish();
        none.finish();
        database.reset();
    }

    /// Connects `session` with the character set, or with the three-argument
    /// connect when there is none; a Query bound to it.
    Query& connect(fbtest::Attachment& session, const char* characterSet)
    {
        Database& db = session.database();
        // The two forms are not interchangeable: a null character set given to the four-argument
        // connect is refused, so its absence has to select the three-argument call.
        const bool failed = characterSet == nullptr
                                ? db.connect(database->user().c_str(), database->password().c_str(),
                                             database->path().c_str())
                                : db.connect(database->user().c_str(), database->password().c_str(),
                                             database->path().c_str(), characterSet);
        // Non-fatal because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns a reference.
        EXPECT_FALSE(failed) << db.errorText();
        return session.bind();
    }

    // The assertion ends only this helper, not the test that called it; a test goes on to its next
    // statement after a failed run().
    static void run(Query& query, const std::string& sql)
    {
        ASSERT_FALSE(query.execute(sql)) << sql << ": " << fbtest::statusText(query.statusVector);
    }

    /// The lengths the server counts for row `key`: characters and bytes of U, W and L.
    std::vector<long long> lengths(int key) const
    {
        // Filled column by column, characters before bytes, which gives the order U chars, U
        // bytes, W chars, W bytes, L chars, L bytes.
        std::vector<long long> counted;
        for (const char* column : {"U", "W", "L"}) {
            for (const char* function : {"char_length", "octet_length"}) {
                const std::optional<long long> value = fbtest::committedScalar(
                    *database, std::string("select ") + function + "(" + column
                                   + ") from T where K = " + std::to_string(key));
                // No length is negative, so -1 marks a missing value and keeps the later counts in
                // their places.
                counted.push_back(value.value_or(-1));
            }
        }
        return counted;
    }

    std::optional<fbtest::ScratchDatabase> database;
    // Holds the session opened with UTF8; the one below holds the session opened without a
    // character set. A test may use both at once, one to write and one to read.
    fbtest::Attachment utf8;
    fbtest::Attachment none;
};

// Asks the server for lengths instead of reading the text back, since a wrong conversion on the
// way in could be undone on the way out. In U, 'é€' is 2 characters and 2 + 3 = 5 bytes; W and L
// each hold 2 characters in 2 bytes.
TEST_F(Utf8Database, TextWrittenThroughUtf8IsStoredAsTheCharactersMeant)
{
    Query& query = connect(utf8, "UTF8");
    run(query, "insert into T values (1, '" + eEuro + "', '" + eEuro + "', '" + eUmlaut + "', '"
                   + eEuro + "')");
    // Two characters each; two bytes each in the single-byte sets.
    EXPECT_EQ(lengths(1), (std::vector<long long>{2, 5, 2, 2, 2, 2}));
}

TEST_F(Utf8Database, Utf8ConnectionReadsEverySetAsUtf8)
{
    Query& writer = connect(utf8, "UTF8");
    run(writer, "insert into T values (1, '" + eEuro + "', '" + eEuro + "', '" + eUmlaut + "', '"
                    + eEuro + "')");
    run(writer, "select U, W, L, CW from T");
    ASSERT_TRUE(writer.fetch()) << fbtest::statusText(writer.statusVector);
    EXPECT_EQ(writer.text(0), eEuro);
    EXPECT_EQ(writer.text(1), eEuro);
    EXPECT_EQ(writer.text(2), eUmlaut);
    // CHAR(3) holds 'é€ ': three characters, which the client pads to the four
    // bytes a UTF-8 character may take; text() gives the three.
    EXPECT_EQ(writer.sqlda->sqlvar[3].sqllen, 12);
    EXPECT_EQ(writer.text(3), eEuro + " ");
    EXPECT_EQ(writer.get<std::string>(3), eEuro + " ");
}

// Every character set of more than one byte a character (RDB$CHARACTER_SETS)
// and one of one byte: a CHAR(5) value is its five declared characters, the
// client's padding cut, read through UTF8 and in the column's own set.
TEST_F(Utf8Database, ACharValueIsItsDeclaredCharactersInEveryCharacterSet)
{
    // 日本 in UTF-8, and its bytes in the other sets: two characters of two bytes.
    const std::string nippon = "\xE6\x97\xA5\xE6\x9C\xAC";
    const struct {
        const char* set;
        std::size_t nipponBytes;  ///< in the set itself
    } sets[] = {{"UTF8", 6},     {"UNICODE_FSS", 6}, {"SJIS_0208", 4}, {"EUCJ_0208", 4},
                {"KSC_5601", 4}, {"BIG_5", 4},       {"GB_2312", 4},   {"GBK", 4},
                {"CP943C", 4},   {"GB18030", 4},     {"WIN1252", 0}};
    std::string columns;
    std::string names;
    for (const auto& c : sets) {
        columns += std::string(", C_") + c.set + " char(5) character set " + c.set;
        names += std::string(names.empty() ? "" : ", ") + "C_" + c.set;
    }
    ASSERT_TRUE(database->exec("create table F (K integer" + columns + ")"));
    Query& writer = connect(utf8, "UTF8");
    std::string values = "1";
    std::string wide = "2";
    for (const auto& c : sets) {
        values += ", 'ab'";
        wide += c.nipponBytes > 0 ? ", '" + nippon + "'" : std::string(", 'ab'");
    }
    run(writer, "insert into F values (" + values + ")");
    run(writer, "insert into F values (" + wide + ")");
    run(writer, "select " + names + " from F order by K");
    ASSERT_TRUE(writer.fetch()) << fbtest::statusText(writer.statusVector);
    for (int i = 0; i < writer.columnCount(); ++i) {
        EXPECT_EQ(writer.text(i), "ab   ") << sets[i].set;
        EXPECT_EQ(writer.get<std::string>(i), "ab   ") << sets[i].set;
    }
    ASSERT_TRUE(writer.fetch()) << fbtest::statusText(writer.statusVector);
    for (int i = 0; i < writer.columnCount(); ++i) {
        const std::string expected = sets[i].nipponBytes > 0 ? nippon + "   " : "ab   ";
        EXPECT_EQ(writer.text(i), expected) << sets[i].set << " through UTF8";
        EXPECT_EQ(writer.get<std::string>(i), expected) << sets[i].set << " through UTF8";
    }
    // Without a connection character set each column comes in its own set.
    Query& reader = connect(none, nullptr);
    run(reader, "select " + names + " from F where K = 2");
    ASSERT_TRUE(reader.fetch()) << fbtest::statusText(reader.statusVector);
    for (int i = 0; i < reader.columnCount(); ++i) {
        const std::size_t bytes = sets[i].nipponBytes > 0 ? sets[i].nipponBytes : 2;
        const std::optional<std::string> text = reader.text(i);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->size(), bytes + 3) << sets[i].set;
        EXPECT_EQ(text->substr(bytes), "   ") << sets[i].set;
        EXPECT_EQ(reader.get<std::string>(i), text) << sets[i].set;
    }
}

// Writes through one attachment and reads through the other, so the row is visible only because
// the insert has been committed. U comes back unchanged as its stored form already is UTF-8, while
// W and L come back as single bytes, E9 80 and E9 FC.
TEST_F(Utf8Database, ConnectionWithoutCharacterSetSeesTheStoredBytes)
{
    Query& writer = connect(utf8, "UTF8");
    run(writer, "insert into T values (1, '" + eEuro + "', '" + eEuro + "', '" + eUmlaut + "', '"
                    + eEuro + "')");
    Query& reader = connect(none, nullptr);
    run(reader, "select U, W, L from T");
    ASSERT_TRUE(reader.fetch()) << fbtest::statusText(reader.statusVector);
    EXPECT_EQ(reader.text(0), eEuro);
    EXPECT_EQ(reader.text(1), eEuroWin1252);
    EXPECT_EQ(reader.text(2), eUmlautLatin1);
}

TEST_F(Utf8Database, UtfEightWrittenWithoutCharacterSetIsStoredByteForByte)
{
    // What the connection character set is for: without it, each byte of the
    // UTF-8 text becomes a WIN1252 character of its own.
    Query& writer = connect(none, nullptr);
    run(writer, "insert into T (K, W) values (2, '" + eEuro + "')");
    // Five characters where two were meant: the UTF-8 bytes C3 A9 E2 82 AC were each taken as one
    // WIN1252 character.
    EXPECT_EQ(fbtest::committedScalar(*database, "select char_length(W) from T where K = 2"), 5);
    Query& reader = connect(utf8, "UTF8");
    run(reader, "select W from T where K = 2");
    ASSERT_TRUE(reader.fetch()) << fbtest::statusText(reader.statusVector);
    // Reading through UTF8 encodes each of those five characters again, in 2, 2, 2, 3 and 2 bytes:
    // C3 becomes C3 83, and 82, a low quotation mark in WIN1252, becomes E2 80 9A.
    EXPECT_EQ(reader.text(0), "\xC3\x83\xC2\xA9\xC3\xA2\xE2\x80\x9A\xC2\xAC");  // "Ã©â‚¬"
}

}  // namespace
