// Blobs as streams: BlobSource values written in full segments from a callable
// or a std::istream, and BlobReader handing a blob out one stored segment at a
// time; sizes around a segment and one of 100 MiB, NULLs, kinds it refuses,
// failing reads and producers, and sources in executeBatch.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"

#include <fbquery/blob_reader.h>
#include <fbquery/blob_source.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fbquery;

namespace fbtest {
namespace {

// The segment length travels as an unsigned short, so 65535 is the most one call can carry.
// Against the period below it is 14 bytes longer, so the second segment starts at offset 14 of the
// pattern, the third at 28, and two swapped segments cannot match.
constexpr std::size_t segment = 65535;

/// The bytes of every blob written here repeat with this period, a prime, so
/// that a segment out of place or twice shows.
constexpr std::size_t period = 65521;

// Built on the first call and kept for the whole run, so producers and checks compare against one
// copy and the reference stays valid.
const std::string& periodBytes()
{
    static const std::string bytes = [] {
        std::string made(period, '\0');
        for (std::size_t i = 0; i < period; ++i) {
            // `i * 7` alone would repeat every 256 bytes. The `i / 251` term shifts it: byte 0 is
            // 0, while byte 256 is (1792 + 1) % 256 = 1.
            made[i] = static_cast<char>((i * 7 + i / 251) % 256);
        }
        return made;
    }();
    return bytes;
}

/// True when `bytes` are the pattern's from offset `at` on.
bool matchesPattern(std::string_view bytes, std::size_t at)
{
    // Compares in runs that stop where the period wraps. A full segment at offset 65535 starts at
    // 14 in the period, so it is compared as 65507 bytes and then 28 from the period's start. An
    // empty view matches.
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t offset = (at + done) % period;
        const std::size_t length = std::min(bytes.size() - done, period - offset);
        if (bytes.compare(done, length, periodBytes().data() + offset, length) != 0) {
            return false;
        }
        done += length;
    }
    return true;
}

std::string pattern(std::size_t size)
{
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        // The last append is cut to what is missing: 65535 bytes are one whole period and then its
        // first 14 bytes.
        bytes.append(periodBytes(), 0, std::min(period, size - bytes.size()));
    }
    return bytes;
}

/// Produces `size` pattern bytes in pieces of at most `piece` bytes.
BlobSource::Producer producer(std::size_t size, std::size_t piece = segment)
{
    // The position `at` lives in the callable itself, hence `mutable`. One producer gives its
    // bytes once and from then on returns 0, which marks the end.
    return [size, piece, at = std::size_t{0}](char* buffer, std::size_t room) mutable {
        // Never more than the room offered, and `size - at` cannot wrap because `at` grows only by
        // what was given. With ample room, 65536 bytes in pieces of 1000 come as 65 full pieces,
        // one of 536, then 0.
        const std::size_t given = std::min({room, piece, size - at});
        for (std::size_t done = 0; done < given;) {
            const std::size_t offset = (at + done) % period;
            const std::size_t length = std::min(given - done, period - offset);
            std::memcpy(buffer + done, periodBytes().data() + offset, length);
            done += length;
        }
        at += given;
        return given;
    };
}

/// What a reader handed out: the pieces' sizes, and whether the bytes were
/// the pattern's, checked as they came.
struct ReadBack {
    std::vector<std::size_t> pieces;
    std::size_t bytes = 0;
    // Starts true so that a blob without bytes passes; one differing piece turns it false for
    // good.
    bool pattern = true;
};

class BlobStreams : public SessionTest {
protected:
    void createTables() override
    {
        // Row 0 has NULL in both blob columns and 5 in N. Tests that add rows use IDs from 1 on,
        // and a count over the whole table includes this row.
        ASSERT_TRUE(exec({"CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, B BLOB,"
                          " T BLOB SUB_TYPE TEXT, N INTEGER)",
                          "INSERT INTO S (ID, N) VALUES (0, 5)"}));
    }

    void SetUp() override
    {
        SessionTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the session is used.
        if (!HasFatalFailure()) {
            query = &session.bind();
        }
    }

    /// Inserts `source` as row 1's B and leaves its select on that row.
    void storeAndSelect(const BlobSource& source)
    {
        // `execute` returns true on an error, hence ASSERT_FALSE. A failed assertion leaves only
        // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_FALSE(query->execute("INSERT INTO S (ID, B) VALUES (1, ?)", {source}));
        ASSERT_FALSE(query->execute("SELECT B FROM S WHERE ID = 1"));
        ASSERT_TRUE(query->fetch());
    }

    /// Reads column 0 of row `id`'s select with a BlobReader.
    ReadBack readBack(int id, const char* column = "B")
    {
        ReadBack read;
        // `fetch` runs only if `execute` succeeded. Failures go through ADD_FAILURE because the
        // ASSERT macros cannot be used in a function that returns a value.
        if (query->execute(std::string("SELECT ") + column + " FROM S WHERE ID = ?", {id})
            || !query->fetch()) {
            ADD_FAILURE() << "cannot select row " << id << ": " << statusText(status());
            return read;
        }
        BlobReader reader;
        EXPECT_FALSE(reader.open(*query, 0)) << statusText(status());
        std::string_view piece;
        while (!reader.atEnd()) {
            if (reader.read(piece)) {
                ADD_FAILURE() << "read failed: " << statusText(status());
                break;
            }
            // The end may show only through a read that gives nothing, so an empty piece is
            // accepted if the reader then says it is at its end. Breaking here also keeps a reader
            // that never gets there from looping forever.
            if (piece.empty()) {
                EXPECT_TRUE(reader.atEnd()) << "an empty piece before the end";
                break;
            }
            read.pieces.push_back(piece.size());
            // `read.bytes` is still the offset at which this piece begins, so the check must come
            // before the sum is advanced.
            read.pattern = read.pattern && matchesPattern(piece, read.bytes);
            read.bytes += piece.size();
        }
        return read;
    }

    // Points at the object `session.bind()` returned; the fixture does not delete it.
    Query* query = nullptr;
};

// ---- Sizes around a segment ------------------------------------------------------

struct SizeCase {
    const char* name;
    std::size_t bytes;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// Both sides of each segment boundary: the cases need 0, 1, 1, 2, 2 and 3 segments, in this order.
const SizeCase sizeCases[] = {
    {"NoBytes", 0},
    {"OneByte", 1},
    {"OneSegment", segment},
    {"OneByteOverASegment", segment + 1},
    {"TwoSegments", 2 * segment},
    {"TwoSegmentsAndABit", 2 * segment + 1000},
};

class Sizes : public BlobStreams, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Sizes, WrittenInFullSegmentsAndReadOneSegmentAPiece)
{
    const std::size_t bytes = GetParam().bytes;
    // The producer hands out 1000 bytes at a time; the segments are full all the same.
    const BlobSource source(producer(bytes, 1000));
    {
        const CallDeltas calls;
        ASSERT_FALSE(query->execute("INSERT INTO S (ID, B) VALUES (1, ?)", {source}))
            << statusText(status());
        // Rounds up: 65536 bytes give 131070 / 65535 = 2 segments, and 0 bytes give 65534 / 65535
        // = 0, so an empty blob is written without a single put.
        EXPECT_EQ(calls(ClientCall::PutSegment), static_cast<int>((bytes + segment - 1) / segment));
    }
    const CallDeltas calls;
    const ReadBack read = readBack(1);
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_TRUE(read.pattern) << "the bytes differ";
    // Full segments first, then the remainder if there is one: 132070 bytes are expected as 65535,
    // 65535 and 1000.
    std::vector<std::size_t> expected(bytes / segment, segment);
    if (bytes % segment != 0) {
        expected.push_back(bytes % segment);
    }
    EXPECT_EQ(read.pieces, expected);
    // The one read more is the one that reports the end, so even the empty blob costs one.
    EXPECT_EQ(calls(ClientCall::GetSegment), static_cast<int>(expected.size()) + 1);
    EXPECT_EQ(calls(ClientCall::CloseBlob), 1);
    // The query still stands on the row `readBack` fetched. This comes after the counts because
    // `text()` makes blob calls of its own.
    EXPECT_EQ(query->text(0), pattern(bytes)) << "text() reads the same bytes";
}

INSTANTIATE_TEST_SUITE_P(Blobs, Sizes, ::testing::ValuesIn(sizeCases), RowName{});

TEST_F(BlobStreams, OneHundredMebibytesPassThroughBoundedBuffers)
{
    constexpr std::size_t bytes = std::size_t{100} << 20;
    const BlobSource source(producer(bytes));
    ASSERT_FALSE(query->execute("INSERT INTO S (ID, B) VALUES (1, ?)", {source}))
        << statusText(status());
    const ReadBack read = readBack(1);
    EXPECT_EQ(read.bytes, bytes);
    EXPECT_TRUE(read.pattern) << "the bytes differ";
    // 104857600 bytes are 1600 full segments and a last one of 1600 bytes, 1601 pieces in all.
    EXPECT_EQ(read.pieces.size(), (bytes + segment - 1) / segment);
    EXPECT_EQ(*std::max_element(read.pieces.begin(), read.pieces.end()), segment);
}

// ---- Sources -------------------------------------------------------------------

TEST_F(BlobStreams, AStreamIsReadFromWhereItStandsToItsEnd)
{
    std::istringstream stream("skip:" + pattern(3 * segment));
    // Moves past the five bytes of "skip:". Were the source to rewind the stream, the total would
    // be five bytes too high and the pattern would not match.
    stream.ignore(5);
    const BlobSource source(stream);
    ASSERT_FALSE(query->execute("INSERT INTO S (ID, T) VALUES (1, ?)", {source}))
        << statusText(status());
    const ReadBack read = readBack(1, "T");
    EXPECT_EQ(read.bytes, 3 * segment);
    EXPECT_TRUE(read.pattern);
}

TEST_F(BlobStreams, AFailingStreamThrowsAndCancelsItsBlob)
{
    std::istringstream stream(pattern(100));
    stream.setstate(std::ios::badbit);
    const BlobSource source(stream);
    const CallDeltas calls;
    EXPECT_THROW((void)query->execute("INSERT INTO S (ID, B) VALUES (1, ?)", {source}),
                 std::runtime_error);
    EXPECT_EQ(calls(ClientCall::CancelBlob), 1);
    // Blob values are written before the statement runs, so a source that throws leaves a blob to
    // cancel and no execute.
    EXPECT_EQ(calls(ClientCall::Execute), 0);
}

TEST_F(BlobStreams, ASourceThatCannotGiveItsBytesStoresNothing)
{
    std::ifstream neverOpened("/nonexistent/folder/blob-source-file", std::ios::binary);
    // A file stream that cannot open its path sets its fail state without throwing, so the source
    // is built normally and the error appears only when it is read.
    ASSERT_FALSE(neverOpened.is_open());
    const BlobSource unopened(neverOpened);
    // More than its room: bytes written past the buffer, never a blob cut short.
    const BlobSource overfull([](char*, std::size_t room) -> std::size_t { return room + 1; });
    const struct {
        const char* name;
        const BlobSource* source;
    } cases[] = {{"a stream that never opened", &unopened}, {"a count over the room", &overfull}};
    for (const auto& c : cases) {
        const CallDeltas calls;
        EXPECT_THROW((void)query->execute("INSERT INTO S (ID, B) VALUES (1, ?)", {*c.source}),
                     std::exception)
            << c.name;
        EXPECT_EQ(calls(ClientCall::Execute), 0) << c.name;
        EXPECT_EQ(calls(ClientCall::CancelBlob), 1) << c.name;
        ASSERT_FALSE(query->execute("SELECT COUNT(*) FROM S WHERE ID = 1"));
        ASSERT_TRUE(query->fetch());
        EXPECT_EQ(query->getInt64(0), 0) << c.name << ": nothing stored";
    }
    // With no room at all the callable's answer of 1 is already too much. It never touches the
    // buffer, so a null pointer will do here.
    EXPECT_THROW((void)overfull.read(nullptr, 0), std::length_error);
}

TEST_F(BlobStreams, ASourceThrowingInABatchLeavesNoneOfItsRows)
{
    const BlobSource good(producer(10));
    const BlobSource bad([](char*, std::size_t) -> std::size_t {
        throw std::runtime_error("the producer gave up");
    });
    std::vector<std::vector<Parameter>> rows;
    for (int i = 1; i <= 600; ++i) {
        // Only row 500 of 600 gets the throwing source, so there are many rows before it to undo.
        // Both branches are spelled as Parameter because the conditional needs one common type.
        rows.push_back({i, i == 500 ? Parameter(bad) : Parameter(nullptr)});
    }
    // Index 10 is the row with ID 11: a blob written successfully well before the throw, whose row
    // must vanish too.
    rows[10][1] = good;
    // With an explicit transaction, the count below runs in the same one and sees what the batch
    // itself left behind.
    ASSERT_FALSE(query->begin());
    EXPECT_THROW((void)query->executeBatch("INSERT INTO S (ID, B) VALUES (?, ?)", rows),
                 std::runtime_error);
    ASSERT_FALSE(query->execute("SELECT COUNT(*) FROM S"));
    ASSERT_TRUE(query->fetch());
    // The one row left is row 0 from `createTables`.
    EXPECT_EQ(query->getInt64(0), 1) << "the blocks run before the throw were undone";
}

TEST_F(BlobStreams, SourcesAsBatchValues)
{
    std::vector<BlobSource> sources;
    for (std::size_t i = 0; i < 3; ++i) {
        // Sizes 7, 65542 and 131077, so the rows take one, two and three segments. Each source has
        // its own producer and starts the pattern at its beginning.
        sources.emplace_back(producer(i * segment + 7));
    }
    ASSERT_FALSE(query->executeBatch("INSERT INTO S (ID, B) VALUES (?, ?)",
                                     {{1, sources[0]}, {2, sources[1]}, {3, sources[2]}}))
        << statusText(status());
    for (int id = 1; id <= 3; ++id) {
        const ReadBack read = readBack(id);
        EXPECT_EQ(read.bytes, static_cast<std::size_t>(id - 1) * segment + 7) << "row " << id;
        EXPECT_TRUE(read.pattern) << "row " << id;
    }
}

// ---- The reader ----------------------------------------------------------------

TEST_F(BlobStreams, ReaderHandsOutEachStoredSegment)
{
    ASSERT_TRUE(insertBlobSegments("INSERT INTO S (ID, B) VALUES (1, ?)",
                                   {pattern(100), std::string(), pattern(300)}));
    ASSERT_FALSE(query->execute("SELECT B FROM S WHERE ID = 1"));
    ASSERT_TRUE(query->fetch());
    BlobReader reader;
    ASSERT_FALSE(reader.open(*query, 0)) << statusText(status());
    std::vector<std::size_t> pieces;
    std::string_view piece;
    // Ends on an error as well as on an empty piece. If the stored empty segment were handed out
    // as a piece, the loop would stop there and `pieces` would hold only 100.
    while (!reader.read(piece) && !piece.empty()) {
        pieces.push_back(piece.size());
    }
    EXPECT_EQ(pieces, (std::vector<std::size_t>{100, 300})) << "the empty segment is skipped";
    EXPECT_TRUE(reader.atEnd());
}

TEST_F(BlobStreams, ReaderOnNullOpensNothingAndRefusesOtherKinds)
{
    ASSERT_FALSE(query->execute("SELECT B, N FROM S WHERE ID = 0"));
    ASSERT_TRUE(query->fetch());
    BlobReader reader;
    const CallDeltas calls;
    ASSERT_FALSE(reader.open(*query, 0));
    EXPECT_EQ(calls(ClientCall::OpenBlob), 0);
    EXPECT_TRUE(reader.atEnd());
    // Filled beforehand to show that a read at the end clears the view instead of leaving the old
    // one.
    std::string_view piece = "left";
    EXPECT_FALSE(reader.read(piece));
    EXPECT_TRUE(piece.empty());
    // Column 1 is the integer N, and column 2 lies past the two selected, so the two calls fail
    // with different exceptions.
    EXPECT_THROW((void)reader.open(*query, 1), std::logic_error);
    EXPECT_THROW((void)reader.open(*query, 2), std::out_of_range);
}

TEST_F(BlobStreams, AFailingReadReleasesTheBlob)
{
    const BlobSource source(producer(3 * segment));
    ASSERT_NO_FATAL_FAILURE(storeAndSelect(source));
    BlobReader reader;
    ASSERT_FALSE(reader.open(*query, 0));
    std::string_view piece;
    ASSERT_FALSE(reader.read(piece));
    // Set after the first read has succeeded, so the fault hits the blob midway with two segments
    // still unread.
    faults::failCall(ClientCall::GetSegment, isc_network_error);
    const CallDeltas calls;
    EXPECT_TRUE(reader.read(piece));
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_TRUE(piece.empty());
    EXPECT_FALSE(reader.atEnd()) << "a blob cut short is not at its end";
    EXPECT_EQ(calls(ClientCall::CancelBlob), 1);
    piece = "left";
    EXPECT_TRUE(reader.read(piece)) << "a later read fails again, without a client call";
    EXPECT_TRUE(piece.empty());
    // Counted from before the failing read: that one call is all, as the later read fails without
    // reaching the client.
    EXPECT_EQ(calls(ClientCall::GetSegment), 1);
}

TEST_F(BlobStreams, AReadAfterTheQueryMovedOnFailsAndIsNotTheEnd)
{
    // The blob's transaction ends with the next statement's automatic commit.
    const BlobSource source(producer(300000));
    ASSERT_NO_FATAL_FAILURE(storeAndSelect(source));
    BlobReader reader;
    ASSERT_FALSE(reader.open(*query, 0));
    std::string_view piece;
    ASSERT_FALSE(reader.read(piece));
    // The first piece counts towards the total, so the comparison below covers everything handed
    // out.
    std::size_t bytes = piece.size();
    ASSERT_FALSE(query->execute("UPDATE S SET N = 6 WHERE ID = 0")) << statusText(status());
    // Pieces may still arrive after the update; the test only demands that the reading stops short
    // of all 300000 bytes and with an error.
    while (!reader.read(piece) && !piece.empty()) {
        bytes += piece.size();
    }
    EXPECT_LT(bytes, std::size_t{300000});
    EXPECT_FALSE(reader.atEnd()) << "the docs' check must see the cut";
    EXPECT_NE(status()[1], 0);
    // Opened again on a row of a live transaction, the reader reads to the end.
    const ReadBack read = readBack(1);
    EXPECT_EQ(read.bytes, std::size_t{300000});
}

TEST_F(BlobStreams, AReaderLeftEarlyOrMovedReleasesItsBlobOnce)
{
    const BlobSource source(producer(3 * segment));
    ASSERT_NO_FATAL_FAILURE(storeAndSelect(source));
    const CallDeltas calls;
    {
        BlobReader first;
        ASSERT_FALSE(first.open(*query, 0));
        std::string_view piece;
        ASSERT_FALSE(first.read(piece));
        // The move hands over the open blob with its position: `first` is at its end at once, and
        // `second` goes on with the second segment.
        BlobReader second(std::move(first));
        EXPECT_TRUE(first.atEnd());
        EXPECT_FALSE(second.atEnd());
        ASSERT_FALSE(second.read(piece));
        EXPECT_EQ(piece.size(), segment);
        // Opened again: the blob open before goes first.
        ASSERT_FALSE(second.open(*query, 0));
    }
    EXPECT_EQ(calls(ClientCall::OpenBlob), 2);
    // One cancel when `second` is opened again with a segment unread, one when it leaves the
    // block. The moved-from `first` releases nothing, or there would be three.
    EXPECT_EQ(calls(ClientCall::CancelBlob), 2);
}

TEST_F(BlobStreams, AFailedOpenLeavesTheReaderAtItsEnd)
{
    const BlobSource source(producer(10));
    ASSERT_NO_FATAL_FAILURE(storeAndSelect(source));
    faults::failCall(ClientCall::OpenBlob, isc_bad_segstr_id);
    BlobReader reader;
    EXPECT_TRUE(reader.open(*query, 0));
    EXPECT_EQ(status()[1], isc_bad_segstr_id);
    // Nothing was opened, so there is nothing to read, unlike a blob that fails midway, where
    // `atEnd()` stays false.
    EXPECT_TRUE(reader.atEnd());
}

}  // namespace
}  // namespace fbtest
