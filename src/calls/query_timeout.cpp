// Query::setTimeout: the Query's CallTimer, made with the first bound.
#include "calls/call_timer.h"

#include <fbquery/query.h>

#include <memory>

namespace fbquery {

void detail::CallTimerDeleter::operator()(CallTimer* timer) const noexcept { delete timer; }

void Query::setTimeout(std::chrono::milliseconds timeout)
{
    if (timeout.count() <= 0) {
        callTimer.reset();
    } else if (callTimer != nullptr) {
        callTimer->setLimit(timeout);
    } else {
        callTimer.reset(new detail::CallTimer(timeout));
    }
}

}  // namespace fbquery
