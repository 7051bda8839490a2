// A blob of the current row, handed out one stored segment at a time.
#include <fbquery/blob_reader.h>

#include "query/query_internal.h"

#include <stdexcept>
#include <string>

namespace fbquery {
namespace {

/// The most one read takes, and the size of the reader's buffer.
constexpr unsigned short largestSegment = 65535;

void cancel(isc_blob_handle& blob)
{
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (blob != 0) {
        isc_cancel_blob(scratch, &blob);
    }
    blob = 0;
}

}  // namespace

BlobReader::~BlobReader() { close(); }

BlobReader::BlobReader(BlobReader&& other) noexcept
    : status_(other.status_), blob_(other.blob_), failed_(other.failed_),
      buffer_(std::move(other.buffer_))
{
    other.blob_ = 0;
    other.failed_ = false;
}

BlobReader& BlobReader::operator=(BlobReader&& other) noexcept
{
    if (this != &other) {
        close();
        status_ = other.status_;
        blob_ = other.blob_;
        failed_ = other.failed_;
        buffer_ = std::move(other.buffer_);
        other.blob_ = 0;
        other.failed_ = false;
    }
    return *this;
}

void BlobReader::close() { cancel(blob_); }

bool BlobReader::open(Query& query, int index)
{
    XSQLVAR* const column = query.columnAt(index);
    if (detail::typeCode(*column) != SQL_BLOB) {
        throw std::logic_error("column " + std::to_string(index)
                               + " is no BLOB, which a BlobReader reads");
    }
    close();
    failed_ = false;
    status_ = query.statusWords();
    if ((column->sqltype & 1) != 0 && detail::readSlot<ISC_SHORT>(column->sqlind) < 0) {
        return false;
    }
    if (buffer_ == nullptr) {
        buffer_.reset(new char[largestSegment]);
    }
    auto id = detail::readSlot<ISC_QUAD>(column->sqldata);
    if (isc_open_blob(status_, &query.dbHandle, query.transactionHandle(), &blob_, &id) != 0) {
        // The client may have written a handle it does not hold.
        blob_ = 0;
        return true;
    }
    return false;
}

bool BlobReader::read(std::string_view& piece)
{
    piece = std::string_view();
    if (failed_) {
        // The blob was cut short: never let a later read look like its end.
        return true;
    }
    while (blob_ != 0) {
        unsigned short length = 0;
        const ISC_STATUS result
            = isc_get_segment(status_, &blob_, &length, largestSegment, buffer_.get());
        if (result == 0 || status_[1] == isc_segment) {
            if (length == 0) {
                // An empty stored segment: nothing to hand out, and no end yet.
                continue;
            }
            piece = std::string_view(buffer_.get(),
                                     length < largestSegment ? length : largestSegment);
            return false;
        }
        if (status_[1] != isc_segstr_eof || isc_close_blob(status_, &blob_) != 0) {
            cancel(blob_);
            failed_ = true;
            return true;
        }
        blob_ = 0;
    }
    return false;
}

}  // namespace fbquery
