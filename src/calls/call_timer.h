// The timer behind Query::setTimeout: a thread that cancels the one client
// call it was armed for when that call outlasts the limit; not installed.
#pragma once

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fbquery::detail {

/**
 * @brief Raises a cancel (fb_cancel_raise) on an attachment when the armed
 *        call is still running at its deadline.
 *
 * The raise is made with the lock held, and disarm() takes the lock: once
 * disarm() has returned no raise of that call can still be on its way, so a
 * raise can only ever hit the call it was armed for. One thread arms and
 * disarms (the Query's); the timer's own thread raises.
 */
class CallTimer {
public:
    explicit CallTimer(std::chrono::milliseconds limit);
    /// Ends the timer's thread.
    ~CallTimer();
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

    /// The limit of the calls armed from now on.
    void setLimit(std::chrono::milliseconds limit);

    /// Arms for the call about to start on `attachment`.
    void arm(isc_db_handle attachment);

    /// One client call of the armed call starts: no raise reaches it within
    /// the first `startMargin` (see call_timer.cpp).
    void clientCallStarts();

    /// Disarms after the call, whose outcome is `outcome`. When a raise was
    /// made but the call did not fail by it, the raise reached the attachment
    /// as the call ended and the engine would keep it for the next call: it
    /// is dropped (fb_cancel_disable, then fb_cancel_enable).
    void disarm(const ISC_STATUS* outcome);

private:
    using Clock = std::chrono::steady_clock;

    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::milliseconds limit_;
    Clock::time_point deadline_{};
    Clock::time_point clientCallStart_{};
    /// When the thread wakes next on its own; arm() wakes it only for an earlier deadline.
    Clock::time_point waitingUntil_ = Clock::time_point::max();
    isc_db_handle attachment_{};
    bool armed_{};
    bool raised_{};
    bool stopping_{};
    std::thread thread_;
};

/// Arms a CallTimer for the life of one client-facing call.
class TimedCall {
public:
    /// `outcome`: the status vector the call reports into.
    TimedCall(CallTimer& timer, isc_db_handle attachment, const ISC_STATUS* outcome)
        : timer_(timer), outcome_(outcome)
    {
        timer_.arm(attachment);
    }
    ~TimedCall() { timer_.disarm(outcome_); }
    TimedCall(const TimedCall&) = delete;
    TimedCall& operator=(const TimedCall&) = delete;

private:
    CallTimer& timer_;
    const ISC_STATUS* outcome_;
};

}  // namespace fbquery::detail
