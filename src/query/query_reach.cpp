// Where the attachment's engine runs: in this process or across the network.
#include "database/attachment_kind.h"
#include "query/query_internal.h"

namespace fbquery {

bool Query::attachedLocally()
{
    if (reach == Reach::Unknown) {
        // Its own vector: a caller's report stays as it was.
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        bool remote = true;
        const bool failed = detail::askRemote(scratch, &dbHandle, remote);
        reach = !failed && !remote ? Reach::Local : Reach::Remote;
    }
    return reach == Reach::Local;
}

}  // namespace fbquery
