// Blob columns read into text in 80-byte segment reads: real blobs written by
// the engine or segment by segment, and reads, opens and closes answered or
// failed through the client seam.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "query_operations.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace fbquery;

namespace {

using fbtest::CallDeltas;
using fbtest::ClientCall;
using fbtest::Segment;
using support::noValueMessage;
using support::TextGetter;
namespace faults = fbtest::faults;

// Selects blob columns and checks what the Query getters make of them: the text, lastLength, word
// 1 of the status vector, and the open, read, close and cancel calls counted by CallDeltas. Tests
// first store and select a blob, then set up scripted reads or failures through faults, and only
// then call the getter that uses them up. A failed read keeps the bytes that came before it. A
// failed open, or a failed close after a complete read, gives no value: text getters throw
// std::logic_error, numeric ones return 0 and rawValue returns nullptr.
constexpr int blobIdLength = 8;

/// Distinct bytes, so that pieces out of order or repeated show.
std::string pattern(std::size_t length, char first = 'A')
{
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        // The period of 26 does not divide 80, so 80-byte pieces differ: with 'A', the first piece
        // begins with 'A' and the second, at index 80, with 'C' (80 % 26 = 2). None of the
        // starting letters used here produces a zero byte, which would end the text early.
        text[i] = static_cast<char>(first + static_cast<char>(i % 26));
    }
    return text;
}

std::string joined(const std::vector<std::string>& pieces)
{
    std::string text;
    for (const auto& piece : pieces) {
        text += piece;
    }
    return text;
}

// Called outside the fixture's members: GCC 12's vptr sanitizer miscompiles a
// member-function-pointer call made inside them.
std::string callGetter(Query& query, const TextGetter& getter, int index)
{
    return (query.*getter.get)(index);
}

class BlobRows : public fbtest::QueryTest {
protected:
    /// A one-row table whose blob column B holds `text`.
    void selectStoredBlob(const std::string& text)
    {
        // The text goes into the SQL literal unescaped, so it must not contain a single quote.
        ASSERT_TRUE(exec({"create table ONE (B blob sub_type text)",
                          "insert into ONE values ('" + text + "')"}));
        selectRow("select B from ONE");
        ASSERT_EQ(query->columnType(0), ColumnType::Blob);
    }

    /// The blob `id` read straight through the client in the Query's
    /// transaction: 0 and its bytes, or the failing call's code.
    ISC_STATUS readDirectly(ISC_QUAD id, std::string& text)
    {
        const faults::Untracked untracked;
        // A status vector of its own leaves the one the Query reports into untouched, so callers
        // can still compare the two results.
        ISC_STATUS_ARRAY vector{};
        isc_blob_handle blob = 0;
        // Opens the id in the Query's own transaction, so a row must have been selected before and
        // the transaction must still be open. The answer is then about the same blob the getter
        // saw.
        if (isc_open_blob(vector, &query->dbHandle, &query->trHandle, &blob, &id) != 0) {
            return vector[1];
        }
        char buffer[4096];
        unsigned short length = 0;
        // isc_segment means that the buffer was filled before the segment ended. Such a piece is
        // valid data and is appended like one that returns 0. The loop ends on isc_segstr_eof or
        // on a real error.
        while (isc_get_segment(vector, &blob, &length, sizeof buffer, buffer) == 0
               || vector[1] == isc_segment) {
            text.append(buffer, length);
        }
        // Kept aside because isc_close_blob below writes into the same vector.
        const ISC_STATUS readResult = vector[1];
        ISC_STATUS_ARRAY scratch{};
        // Anything but the end of the blob is a failure. The handle is then cancelled into a
        // scratch vector, so that the code returned is the read's and not the cancel's.
        if (readResult != isc_segstr_eof) {
            isc_cancel_blob(scratch, &blob);
            return readResult;
        }
        return isc_close_blob(vector, &blob) != 0 ? vector[1] : 0;
    }
};

/// Every handle the library opened was handed back exactly once.
void expectReleased(const CallDeltas& calls, int opened)
{
    EXPECT_EQ(calls(ClientCall::OpenBlob), opened);
    // Close and cancel are added up because either one gives a handle back. This does not suit a
    // close that fails: the failed call is counted too, so the close and the cancel after it make
    // 2 for one open. Those tests count the calls separately.
    EXPECT_EQ(calls(ClientCall::CloseBlob) + calls(ClientCall::CancelBlob), opened)
        << "close " << calls(ClientCall::CloseBlob) << ", cancel " << calls(ClientCall::CancelBlob);
}

// Passes only if the getter throws std::logic_error with the agreed message. An exception of
// another type leaves this function and fails the test that called it.
void expectNoValue(Query& query, int index, const char* operation, std::string (Query::*get)(int))
{
    try {
        (void)(query.*get)(index);
        ADD_FAILURE() << operation << " gave a text";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), noValueMessage) << operation;
    }
}

// ---------------------------------------------------------------------------
// Real blobs

struct StoredBlob {
    const char* name;
    std::vector<std::string> segments;  // empty: stored from `literal`
    // Used only when segments is empty, and placed between quotes in the INSERT, so it is the
    // engine that writes the blob.
    std::string literal;
    std::string text;  // what the text getters give
};

// The sizes sit around the 80-byte read. 81 bytes need a read of 80 and one of 1; a 4000-byte
// segment is exactly 50 reads, while 4001 bytes leave one byte for a 51st. In SegmentsAround80 the
// five segments take 1, 2, 1, 2 and 1 reads, so short pieces turn up in the middle of the text.
// The zero byte case gives its length, 3, so that "cd" is really stored behind the zero.
std::vector<StoredBlob> storedBlobs()
{
    const std::string hundred = pattern(100);
    return {
        {"Empty", {}, "", ""},
        {"Short", {}, "hello", "hello"},
        {"Exactly80Bytes", {}, pattern(80), pattern(80)},
        {"Of81Bytes", {}, pattern(81), pattern(81)},
        {"Of160Bytes", {}, pattern(160), pattern(160)},
        {"Of1000Bytes", {}, pattern(1000), pattern(1000)},
        {"OneShortSegment", {"abc"}, "", "abc"},
        {"SegmentsOf80",
         {pattern(80, 'a'), pattern(80, 'b'), pattern(80, 'c')},
         "",
         pattern(80, 'a') + pattern(80, 'b') + pattern(80, 'c')},
        {"Segments80And80And40",
         {pattern(80, 'a'), pattern(80, 'b'), pattern(40, 'c')},
         "",
         pattern(80, 'a') + pattern(80, 'b') + pattern(40, 'c')},
        {"SegmentsAround80",
         {"abc", hundred, pattern(79), pattern(81), "f"},
         "",
         joined({"abc", hundred, pattern(79), pattern(81), "f"})},
        {"LargeSegments",
         {pattern(4000, 'a'), pattern(4001, 'b'), pattern(17, 'c')},
         "",
         joined({pattern(4000, 'a'), pattern(4001, 'b'), pattern(17, 'c')})},
        {"ManyOneByteSegments", std::vector<std::string>(300, "x"), "", std::string(300, 'x')},
        {"ZeroByteEndsTheText", {"ab", std::string("\0cd", 3)}, "", "ab"},
    };
}

void PrintTo(const StoredBlob& blob, std::ostream* out) { *out << blob.name; }

class StoredBlobRows : public BlobRows, public ::testing::WithParamInterface<StoredBlob> {};

TEST_P(StoredBlobRows, ComeBackWhole)
{
    const StoredBlob& blob = GetParam();
    ASSERT_TRUE(exec("create table BLOBS (B blob sub_type text)"));
    // An empty list selects the literal. The other rows are written segment by segment, which
    // fixes where the segment boundaries fall.
    if (blob.segments.empty()) {
        ASSERT_TRUE(exec("insert into BLOBS values ('" + blob.literal + "')"));
    } else {
        ASSERT_TRUE(insertBlobSegments("insert into BLOBS values (?)", blob.segments));
    }
    selectRow("select B from BLOBS");
    ASSERT_EQ(query->sqlda->sqlvar[0].sqllen, blobIdLength);
    for (const auto& getter : support::textGettersAndAsString) {
        SCOPED_TRACE(getter.name);
        const CallDeltas calls;
        // A value no getter should leave behind, so that one which forgets to set lastLength is
        // noticed.
        query->lastLength = -1;
        EXPECT_EQ(callGetter(*query, getter, 0), blob.text);
        // The length reported is that of the 8-byte blob id in the row, not the number of bytes in
        // the text.
        EXPECT_EQ(query->lastLength, blobIdLength);
        EXPECT_EQ(status()[1], 0);
        expectReleased(calls, 1);
        // After a complete read the handle has to go back through a close; a cancel would also
        // satisfy expectReleased.
        EXPECT_EQ(calls(ClientCall::CancelBlob), 0);
        // An empty blob needs a read as well, the one that reports its end.
        EXPECT_GE(calls(ClientCall::GetSegment), 1);
    }
    // The numeric getters read the blob too, and give 0 for it.
    const CallDeltas calls;
    EXPECT_EQ(query->getShort(0), 0);
    EXPECT_EQ(query->getLong(0), 0);
    EXPECT_EQ(query->getInt64(0), 0);
    EXPECT_EQ(query->getFloat(0), 0.0f);
    EXPECT_EQ(query->getDouble(0), 0.0);
    EXPECT_EQ(query->getArray(0), 0);
    EXPECT_EQ(query->lastLength, blobIdLength);
    // Six getters make six opens: no getter reuses what an earlier one read.
    expectReleased(calls, 6);
    EXPECT_FALSE(query->fetch());
}

INSTANTIATE_TEST_SUITE_P(Blobs, StoredBlobRows, ::testing::ValuesIn(storedBlobs()),
                         fbtest::RowName{});

TEST_F(BlobRows, EachFetchedRowGivesItsOwnBlob)
{
    // Each fetch puts another blob id into the slot; nothing of the last row's blob stays.
    const std::string texts[] = {"first", "", pattern(200)};
    ASSERT_TRUE(exec({"create table BLOBS (K integer, B blob sub_type text)",
                      "insert into BLOBS values (1, '" + texts[0] + "')",
                      "insert into BLOBS values (2, '" + texts[1] + "')",
                      "insert into BLOBS values (3, '" + texts[2] + "')"}));
    ASSERT_FALSE(query->execute("select B from BLOBS order by K")) << fbtest::statusText(status());
    // The empty text comes between the others, so bytes left over from "first" would show in the
    // second row.
    for (const std::string& text : texts) {
        ASSERT_TRUE(query->fetch()) << fbtest::statusText(status());
        EXPECT_EQ(query->getBlob(0), text);
        EXPECT_EQ(query->asString(0), text);
    }
    EXPECT_FALSE(query->fetch());
}

TEST_F(BlobRows, SegmentsLongerThanTheBufferArriveInOrder)
{
    // One 200-byte segment comes as reads of 80, 80 and 40 bytes.
    const std::string text = pattern(200);
    ASSERT_TRUE(exec("create table ONE (B blob sub_type text)"));
    ASSERT_TRUE(insertBlobSegments("insert into ONE values (?)", {text}));
    selectRow("select B from ONE");
    const CallDeltas calls;
    const auto* value = static_cast<const char*>(query->rawValue(&query->sqlda->sqlvar[0]));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), text);
    EXPECT_EQ(query->convertedText, text);
    // Three reads bring the data and a fourth reports the end of the blob.
    EXPECT_EQ(calls(ClientCall::GetSegment), 4);
    expectReleased(calls, 1);
}

TEST_F(BlobRows, EachBlobColumnIsReadOnEveryCall)
{
    ASSERT_TRUE(exec({"create table TWO (B1 blob sub_type text, B2 blob sub_type text)",
                      "insert into TWO values ('first', 'second')"}));
    selectRow("select B1, B2 from TWO");
    EXPECT_EQ(query->getBlob(0), "first");
    EXPECT_EQ(query->getBlob(1), "second");
    // The getters hand their text out and keep none; rawValue fills the storage.
    EXPECT_EQ(query->convertedText, "");
    query->rawValue(&query->sqlda->sqlvar[1]);
    EXPECT_EQ(query->convertedText, "second");
    const CallDeltas calls;
    EXPECT_EQ(query->getBlob(0), "first");
    EXPECT_EQ(query->asString(0), "first");
    // Column 0 was already read above, and still each of these two calls opens it again.
    expectReleased(calls, 2);
}

TEST_F(BlobRows, WidthIsTheEntrysLengthNotTheIdsSize)
{
    selectStoredBlob("abc");
    // The id is copied from 8 bytes whatever sqllen says.
    auto slot = std::make_unique<char[]>(blobIdLength);
    // The heap block is exactly 8 bytes long. A copy made by the sqllen of 13 set below would run
    // past its end.
    std::memcpy(slot.get(), query->sqlda->sqlvar[0].sqldata, blobIdLength);
    query->sqlda->sqlvar[0].sqldata = slot.get();
    query->sqlda->sqlvar[0].sqllen = 13;
    EXPECT_EQ(query->getBlob(0), "abc");
    EXPECT_EQ(query->lastLength, 13);
    EXPECT_EQ(query->displaySize(0), 13);
}

TEST_F(BlobRows, NullBlobIsOpenedFromItsSlotBytes)
{
    ASSERT_TRUE(exec(
        {"create table NB (K integer, B blob sub_type text)", "insert into NB (K) values (1)"}));
    selectRow("select B from NB");
    ASSERT_EQ(*query->sqlda->sqlvar[0].sqlind, -1);
    // The id is taken from the slot before the getter runs, so that the direct read further down
    // asks about the same bytes.
    ISC_QUAD id{};
    std::memcpy(&id, query->sqlda->sqlvar[0].sqldata, sizeof id);

    const CallDeltas calls;
    // Tells a blob that gave an empty text from one that gave no value, since the text is empty in
    // both cases.
    bool yielded = false;
    std::string text;
    try {
        text = query->getBlob(0);
        yielded = true;
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), noValueMessage);
    }
    const ISC_STATUS libraryCode = status()[1];
    // lastLength is set whether or not the getter threw, although the column is null.
    EXPECT_EQ(query->lastLength, blobIdLength);
    EXPECT_EQ(calls(ClientCall::OpenBlob), 1);

    // Whatever the client says about that id decides.
    std::string direct;
    // The expected outcome is not fixed here. The same id is read directly, and the getter must
    // have given the same text or failed with the same code.
    const ISC_STATUS directCode = readDirectly(id, direct);
    if (directCode == 0) {
        EXPECT_TRUE(yielded);
        EXPECT_EQ(text, direct);
        EXPECT_EQ(libraryCode, 0);
    } else {
        EXPECT_FALSE(yielded) << "gave \"" << text << "\"";
        EXPECT_EQ(libraryCode, directCode);
    }
}

TEST_F(BlobRows, UnknownBlobIdYieldsNoValue)
{
    selectStoredBlob("abc");
    const unsigned char bogus[blobIdLength] = {0xFF, 0xFF, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F};
    // Overwrites the id in the fetched row, so the getters try to open a blob that was not stored.
    std::memcpy(query->sqlda->sqlvar[0].sqldata, bogus, sizeof bogus);
    ISC_QUAD id{};
    std::memcpy(&id, bogus, sizeof id);
    std::string unused;
    const ISC_STATUS directCode = readDirectly(id, unused);
    // The rest of the test needs the client to refuse this id; its code is what the getters are
    // then compared with.
    ASSERT_NE(directCode, 0) << "the client opened a made-up blob id";

    for (const auto& getter : support::textGettersAndAsString) {
        SCOPED_TRACE(getter.name);
        const CallDeltas calls;
        query->lastLength = -1;
        expectNoValue(*query, 0, getter.name, getter.get);
        EXPECT_EQ(query->lastLength, blobIdLength);
        EXPECT_EQ(status()[1], directCode);
        // A failed open leaves no handle, so there is nothing to read or to close.
        EXPECT_EQ(calls(ClientCall::GetSegment), 0);
        EXPECT_EQ(calls(ClientCall::CloseBlob), 0);
    }
    EXPECT_EQ(query->rawValue(&query->sqlda->sqlvar[0]), nullptr);
    EXPECT_EQ(query->getLong(0), 0);
    EXPECT_EQ(query->getDouble(0), 0.0);
    EXPECT_EQ(status()[1], directCode);
}

TEST(UnboundBlob, OpenFailsWithoutABoundStatusVector)
{
    auto query = std::make_unique<Query>();
    char slot[blobIdLength] = {1, 0, 0, 0, 2, 0, 0, 0};
    XSQLVAR column{};
    // The low bit of sqltype marks a column that can be null. The indicator pointer stays null
    // here, so rawValue has to get by without reading through it.
    column.sqltype = SQL_BLOB + 1;
    column.sqllen = blobIdLength;
    column.sqldata = slot;
    const CallDeltas calls;
    EXPECT_EQ(query->rawValue(&column), nullptr);
    EXPECT_EQ(query->lastLength, blobIdLength);
    // The open is attempted even though this Query has no connection. Its failure alone leads to
    // the null result.
    EXPECT_EQ(calls(ClientCall::OpenBlob), 1);
    EXPECT_EQ(calls(ClientCall::GetSegment), 0);
}

// ---------------------------------------------------------------------------
// Reads answered through the seam

struct ScriptCase {
    const char* name;
    std::vector<Segment> script;  // followed by the end of the blob
    std::string text;
    ISC_STATUS finalCode;  // word 1 of the status vector afterwards
};

// In each step, result 0 or isc_segment delivers its bytes, and an empty piece does not end the
// blob. Any other result stops the reading and its bytes are dropped: isc_segstr_eof counts as
// success, so finalCode is 0, and another code stays in the status vector. In the last case a
// scripted piece of 100 bytes is cut to 80, so with "z" the text is 81 bytes long.
std::vector<ScriptCase> scriptCases()
{
    const std::string a80 = pattern(80, 'a');
    const std::string b80 = pattern(80, 'b');
    const std::string c40 = pattern(40, 'c');
    const std::string r30 = pattern(30, 'r');
    return {
        {"NothingThenEnd", {}, "", 0},
        {"Bytes80ThenEnd", {{a80, 0}}, a80, 0},
        {"PiecesOf80And80Then40ThenEnd",
         {{a80, isc_segment}, {b80, isc_segment}, {c40, 0}},
         a80 + b80 + c40,
         0},
        {"ExplicitEnd", {{"abc", 0}, {"", isc_segstr_eof}}, "abc", 0},
        {"BytesReportedWithTheEndAreDropped", {{"abc", 0}, {"zz", isc_segstr_eof}}, "abc", 0},
        {"EmptyReadsWithResult0", {{"", 0}, {"", 0}, {"x", 0}}, "x", 0},
        {"Bytes30ThenAFailure", {{r30, 0}, {"", isc_net_read_err}}, r30, isc_net_read_err},
        {"BytesReportedWithAFailureAreDropped",
         {{r30, 0}, {"zz", isc_net_read_err}},
         r30,
         isc_net_read_err},
        {"FailureFirst", {{"", isc_bad_segstr_handle}}, "", isc_bad_segstr_handle},
        {"FailureInsideASegment",
         {{a80, isc_segment}, {"", isc_network_error}},
         a80,
         isc_network_error},
        {"MoreThanTheBufferIsCutTo80",
         {{pattern(100), isc_segment}, {"z", 0}},
         pattern(80) + "z",
         0},
    };
}

// Found by argument-dependent lookup, so it has to stay in the namespace of ScriptCase.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

/// Names a row combined with ::testing::Bool(), whether the blob is opened with
/// a made-up handle (true) or for real.
struct RowNameAndHandle {
    // A template, because both the script rows and the failing operations are combined with a
    // bool.
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Row, bool>>& info) const
    {
        // GoogleTest needs each suffix to be unique in its suite, so the bool has to be part of
        // it. The row ExplicitEnd, for example, becomes ExplicitEndOnARealBlob and
        // ExplicitEndOnAMadeUpHandle.
        return std::string(std::get<0>(info.param).name)
               + (std::get<1>(info.param) ? "OnAMadeUpHandle" : "OnARealBlob");
    }
};

class BlobScript : public BlobRows,
                   public ::testing::WithParamInterface<std::tuple<ScriptCase, bool>> {};

// The script either stands in for a real empty blob, whose own end follows it,
// or for a blob opened with a made-up handle.
TEST_P(BlobScript, ReadsAreJoinedInOrder)
{
    const ScriptCase& c = std::get<0>(GetParam());
    const bool fakeOpen = std::get<1>(GetParam());
    // The stored blob must be empty: when the script runs out on a real handle, the next read
    // reaches this blob and has to find its end at once.
    selectStoredBlob("");
    const CallDeltas calls;
    faults::scriptSegments(c.script, fakeOpen);
    query->lastLength = -1;
    // No exception is expected even where the script fails: the getter returns what had arrived,
    // which is an empty text in FailureFirst.
    EXPECT_EQ(query->getBlob(0), c.text);
    // Shows that the reading did not stop before the script was used up.
    EXPECT_EQ(faults::scriptedSegmentsLeft(), 0u);
    EXPECT_EQ(query->lastLength, blobIdLength);
    EXPECT_EQ(status()[1], c.finalCode) << fbtest::statusText(status());
    if (c.finalCode != 0) {
        // The release after the failed read reports elsewhere.
        EXPECT_EQ(status()[0], isc_arg_gds);
        EXPECT_EQ(status()[2], isc_arg_end);
    }
    expectReleased(calls, 1);
    // Even after a failed read the handle is given back by a close. A cancel is expected only when
    // that close fails.
    EXPECT_EQ(calls(ClientCall::CancelBlob), 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, BlobScript,
                         ::testing::Combine(::testing::ValuesIn(scriptCases()), ::testing::Bool()),
                         RowNameAndHandle{});

TEST_F(BlobRows, ScriptedReadsReachEveryTextGetter)
{
    selectStoredBlob("");
    for (const auto& getter : support::textGettersAndAsString) {
        SCOPED_TRACE(getter.name);
        // Set up anew for each getter, because the previous one used the script up.
        faults::scriptSegments({{"ab", isc_segment}, {"cd", 0}}, true);
        EXPECT_EQ(callGetter(*query, getter, 0), "abcd");
        EXPECT_EQ(query->lastLength, blobIdLength);
    }
    // Eight bytes are as many as an int64 holds. The 0 below shows that they are not taken over as
    // a number.
    faults::scriptSegments({{"\x01\x02\x03\x04\x05\x06\x07\x08", 0}}, true);
    EXPECT_EQ(query->getInt64(0), 0);
}

// ---------------------------------------------------------------------------
// Failing opens and closes

struct FailingOperation {
    const char* name;
    std::string (Query::*text)(int);  // null: a numeric getter, which gives 0
    // Null for the text getters, so each row has exactly one of the two pointers. Results are
    // converted to double to give the lambdas one signature; the expected 0 converts exactly.
    double (*number)(Query&);
};

const FailingOperation failingOperations[] = {
    {"getBlob", &Query::getBlob, nullptr},
    {"asString", &Query::asString, nullptr},
    {"getVarchar", &Query::getVarchar, nullptr},
    {"getText", &Query::getText, nullptr},
    {"getShort", nullptr, [](Query& q) { return static_cast<double>(q.getShort(0)); }},
    {"getLong", nullptr, [](Query& q) { return static_cast<double>(q.getLong(0)); }},
    {"getInt64", nullptr, [](Query& q) { return static_cast<double>(q.getInt64(0)); }},
    {"getFloat", nullptr, [](Query& q) { return static_cast<double>(q.getFloat(0)); }},
    {"getDouble", nullptr, [](Query& q) { return q.getDouble(0); }},
    {"getArray", nullptr, [](Query& q) { return static_cast<double>(q.getArray(0)); }},
};

void expectOperationGivesNoValue(Query& query, const FailingOperation& operation)
{
    if (operation.text != nullptr) {
        expectNoValue(query, 0, operation.name, operation.text);
    } else {
        EXPECT_EQ(operation.number(query), 0.0) << operation.name;
    }
}

void PrintTo(const FailingOperation& operation, std::ostream* out) { *out << operation.name; }

class BlobFailingOpen : public BlobRows, public ::testing::WithParamInterface<FailingOperation> {};

TEST_P(BlobFailingOpen, YieldsNoValue)
{
    const FailingOperation& operation = GetParam();
    selectStoredBlob("stored");
    const CallDeltas calls;
    // Set up after the row was selected, so that the open made by the getter is the one that
    // fails.
    faults::failCall(ClientCall::OpenBlob, isc_bad_segstr_id);
    query->lastLength = -1;
    expectOperationGivesNoValue(*query, operation);
    // The failure has been used up, which shows that the getter reached the open and that nothing
    // is left to disturb the read at the end.
    EXPECT_EQ(faults::pendingFailures(), 0);
    EXPECT_EQ(status()[1], isc_bad_segstr_id);
    EXPECT_EQ(query->lastLength, blobIdLength);
    EXPECT_EQ(calls(ClientCall::OpenBlob), 1);
    EXPECT_EQ(calls(ClientCall::GetSegment), 0);
    EXPECT_EQ(calls(ClientCall::CloseBlob), 0);
    EXPECT_EQ(calls(ClientCall::CancelBlob), 0);
    // Nothing is left behind: the next read is whole.
    EXPECT_EQ(query->getBlob(0), "stored");
    EXPECT_EQ(status()[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, BlobFailingOpen, ::testing::ValuesIn(failingOperations),
                         fbtest::RowName{});

class BlobFailingClose : public BlobRows,
                         public ::testing::WithParamInterface<std::tuple<FailingOperation, bool>> {
};

TEST_P(BlobFailingClose, AtTheEndYieldsNoValue)
{
    const FailingOperation& operation = std::get<0>(GetParam());
    const bool fakeOpen = std::get<1>(GetParam());
    selectStoredBlob("stored");
    const CallDeltas calls;
    if (fakeOpen) {
        // On this path the open is answered with a made-up handle and one scripted read delivers
        // the text. Without it, the stored blob is opened and read for real.
        faults::scriptSegments({{"stored", 0}}, true);
    }
    faults::failCall(ClientCall::CloseBlob, isc_network_error);
    query->lastLength = -1;
    // The whole text had arrived by then, but a failed close at the end still takes the value
    // away. After a failed read it does not, as the last test shows.
    expectOperationGivesNoValue(*query, operation);
    EXPECT_EQ(faults::pendingFailures(), 0);
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(query->lastLength, blobIdLength);
    EXPECT_EQ(calls(ClientCall::CloseBlob), 1);
    // The handle the failed close kept is cancelled.
    EXPECT_EQ(calls(ClientCall::CancelBlob), 1);
    EXPECT_EQ(calls(ClientCall::OpenBlob), 1);
    // Script and failure are both used up, so this reads the stored blob. It comes after the call
    // counts because it would add to them.
    EXPECT_EQ(query->getBlob(0), "stored");
    EXPECT_EQ(status()[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, BlobFailingClose,
                         ::testing::Combine(::testing::ValuesIn(failingOperations),
                                            ::testing::Bool()),
                         RowNameAndHandle{});

TEST_F(BlobRows, FailedReadReleasesTheRealHandleWithoutReporting)
{
    selectStoredBlob(pattern(200));
    const CallDeltas calls;
    // The 2 makes the second read fail. The first has delivered 80 of the 200 bytes by then, and
    // exactly those are expected as the text.
    faults::failCall(ClientCall::GetSegment, isc_net_read_err, 2);
    EXPECT_EQ(query->getBlob(0), pattern(80));
    // The close that follows the failed read succeeds, but it must not replace the read's error
    // with its own result.
    EXPECT_EQ(status()[1], isc_net_read_err);
    expectReleased(calls, 1);
    // The blob can be opened and read again at once.
    EXPECT_EQ(query->getBlob(0), pattern(200));
    EXPECT_EQ(status()[1], 0);
}

TEST_F(BlobRows, HandleIsCancelledWhenItsCloseAfterAFailedReadFails)
{
    selectStoredBlob(pattern(200));
    const CallDeltas calls;
    faults::failCall(ClientCall::GetSegment, isc_net_read_err, 2);
    // The close after the failed read now fails as well, so two errors compete for the status
    // vector. The read's error has to win, and the 80 bytes are still returned.
    faults::failCall(ClientCall::CloseBlob, isc_network_error);
    EXPECT_EQ(query->getBlob(0), pattern(80));
    EXPECT_EQ(faults::pendingFailures(), 0);
    EXPECT_EQ(status()[1], isc_net_read_err);
    EXPECT_EQ(calls(ClientCall::OpenBlob), 1);
    EXPECT_EQ(calls(ClientCall::CancelBlob), 1) << "the open handle was left behind";
    EXPECT_EQ(query->getBlob(0), pattern(200));
}

}  // namespace
