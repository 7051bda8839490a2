// The client calls that a thread other than its Database's makes on an
// attachment (an event listener's), kept from overlapping or following the
// detach: over TCP the client crashes on a call made with the handle of an
// attachment that has just been detached. Not installed.
#pragma once

#include <ibase.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace fbquery::detail {

/// What a gate and the registry of its attachment share.
struct GateState {
    std::mutex calling;
    std::atomic<bool> closed{false};
};

/**
 * @brief Lets calls through on one attachment until its Database ends it.
 *
 * One call at a time passes; closeGates() waits for the one in flight and lets
 * none pass after it.
 */
class AttachmentGate {
public:
    explicit AttachmentGate(isc_db_handle attachment);
    ~AttachmentGate();
    AttachmentGate(const AttachmentGate&) = delete;
    AttachmentGate& operator=(const AttachmentGate&) = delete;

    /// Calls `call(handle)` with a copy of the handle unless the attachment has
    /// ended; false when it has, and nothing was called.
    template <class Call>
    bool pass(Call&& call)
    {
        const std::lock_guard<std::mutex> guard(state_->calling);
        if (state_->closed) {
            return false;
        }
        isc_db_handle handle = attachment_;
        call(handle);
        return true;
    }

    /// True once the Database has begun to end the attachment; any thread,
    /// without waiting for a call in flight.
    [[nodiscard]] bool closed() const { return state_->closed; }

private:
    const isc_db_handle attachment_;
    const std::shared_ptr<GateState> state_;
};

/// Closes every gate of `attachment`, waiting for calls in flight through them.
/// A Database calls it before it detaches or drops the attachment.
void closeGates(isc_db_handle attachment);

}  // namespace fbquery::detail
