// The blobs written for parameters sent as blobs: text for a BLOB marker and
// BlobSource values.
#include "statement/parameter_binding.h"

#include <fbquery/blob_source.h>

#include <cstring>
#include <memory>

namespace fbquery::detail {

namespace {

/// Releases a blob handle without touching the status vector being reported.
void cancelBlob(isc_blob_handle& blob)
{
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (blob != 0) {
        isc_cancel_blob(scratch, &blob);
    }
}

/// Creates a blob, has `write` put its segments (true when one failed), closes
/// it and keeps its id in the slot; a blob left open is cancelled, also when
/// `write` throws.
template <typename Write>
bool writeBlob(ISC_STATUS* vector, isc_db_handle* database, isc_tr_handle* transaction,
               ParameterSlot& slot, Write write)
{
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(vector, database, transaction, &blob, &id, 0, nullptr) != 0) {
        return true;
    }
    bool failed = false;
    try {
        failed = write(blob);
    } catch (...) {
        cancelBlob(blob);
        throw;
    }
    if (failed || isc_close_blob(vector, &blob) != 0) {
        cancelBlob(blob);
        return true;
    }
    static_assert(sizeof id <= sizeof slot.value);
    std::memcpy(slot.value, &id, sizeof id);
    return false;
}

/// The text in segments of the most one holds.
bool putText(ISC_STATUS* vector, isc_blob_handle& blob, std::string_view bytes)
{
    for (std::size_t offset = 0; offset < bytes.size(); offset += longestSegment) {
        const std::size_t left = bytes.size() - offset;
        const auto length
            = static_cast<unsigned short>(left < longestSegment ? left : longestSegment);
        if (isc_put_segment(vector, &blob, length, bytes.data() + offset) != 0) {
            return true;
        }
    }
    return false;
}

/// The source's bytes, gathered into full segments of the most one holds
/// (whatever pieces it hands out), through one buffer of that size.
bool putSource(ISC_STATUS* vector, isc_blob_handle& blob, const BlobSource& source)
{
    const std::unique_ptr<char[]> buffer(new char[longestSegment]);
    for (bool ended = false; !ended;) {
        std::size_t filled = 0;
        while (filled < longestSegment) {
            const std::size_t room = longestSegment - filled;
            const std::size_t given = source.read(buffer.get() + filled, room);
            if (given == 0) {
                ended = true;
                break;
            }
            filled += given;
        }
        if (filled > 0
            && isc_put_segment(vector, &blob, static_cast<unsigned short>(filled), buffer.get())
                   != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool writeBlobParameters(ISC_STATUS* vector, isc_db_handle* database, isc_tr_handle* transaction,
                         ParameterSlot* slots, const std::vector<Parameter>& parameters)
{
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const Parameter& parameter = parameters[i];
        if (!sentAsBlob(slots[i].marker, parameter)) {
            continue;
        }
        const bool failed
            = ParameterAccess::kind(parameter) == ParameterAccess::Kind::Source
                  ? writeBlob(vector, database, transaction, slots[i],
                              [vector, &parameter](isc_blob_handle& blob) {
                                  return putSource(vector, blob,
                                                   *ParameterAccess::source(parameter));
                              })
                  : writeBlob(vector, database, transaction, slots[i],
                              [vector, &parameter](isc_blob_handle& blob) {
                                  return putText(vector, blob, ParameterAccess::text(parameter));
                              });
        if (failed) {
            return true;
        }
    }
    return false;
}

}  // namespace fbquery::detail
