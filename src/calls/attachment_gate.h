// The client calls that a thread other than its Database's makes on an
// attachment (an event listener's), kept from overlapping or following the
// detach: over TCP the client crashes on a call made with the handle of an
// attachment that has just been detached. Not installed.
#pragma once

#include <ibase.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace fbquery::detail {

/// What a gate and the registry of its attachment share.
struct GateState {
    std::mutex calling;
    /// Held by a GateHold: the Database is ending the attachment.
    std::atomic<bool> ending{false};
    std::atomic<bool> closed{false};
};

/**
 * @brief Lets calls through on one attachment until its Database ends it.
 *
 * One call at a time passes; a GateHold waits for the one in flight and,
 * once closed, lets none pass after it.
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

    /// True while the Database is ending the attachment and once it has; any
    /// thread, without waiting for a call in flight.
    [[nodiscard]] bool ending() const { return state_->ending || state_->closed; }

private:
    const isc_db_handle attachment_;
    const std::shared_ptr<GateState> state_;
};

/**
 * @brief Holds every gate of one attachment shut while its Database ends it:
 *        first waits for the calls in flight, then makes later ones wait.
 */
class GateHold {
public:
    explicit GateHold(isc_db_handle attachment);
    /// Opens the gates again, unless close() was called.
    ~GateHold();
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

    /// The attachment has ended: no call passes these gates any more.
    void close();

private:
    const isc_db_handle attachment_;
    std::vector<std::shared_ptr<GateState>> held_;
    std::vector<std::unique_lock<std::mutex>> locks_;
};

}  // namespace fbquery::detail
