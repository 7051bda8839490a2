#include "calls/call_timer.h"
#include "status/status_words.h"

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

}  // namespace

CallTimer::CallTimer(std::chrono::milliseconds limit) : limit_(limit)
{
    thread_ = std::thread([this] { run(); });
}

CallTimer::~CallTimer()
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CallTimer::setLimit(std::chrono::milliseconds limit)
{
    const std::lock_guard<std::mutex> guard(mutex_);
    limit_ = limit;
}

void CallTimer::arm(isc_db_handle attachment)
{
    bool wakeThread = false;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        attachment_ = attachment;
        deadline_ = Clock::now() + limit_;
        clientCallStart_ = Clock::time_point{};
        armed_ = true;
        raised_ = false;
        wakeThread = deadline_ < waitingUntil_;
    }
    if (wakeThread) {
        wake_.notify_one();
    }
}

void CallTimer::clientCallStarts()
{
    const std::lock_guard<std::mutex> guard(mutex_);
    clientCallStart_ = Clock::now();
}

void CallTimer::disarm(const ISC_STATUS* outcome)
{
    bool raised = false;
    isc_db_handle attachment = 0;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        armed_ = false;
        raised = raised_;
        raised_ = false;
        attachment = attachment_;
    }
    if (raised && !holdsCode(outcome, isc_cancelled)) {
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        fb_cancel_operation(scratch, &attachment, fb_cancel_disable);
        fb_cancel_operation(scratch, &attachment, fb_cancel_enable);
    }
}

void CallTimer::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            waitingUntil_ = Clock::time_point::max();
            wake_.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now < deadline_) {
            waitingUntil_ = deadline_;
            wake_.wait_until(lock, deadline_);
            continue;
        }
        if (now < clientCallStart_ + startMargin) {
            deadline_ = clientCallStart_ + startMargin;
            continue;
        }
        ISC_STATUS status[ISC_STATUS_LENGTH] = {};
        isc_db_handle attachment = attachment_;
        fb_cancel_operation(status, &attachment, fb_cancel_raise);
        if (status[1] == isc_nothing_to_cancel) {
            deadline_ = Clock::now() + retryAfter;
            continue;
        }
        raised_ = true;
        armed_ = false;
    }
}

}  // namespace fbquery::detail
