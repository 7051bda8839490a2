// Blob text: the blob named by a column's id, read in 80-byte segments.
#include "query/query_internal.h"

namespace {

constexpr unsigned short segmentSize = 80;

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

}  // namespace

const char* Query::blobText(XSQLVAR* column)
{
    lastLength = column->sqllen;
    convertedText.clear();
    auto blobId = query_internal::readSlot<ISC_QUAD>(column->sqldata);
    isc_blob_handle blob = 0;
    ISC_STATUS* const vector = status();
    if (isc_open_blob(vector, &dbHandle, &trHandle, &blob, &blobId) != 0) {
        return nullptr;
    }

    char segment[segmentSize];
    unsigned short length = 0;
    ISC_STATUS result = isc_get_segment(vector, &blob, &length, segmentSize, segment);
    while (result == 0 || vector[1] == isc_segment) {
        convertedText.append(segment, length < segmentSize ? length : segmentSize);
        result = isc_get_segment(vector, &blob, &length, segmentSize, segment);
    }

    if (vector[1] != isc_segstr_eof) {
        // A failed read still yields what arrived before it.
        releaseBlob(blob, false);
        return convertedText.c_str();
    }
    if (isc_close_blob(vector, &blob) != 0) {
        releaseBlob(blob, true);
        return nullptr;
    }
    return convertedText.c_str();
}
