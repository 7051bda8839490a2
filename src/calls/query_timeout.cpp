// Query::setTimeout: the Query's bound, enrolled in the process's timer with
// the first limit and left with the last.
#include "calls/client_calls.h"

#include <fbquery/query.h>

namespace fbquery {

void Query::setTimeout(std::chrono::milliseconds timeout)
{
    if (timeout.count() <= 0) {
        callBound_.reset();
    } else if (callBound_ != nullptr) {
        callBound_->setLimit(timeout);
    } else {
        callBound_ = std::make_unique<detail::CallBound>(timeout);
    }
}

}  // namespace fbquery
