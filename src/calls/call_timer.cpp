#include "calls/call_timer.h"
#include "status/status_words.h"

#include <algorithm>

namespace fbquery::detail {
namespace {

/// How soon a raise is tried again when the client found nothing running: the
/// armed call was between two of its client calls.
constexpr std::chrono::milliseconds retryAfter{1};

/// How long a client call has run at least when a raise reaches it. Over TCP,
/// Firebird 3.0.11 may never answer a request that a raise reached about a
/// millisecond after it was sent (the client then waits for ever), or may
/// ignore that raise and every later one; 2 ms and more on did not fail
/// in hundreds of tries.
constexpr std::chrono::milliseconds startMargin{10};

/// `now` + `limit`, or max() when the sum lies past what the clock holds: a
/// limit of centuries never comes due, and never overflows into the past.
TimerClock::time_point deadlineAfter(TimerClock::time_point now, std::chrono::milliseconds limit)
{
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
        TimerClock::time_point::max() - now);
    if (limit >= room) {
        return TimerClock::time_point::max();
    }
    return now + limit;
}

}  // namespace

CallTimer& CallTimer::process()
{
    // Never destroyed: Queries in static storage may outlive any static object.
    static CallTimer* const timer = new CallTimer();
    return *timer;
}

void CallTimer::enroll()
{
    const std::lock_guard<std::mutex> guard(lifetime_);
    if (enrolled_ == 0) {
        {
            const std::lock_guard<std::mutex> state(mutex_);
            stopping_ = false;
        }
        thread_ = std::thread([this] { run(); });
    }
    ++enrolled_;
}

void CallTimer::leave()
{
    const std::lock_guard<std::mutex> guard(lifetime_);
    if (--enrolled_ > 0) {
        return;
    }
    {
        const std::lock_guard<std::mutex> state(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CallTimer::link(TimerSlot& slot)
{
    slot.previous_ = nullptr;
    slot.next_ = first_;
    if (first_ != nullptr) {
        first_->previous_ = &slot;
    }
    first_ = &slot;
    slot.linked_ = true;
}

void CallTimer::unlink(TimerSlot& slot)
{
    if (!slot.linked_) {
        return;
    }
    if (slot.previous_ != nullptr) {
        slot.previous_->next_ = slot.next_;
    } else {
        first_ = slot.next_;
    }
    if (slot.next_ != nullptr) {
        slot.next_->previous_ = slot.previous_;
    }
    slot.previous_ = nullptr;
    slot.next_ = nullptr;
    slot.linked_ = false;
}

void CallTimer::arm(TimerSlot& slot, isc_db_handle attachment, std::chrono::milliseconds limit)
{
    bool wakeThread = false;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        slot.attachment_ = attachment;
        slot.deadline_ = deadlineAfter(TimerClock::now(), limit);
        slot.clientCallStart_ = TimerClock::time_point{};
        slot.raised_ = false;
        if (!slot.linked_) {
            link(slot);
        }
        wakeThread = slot.deadline_ < waitingUntil_;
    }
    if (wakeThread) {
        wake_.notify_one();
    }
}

void CallTimer::clientCallStarts(TimerSlot& slot)
{
    const std::lock_guard<std::mutex> guard(mutex_);
    slot.clientCallStart_ = TimerClock::now();
}

void CallTimer::disarm(TimerSlot& slot, const ISC_STATUS* outcome)
{
    bool raised = false;
    isc_db_handle attachment = 0;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        unlink(slot);
        raised = slot.raised_;
        slot.raised_ = false;
        attachment = slot.attachment_;
    }
    if (raised && !holdsCode(outcome, isc_cancelled)) {
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        fb_cancel_operation(scratch, &attachment, fb_cancel_disable);
        fb_cancel_operation(scratch, &attachment, fb_cancel_enable);
    }
}

TimerClock::time_point CallTimer::serve(TimerSlot& slot)
{
    const TimerClock::time_point now = TimerClock::now();
    if (now < slot.deadline_) {
        return slot.deadline_;
    }
    if (now < slot.clientCallStart_ + startMargin) {
        slot.deadline_ = slot.clientCallStart_ + startMargin;
        return slot.deadline_;
    }
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    isc_db_handle attachment = slot.attachment_;
    fb_cancel_operation(status, &attachment, fb_cancel_raise);
    if (status[1] == isc_nothing_to_cancel) {
        slot.deadline_ = TimerClock::now() + retryAfter;
        return slot.deadline_;
    }
    // One raise per call: the slot leaves the list until it is armed again.
    slot.raised_ = true;
    unlink(slot);
    return TimerClock::time_point::max();
}

void CallTimer::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        TimerClock::time_point next = TimerClock::time_point::max();
        for (TimerSlot* slot = first_; slot != nullptr;) {
            // Taken first: serve() may unlink the slot.
            TimerSlot* const following = slot->next_;
            next = std::min(next, serve(*slot));
            slot = following;
        }
        waitingUntil_ = next;
        if (next == TimerClock::time_point::max()) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, next);
        }
    }
}

}  // namespace fbquery::detail
