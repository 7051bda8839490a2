/**
 * @file blob_reader.h
 * @brief A blob of a Query's current row read piece by piece, in the largest
 *        segments the client hands out, through bounded memory.
 */
#pragma once

#include <fbquery/export.h>
#include <fbquery/status_view.h>

#include <ibase.h>

#include <memory>
#include <string_view>

namespace fbquery {

class Query;

/**
 * @brief Reads one blob column of a Query's current row segment by segment,
 *        for writing it to a file or a socket without holding it whole.
 *
 * Each read() hands out the next stored segment whole (up to 65535 bytes:
 * the largest piece the client gives) from one buffer of that size that the
 * reader owns. The blob is read in the Query's transaction, so it must stay
 * open while the reader is used. Results of true mean a client call failed;
 * the status vector of the Query's Database holds the reason.
 *
 *     BlobReader reader;
 *     std::string_view piece;
 *     if (reader.open(query, 0)) { ... }
 *     while (!reader.read(piece) && !piece.empty())
 *         out.write(piece.data(), piece.size());
 */
class FBQUERY_EXPORT BlobReader {
public:
    BlobReader() = default;
    /// Cancels a blob still open.
    ~BlobReader();
    BlobReader(const BlobReader&) = delete;
    BlobReader& operator=(const BlobReader&) = delete;
    /// Takes over the other's blob; the other is left at its end.
    BlobReader(BlobReader&& other) noexcept;
    /// Cancels this one's blob, then takes over the other's.
    BlobReader& operator=(BlobReader&& other) noexcept;

    /**
     * @brief Opens the blob in column `index` of the query's current row
     *        (isc_open_blob); a blob still open here is cancelled first.
     *
     * A NULL value opens nothing: the reader is at its end at once.
     * @return true when the open failed.
     * @throws std::out_of_range as the Query's index-taking calls do, and
     *         std::logic_error when the column is no BLOB.
     */
    [[nodiscard]] bool open(Query& query, int index);

    /**
     * @brief The next piece of the blob into `piece`, valid until the next
     *        read(), open(), close() or the reader's end.
     *
     * `piece` is never empty before the end; at the end it is empty, the blob
     * is closed and atEnd() is true.
     * @return true when a read or the close failed: the blob is released,
     *         atEnd() stays false, and each later read() gives true again
     *         (with `piece` empty) until the next open().
     */
    [[nodiscard]] bool read(std::string_view& piece);

    /// True once read() reached the end, after a NULL value and before any
    /// open(); false after a failed read(), so a blob cut short never looks whole.
    bool atEnd() const { return blob_ == 0 && !failed_; }

    /// Releases a blob not read to its end (isc_cancel_blob); nothing when none is open.
    void close();

    /// A view of the status vector the reader reports into: that of the
    /// Query's Database at the last open(); an empty one before any open().
    StatusView status() const { return StatusView(status_); }

private:
    ISC_STATUS* status_ = nullptr;
    isc_blob_handle blob_ = 0;
    /// A read failed since the last open(): the end was never reached.
    bool failed_ = false;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace fbquery
