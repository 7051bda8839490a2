// The one timer of the process behind Query::setTimeout: a thread that cancels
// each armed call that outlasts its limit; not installed.
#pragma once

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace fbquery::detail {

using TimerClock = std::chrono::steady_clock;

/// One timed call's place in the timer, owned by the caller; every field is
/// the timer's, read and written with its lock held.
struct TimerSlot {
    isc_db_handle attachment_{};
    TimerClock::time_point deadline_{};
    TimerClock::time_point clientCallStart_{};
    bool raised_{};
    /// Neighbours in the list of armed slots; linked_ while in it.
    TimerSlot* previous_{};
    TimerSlot* next_{};
    bool linked_{};
};

/**
 * @brief Raises a cancel (fb_cancel_raise) on the attachment of each armed
 *        call that is still running at its deadline.
 *
 * One thread for every timed Query of the process: it runs while one or more
 * are enrolled. A raise is made with the lock held, and disarm() takes the
 * lock: once disarm() has returned no raise of that call can still be on its
 * way, so a raise can only ever hit the call it was armed for. The thread of
 * the call arms and disarms its slot; the timer's own thread raises.
 */
class CallTimer {
public:
    /// The process's timer; never destroyed, so that a Query in static
    /// storage may leave it at exit.
    static CallTimer& process();

    /// One more timed Query: starts the thread when it is the first.
    /// @throws std::system_error when the thread cannot be started.
    void enroll();
    /// One timed Query fewer: ends the thread when it was the last.
    void leave();

    /// Arms `slot` for the call about to start on `attachment`.
    void arm(TimerSlot& slot, isc_db_handle attachment, std::chrono::milliseconds limit);

    /// One client call of the armed call starts: no raise reaches it within
    /// the first `startMargin` (see call_timer.cpp).
    void clientCallStarts(TimerSlot& slot);

    /// Disarms after the call, whose outcome is `outcome`. When a raise was
    /// made but the call did not fail by it, the raise reached the attachment
    /// as the call ended and the engine would keep it for the next call: it
    /// is dropped (fb_cancel_disable, then fb_cancel_enable).
    void disarm(TimerSlot& slot, const ISC_STATUS* outcome);

private:
    CallTimer() = default;

    void run();
    void link(TimerSlot& slot);
    void unlink(TimerSlot& slot);
    /// Raises on the slot when it is due; the time it is due next, or max()
    /// when it left the list.
    TimerClock::time_point serve(TimerSlot& slot);

    /// Guards enrolled_ and the thread's start and end.
    std::mutex lifetime_;
    std::size_t enrolled_{};
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable wake_;
    TimerSlot* first_{};
    /// When the thread wakes next on its own; arm() wakes it only for an earlier deadline.
    TimerClock::time_point waitingUntil_ = TimerClock::time_point::max();
    bool stopping_{};
};

}  // namespace fbquery::detail
