// Blob text: the blob named by a column's id, read in 80-byte segments behind
// blobText() and the getters, in the largest segments behind text().
#include "database/attachment_kind.h"
#include "query/query_internal.h"

#include "platform/system_pages.h"

#include <fbquery/error.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fbquery {

namespace {

/// The segment reads behind blobText() and the getters.
constexpr unsigned short smallSegment = 80;
/// The most one read can take: a read never returns more than one stored
/// segment, and no segment holds more.
constexpr unsigned short largestSegment = 65535;
/// The first read of a blob whose length is not known (over TCP): the longest
/// the remote client serves from the 16 KiB buffer a blob handle starts with.
/// A read of n bytes needs n + 2 there (the segment's count word); a longer one
/// makes the client take a buffer of n + 2 bytes and copy its 16 KiB into it,
/// for every blob, which costs a short blob more than its whole read.
constexpr unsigned short firstUnknownRead = 16382;
/// Bytes of each chunk, and of the part of a blob read straight into its text.
constexpr std::size_t chunkSize = std::size_t{1} << 16;

/// Releases a blob handle without touching the status vector being reported:
/// a close, or a cancel when the close cannot release it.
void releaseBlob(isc_blob_handle& blob, bool closeFailed)
{
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (blob != 0 && !closeFailed) {
        isc_close_blob(scratch, &blob);
    }
    if (blob != 0) {
        isc_cancel_blob(scratch, &blob);
    }
}

/**
 * @brief Gathers a blob's bytes into a text as its segments arrive.
 *
 * The first chunkSize bytes go straight into the text, the rest into chunks of
 * system pages that join() appends once the total is known, unmapping each as
 * it goes. A string grown to the whole blob would hold up to twice its size at
 * each reallocation, and chunks freed to the heap could stay resident; this way
 * the peak is the blob's size and about two chunks.
 */
class SegmentSink {
public:
    /// toFirstZero: keep the bytes before the first zero byte only.
    SegmentSink(std::string& text, bool toFirstZero) : text_(text), toFirstZero_(toFirstZero) {}

    void add(const char* bytes, std::size_t length)
    {
        if (ended_) {
            return;
        }
        if (toFirstZero_) {
            if (const auto* zero = static_cast<const char*>(std::memchr(bytes, 0, length))) {
                length = static_cast<std::size_t>(zero - bytes);
                ended_ = true;
            }
        }
        if (chunks_.empty() && text_.size() + length <= chunkSize) {
            text_.append(bytes, length);
            return;
        }
        while (length > 0) {
            if (chunks_.empty() || used_ == chunkSize) {
                chunks_.emplace_back(chunkSize);
                used_ = 0;
            }
            const std::size_t part = std::min(length, chunkSize - used_);
            std::memcpy(chunks_.back().data() + used_, bytes, part);
            used_ += part;
            bytes += part;
            length -= part;
        }
    }

    void join()
    {
        if (chunks_.empty()) {
            return;
        }
        const std::size_t count = chunks_.size();
        // Pages of the reserve that no append has reached yet are not resident.
        text_.reserve(text_.size() + (count - 1) * chunkSize + used_);
        for (std::size_t i = 0; i < count; ++i) {
            const detail::SystemPages chunk = std::move(chunks_[i]);
            text_.append(chunk.data(), i + 1 < count ? chunkSize : used_);
        }
        chunks_.clear();
    }

private:
    std::string& text_;
    const bool toFirstZero_;
    bool ended_ = false;
    std::vector<detail::SystemPages> chunks_;
    std::size_t used_ = 0;  ///< bytes written into the last chunk
};

}  // namespace

namespace {

/// Reads the open blob into the sink, the first read of at most `first`
/// bytes and the rest of `size`, until a read fails or reports the end, or,
/// when its length is known (not -1), until that many bytes arrived. True when
/// it reached the end; otherwise the failed read's report is in the vector.
template <unsigned short size>
bool readSegments(ISC_STATUS* vector, isc_blob_handle& blob, SegmentSink& sink, long long known,
                  unsigned short first = size)
{
    char segment[size];
    long long received = 0;
    unsigned short limit = first < size ? first : size;
    for (;;) {
        if (known >= 0 && received >= known) {
            return true;
        }
        const long long left = known >= 0 ? known - received : limit;
        const auto wanted = static_cast<unsigned short>(left < limit ? left : limit);
        limit = size;
        unsigned short length = 0;
        if (isc_get_segment(vector, &blob, &length, wanted, segment) != 0
            && vector[1] != isc_segment) {
            return vector[1] == isc_segstr_eof;
        }
        const unsigned short taken = length < wanted ? length : wanted;
        sink.add(segment, taken);
        received += taken;
    }
}

}  // namespace

Query::BlobRead Query::readBlob(XSQLVAR* column, std::string& text, BlobBytes bytes,
                                SegmentReads reads)
{
    auto blobId = detail::readSlot<ISC_QUAD>(column->sqldata);
    isc_blob_handle blob = 0;
    ISC_STATUS* const vector = statusWords();
    if (isc_open_blob(vector, &dbHandle, transactionHandle(), &blob, &blobId) != 0) {
        return BlobRead::Unreadable;
    }

    SegmentSink sink(text, bytes == BlobBytes::UpToFirstZero);
    bool ended = false;
    try {
        if (reads == SegmentReads::Largest) {
            // In this process the length costs no round trip, and knowing it
            // saves the read that would report the end. Over TCP a short blob
            // ends within the first read, a long one goes on in the largest.
            const long long known = attachedLocally() ? detail::blobLength(&blob) : -1;
            ended = readSegments<largestSegment>(vector, blob, sink, known,
                                                 known >= 0 ? largestSegment : firstUnknownRead);
        } else {
            ended = readSegments<smallSegment>(vector, blob, sink, -1);
        }
        sink.join();
    } catch (...) {
        // Out of memory: the handle still goes back before the exception leaves.
        releaseBlob(blob, false);
        throw;
    }

    if (!ended) {
        // A failed read still yields what arrived before it.
        releaseBlob(blob, false);
        return BlobRead::CutShort;
    }
    if (isc_close_blob(vector, &blob) != 0) {
        releaseBlob(blob, true);
        return BlobRead::Unreadable;
    }
    return BlobRead::Whole;
}

std::string Query::wholeBlob(int index, XSQLVAR* column)
{
    std::string bytes;
    if (readBlob(column, bytes, BlobBytes::All, SegmentReads::Largest) != BlobRead::Whole) {
        throw Error(status(), "the blob of column " + std::to_string(index) + " of \""
                                  + statementText_ + "\" could not be read to its end");
    }
    return bytes;
}

const char* Query::blobText(XSQLVAR* column)
{
    lastLength = column->sqllen;
    convertedText.clear();
    return readBlob(column, convertedText, BlobBytes::All, SegmentReads::Small)
                   == BlobRead::Unreadable
               ? nullptr
               : convertedText.c_str();
}

}  // namespace fbquery
