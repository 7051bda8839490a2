/**
 * @file call_deltas.h
 * @brief How often each client call went through the seam since a point in a
 *        test, so that a check counts only the calls of the step under test.
 */
#pragma once

#include "client_faults.h"

namespace fbtest {

/// Calls through the seam since construction, per client call.
class CallDeltas {
public:
    CallDeltas()
    {
        for (int i = 0; i < clientCallCount; ++i) {
            before_[i] = faults::calls(static_cast<ClientCall>(i));
        }
    }
    int operator()(ClientCall call) const
    {
        return faults::calls(call) - before_[static_cast<int>(call)];
    }

private:
    int before_[clientCallCount]{};
};

}  // namespace fbtest
