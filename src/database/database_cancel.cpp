// Cancelling the call another thread runs on a Database.
#include "calls/cancel_raises.h"

#include <fbquery/database.h>

namespace fbquery {

bool Database::cancel()
{
    // Never statusVector: the thread whose call is cancelled reports into it.
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    isc_db_handle attachment = cancelHandle_.load();
    // Remembered until a Query call on the attachment meets it or drops it.
    if (detail::raiseCancel(attachment, status) == 0) {
        return false;
    }
    // Nothing running is no failure, and the engine keeps nothing for later.
    return status[1] != isc_nothing_to_cancel;
}

}  // namespace fbquery
