// The layers of an attachment, as isc_info_implementation lists them.
#include "database/attachment_kind.h"

#include <climits>
#include <cstddef>

namespace fbquery::detail {

bool askRemote(ISC_STATUS* vector, isc_db_handle* database, bool& remote)
{
    static const char items[] = {isc_info_implementation, isc_info_end};
    unsigned char answer[64] = {};
    if (isc_database_info(vector, database, sizeof items, items, sizeof answer,
                          reinterpret_cast<ISC_SCHAR*>(answer))
        != 0) {
        return true;
    }
    // The item, a two-byte length, a count, then an implementation and a
    // class byte for each layer; the remote interface is a layer of its own.
    remote = false;
    if (answer[0] != isc_info_implementation) {
        return false;
    }
    const std::size_t length = answer[1] | static_cast<std::size_t>(answer[2]) << 8;
    const std::size_t end = 3 + length < sizeof answer ? 3 + length : sizeof answer;
    for (std::size_t i = 5; i < end; i += 2) {
        remote = remote || answer[i] == isc_info_db_class_rem_int;
    }
    return false;
}

long long blobLength(isc_blob_handle* blob)
{
    static const char items[] = {isc_info_blob_total_length, isc_info_end};
    unsigned char answer[32] = {};
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (isc_blob_info(scratch, blob, sizeof items, items, sizeof answer,
                      reinterpret_cast<ISC_SCHAR*>(answer))
            != 0
        || answer[0] != isc_info_blob_total_length) {
        return -1;
    }
    // A two-byte length, then the value, both little-endian.
    const std::size_t length = answer[1] | static_cast<std::size_t>(answer[2]) << 8;
    if (length == 0 || length > 8 || 3 + length > sizeof answer) {
        return -1;
    }
    unsigned long long total = 0;
    for (std::size_t i = 0; i < length; ++i) {
        total |= static_cast<unsigned long long>(answer[3 + i]) << (8 * i);
    }
    return total > static_cast<unsigned long long>(LLONG_MAX) ? -1 : static_cast<long long>(total);
}

}  // namespace fbquery::detail
