// Blobs larger than the part read straight into the text: their bytes pass
// through chunks and are joined at the end. Real blobs around the chunk size,
// zero bytes on either side of a chunk boundary, scripted reads that cross it
// or fail past it, and the getters and text() keeping no copy of what they
// hand out.
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "row_names.h"

#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using fbtest::CallDeltas;
using fbtest::ClientCall;
using fbtest::Segment;
namespace faults = fbtest::faults;

/// The size of a chunk, and of the part read straight into the text.
constexpr std::size_t chunk = 65536;
constexpr std::size_t readSize = 80;

/// Distinct bytes with a period prime to the read and chunk sizes, so that a
/// piece joined out of place or twice shows.
std::string pattern(std::size_t length)
{
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>('A' + static_cast<char>(i % 53 % 26));
    }
    return text;
}

/// `length` pattern bytes with zero bytes at `zeros`.
std::string withZeros(std::size_t length, const std::vector<std::size_t>& zeros)
{
    std::string text = pattern(length);
    for (const std::size_t at : zeros) {
        text[at] = '\0';
    }
    return text;
}

std::string upToFirstZero(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

/// Stored segments of at most 65535 bytes, the most one isc_put_segment takes.
std::vector<std::string> storedSegments(const std::string& bytes)
{
    std::vector<std::string> segments;
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
        segments.push_back(bytes.substr(at, 65535));
    }
    return segments;
}

/// The reads of the library's algorithm: each stored segment in 80-byte pieces,
/// then the one that reports the end.
int expectedReads(const std::vector<std::string>& segments)
{
    int reads = 1;
    for (const std::string& segment : segments) {
        reads += static_cast<int>((segment.size() + readSize - 1) / readSize);
    }
    return reads;
}

/// text()'s first read over TCP, where the blob's length is not asked: the most
/// the remote client serves from the buffer each blob handle starts with.
constexpr std::size_t firstUnknownRead = 16382;

/// The reads of text(): each stored segment whole, in one read of the most a
/// segment holds; over TCP the first read takes at most firstUnknownRead bytes
/// (a longer first segment takes one read more), and the one that reports the
/// end follows, which the embedded engine, asked the length at no cost, is spared.
int expectedLargeReads(const std::vector<std::string>& segments)
{
    const int reads = static_cast<int>(segments.size());
    if (!fbtest::isServer()) {
        return reads;
    }
    const bool firstSplit = !segments.empty() && segments.front().size() > firstUnknownRead;
    return reads + (firstSplit ? 1 : 0) + 1;
}

struct LargeBlob {
    const char* name;
    std::string bytes;
};

std::vector<LargeBlob> largeBlobs()
{
    return {
        {"ExactlyTheDirectPart", pattern(chunk)},
        {"OneByteMore", pattern(chunk + 1)},
        {"OneReadMore", pattern(chunk + readSize)},
        {"ThreeChunksAndABit", pattern(3 * chunk + 17)},
        {"Of2_5MiB", pattern(5 * chunk * 8 + chunk / 2)},
        {"ZeroByteInTheDirectPart", withZeros(2 * chunk, {10})},
        {"ZeroByteAsTheDirectPartsLast", withZeros(2 * chunk, {chunk - 1})},
        {"ZeroByteAsTheFirstChunkedByte", withZeros(2 * chunk, {chunk})},
        {"ZeroByteInALaterChunk", withZeros(4 * chunk, {2 * chunk + 3, 3 * chunk})},
        {"ZeroByteLast", withZeros(2 * chunk + 5, {2 * chunk + 4})},
    };
}

void PrintTo(const LargeBlob& blob, std::ostream* out) { *out << blob.name; }

class LargeBlobRows : public fbtest::QueryTest {};

class LargeBlobRow : public LargeBlobRows, public ::testing::WithParamInterface<LargeBlob> {};

TEST_P(LargeBlobRow, EveryReadingGivesItsBytesWithTheSameCalls)
{
    const LargeBlob& blob = GetParam();
    ASSERT_TRUE(exec("create table BIG (B blob sub_type binary)"));
    ASSERT_TRUE(insertBlobSegments("insert into BIG values (?)", storedSegments(blob.bytes)));
    selectRow("select B from BIG");
    const int reads = expectedReads(storedSegments(blob.bytes));
    for (const char* getter : {"getBlob", "asString"}) {
        SCOPED_TRACE(getter);
        query->convertedText = "left alone";
        const CallDeltas calls;
        const std::string text
            = std::string(getter) == "getBlob" ? query->getBlob(0) : query->asString(0);
        EXPECT_EQ(text.size(), upToFirstZero(blob.bytes).size());
        EXPECT_TRUE(text == upToFirstZero(blob.bytes)) << "the bytes differ";
        EXPECT_EQ(query->convertedText, "left alone") << "the getter kept a copy";
        EXPECT_EQ(calls(ClientCall::OpenBlob), 1);
        EXPECT_EQ(calls(ClientCall::GetSegment), reads);
        EXPECT_EQ(calls(ClientCall::CloseBlob), 1);
        EXPECT_EQ(calls(ClientCall::CancelBlob), 0);
        EXPECT_EQ(status()[1], 0) << fbtest::statusText(status());
    }
    // text() hands out every byte, zero bytes included, and keeps none.
    {
        query->convertedText = "left alone";
        const CallDeltas calls;
        const std::optional<std::string> text = query->text(0);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->size(), blob.bytes.size());
        EXPECT_TRUE(*text == blob.bytes) << "the bytes differ";
        EXPECT_EQ(query->convertedText, "left alone");
        EXPECT_EQ(calls(ClientCall::GetSegment), expectedLargeReads(storedSegments(blob.bytes)));
        EXPECT_EQ(calls(ClientCall::BlobInfo), fbtest::isServer() ? 0 : 1)
            << "over TCP the length would cost a round trip";
    }
    // rawValue keeps every byte in the conversion storage.
    const CallDeltas calls;
    const auto* value = static_cast<const char*>(query->rawValue(&query->sqlda->sqlvar[0]));
    EXPECT_EQ(value, query->convertedText.c_str());
    EXPECT_EQ(query->convertedText.size(), blob.bytes.size());
    EXPECT_TRUE(query->convertedText == blob.bytes) << "the bytes differ";
    EXPECT_EQ(calls(ClientCall::GetSegment), reads);
    EXPECT_FALSE(query->fetch());
}

INSTANTIATE_TEST_SUITE_P(Blobs, LargeBlobRow, ::testing::ValuesIn(largeBlobs()), fbtest::RowName{});

TEST_F(LargeBlobRows, EachFetchedRowGivesItsOwnBytes)
{
    // Larger, smaller, then between: nothing of an earlier row's bytes stays
    // in what text() and rawValue give for the next.
    const std::string blobs[] = {pattern(5 * chunk * 8 + chunk / 2), pattern(chunk + 1),
                                 withZeros(2 * chunk + 5, {2 * chunk + 4})};
    ASSERT_TRUE(exec("create table BIG (K integer, B blob sub_type binary)"));
    for (std::size_t k = 0; k < std::size(blobs); ++k) {
        ASSERT_TRUE(insertBlobSegments("insert into BIG values (" + std::to_string(k) + ", ?)",
                                       storedSegments(blobs[k])));
    }
    ASSERT_FALSE(query->execute("select B from BIG order by K")) << fbtest::statusText(status());
    for (std::size_t k = 0; k < std::size(blobs); ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        ASSERT_TRUE(query->fetch()) << fbtest::statusText(status());
        const std::optional<std::string> text = query->text(0);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->size(), blobs[k].size());
        EXPECT_TRUE(*text == blobs[k]) << "the bytes differ";
        (void)query->rawValue(&query->sqlda->sqlvar[0]);
        EXPECT_EQ(query->convertedText.size(), blobs[k].size());
        EXPECT_TRUE(query->convertedText == blobs[k]) << "the bytes differ";
    }
    EXPECT_FALSE(query->fetch());
}

/// A blob as its stored segments.
struct SegmentedBlob {
    const char* name;
    std::vector<std::string> segments;
};

std::vector<SegmentedBlob> blobsAroundTheFirstRead()
{
    return {
        {"Short", {pattern(300)}},
        {"ExactlyTheFirstRead", {pattern(firstUnknownRead)}},
        {"OneByteMore", {pattern(firstUnknownRead + 1)}},
        {"ShortSegmentThenALongOne", {pattern(100), pattern(40000)}},
        {"TwoStoredSegments", storedSegments(pattern(70000))},
    };
}

void PrintTo(const SegmentedBlob& blob, std::ostream* out) { *out << blob.name; }

class BlobAroundTheFirstRead : public LargeBlobRows,
                               public ::testing::WithParamInterface<SegmentedBlob> {};

TEST_P(BlobAroundTheFirstRead, TextAsksWhatTheClientServesWithoutGrowing)
{
    // Over TCP the first read asks no more than the remote client serves from
    // the buffer a blob handle starts with (a longer one makes it take a larger
    // buffer for every blob), the later ones the most a segment holds; on the
    // embedded engine each read asks what is left of the known length.
    const SegmentedBlob& blob = GetParam();
    std::string bytes;
    for (const std::string& segment : blob.segments) {
        bytes += segment;
    }
    ASSERT_TRUE(exec("create table ONE (B blob sub_type binary)"));
    ASSERT_TRUE(insertBlobSegments("insert into ONE values (?)", blob.segments));
    selectRow("select B from ONE");
    const std::size_t before = faults::segmentReadLengths().size();
    const std::optional<std::string> text = query->text(0);
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(*text == bytes) << "the bytes differ";
    const std::vector<unsigned short> all = faults::segmentReadLengths();
    const std::vector<unsigned short> asked(all.begin() + static_cast<std::ptrdiff_t>(before),
                                            all.end());
    std::vector<unsigned short> expected;
    if (fbtest::isServer()) {
        expected.assign(static_cast<std::size_t>(expectedLargeReads(blob.segments)), 65535);
        expected.front() = firstUnknownRead;
    } else {
        std::size_t left = bytes.size();
        for (const std::string& segment : blob.segments) {
            expected.push_back(static_cast<unsigned short>(std::min<std::size_t>(left, 65535)));
            left -= segment.size();
        }
    }
    EXPECT_EQ(asked, expected);
}

INSTANTIATE_TEST_SUITE_P(Blobs, BlobAroundTheFirstRead,
                         ::testing::ValuesIn(blobsAroundTheFirstRead()), fbtest::RowName{});

// ---------------------------------------------------------------------------
// Scripted reads on a made-up handle

/// `count` reads of `size` pattern bytes each, as one stored segment per read.
std::vector<Segment> reads(std::size_t count, std::size_t size)
{
    std::vector<Segment> script;
    const std::string bytes = pattern(count * size);
    for (std::size_t i = 0; i < count; ++i) {
        script.push_back({bytes.substr(i * size, size), 0});
    }
    return script;
}

std::string joined(const std::vector<Segment>& script, std::size_t entries)
{
    std::string text;
    for (std::size_t i = 0; i < entries && i < script.size(); ++i) {
        text += script[i].bytes;
    }
    return text;
}

class LargeBlobReadSize : public LargeBlobRows,
                          public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LargeBlobReadSize, ReadsOfOddSizesCrossEveryChunkBoundary)
{
    const std::size_t size = GetParam();
    ASSERT_TRUE(exec({"create table ONE (B blob sub_type text)", "insert into ONE values ('')"}));
    selectRow("select B from ONE");
    const std::size_t count = (size == 1 ? chunk + 3 : 3 * chunk / size + 5);
    const std::vector<Segment> script = reads(count, size);
    faults::scriptSegments(script, true);
    const CallDeltas calls;
    const std::string text = query->getBlob(0);
    EXPECT_TRUE(text == joined(script, script.size())) << "the bytes differ";
    EXPECT_EQ(calls(ClientCall::GetSegment), static_cast<int>(count) + 1);
    EXPECT_EQ(faults::scriptedSegmentsLeft(), 0u);
    EXPECT_EQ(status()[1], 0);
}

// 79-byte reads meet the 64 KiB boundaries at a different offset each time.
INSTANTIATE_TEST_SUITE_P(Sizes, LargeBlobReadSize,
                         ::testing::Values(std::size_t{79}, std::size_t{80}, std::size_t{1}),
                         [](const auto& row) {
                             return "Of" + std::to_string(row.param) + "Bytes";
                         });

TEST_F(LargeBlobRows, FailedReadPastTheDirectPartYieldsEverythingBeforeIt)
{
    ASSERT_TRUE(exec({"create table ONE (B blob sub_type text)", "insert into ONE values ('')"}));
    selectRow("select B from ONE");
    std::vector<Segment> script = reads(2 * chunk / readSize + 7, readSize);
    const std::size_t delivered = script.size();
    script.push_back({"", isc_net_read_err});
    faults::scriptSegments(script, true);
    const CallDeltas calls;
    const std::string text = query->getBlob(0);
    EXPECT_EQ(text.size(), delivered * readSize);
    EXPECT_TRUE(text == joined(script, delivered)) << "the bytes differ";
    EXPECT_EQ(status()[1], isc_net_read_err);
    EXPECT_EQ(calls(ClientCall::CloseBlob) + calls(ClientCall::CancelBlob), 1);

    // blobText keeps what arrived, too, and points at it.
    faults::scriptSegments(script, true);
    const char* const value = query->blobText(&query->sqlda->sqlvar[0]);
    EXPECT_EQ(value, query->convertedText.c_str());
    EXPECT_TRUE(query->convertedText == joined(script, delivered)) << "the bytes differ";
}

TEST_F(LargeBlobRows, FailedCloseAfterChunkedReadsYieldsNoValue)
{
    ASSERT_TRUE(exec({"create table ONE (B blob sub_type text)", "insert into ONE values ('')"}));
    selectRow("select B from ONE");
    faults::scriptSegments(reads(chunk / 40, 80), true);
    faults::failCall(ClientCall::CloseBlob, isc_network_error);
    const CallDeltas calls;
    EXPECT_THROW((void)query->getBlob(0), std::logic_error);
    EXPECT_EQ(status()[1], isc_network_error);
    EXPECT_EQ(calls(ClientCall::CancelBlob), 1);
}

}  // namespace
