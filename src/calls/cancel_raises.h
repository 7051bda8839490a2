// The cancels Database::cancel() raised that no call has met yet, so that
// each is met or dropped by the end of the next Query call on its attachment;
// not installed.
#pragma once

#include <ibase.h>

#include <atomic>

namespace fbquery::detail {

/// Raises that may still wait on some attachment, and raises under way: the
/// fast check at the end of every Query call.
extern std::atomic<int> unmetRaises;

/// Raises a cancel on `attachment` (fb_cancel_raise into `status`) and
/// remembers it until a call on that attachment ends; the client's result.
ISC_STATUS raiseCancel(isc_db_handle attachment, ISC_STATUS* status);

/// After a call on `attachment` whose outcome is `outcome`: a raise that the
/// call did not meet (no isc_cancelled) is dropped (fb_cancel_disable, then
/// fb_cancel_enable), so that it cannot end a later call.
void dropUnmetRaiseSlow(isc_db_handle attachment, const ISC_STATUS* outcome);

/// Forgets a raise on `attachment`, which is going away, without a client
/// call: nothing is left for another attachment that gets its handle.
void forgetRaises(isc_db_handle attachment);

inline void dropUnmetRaise(isc_db_handle attachment, const ISC_STATUS* outcome)
{
    if (unmetRaises.load() != 0) {
        dropUnmetRaiseSlow(attachment, outcome);
    }
}

}  // namespace fbquery::detail
