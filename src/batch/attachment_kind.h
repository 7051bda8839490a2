// Whether an attachment goes over the network; not installed.
#pragma once

#include <ibase.h>

namespace fbquery::batch_internal {

/// Asks the client (isc_info_implementation) whether the attachment reaches
/// its engine through the remote interface, as over TCP, rather than in this
/// process; true when the call failed.
bool askRemote(ISC_STATUS* vector, isc_db_handle* database, bool& remote);

}  // namespace fbquery::batch_internal
