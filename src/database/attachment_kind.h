// Whether an attachment goes over the network, and what a blob holds; not installed.
#pragma once

#include <ibase.h>

namespace fbquery::detail {

/// Asks the client (isc_info_implementation) whether the attachment reaches
/// its engine through the remote interface, as over TCP, rather than in this
/// process; true when the call failed.
bool askRemote(ISC_STATUS* vector, isc_db_handle* database, bool& remote);

/// The total length of an open blob (isc_blob_info), reported into a vector of
/// its own; -1 when the call fails.
long long blobLength(isc_blob_handle* blob);

}  // namespace fbquery::detail
