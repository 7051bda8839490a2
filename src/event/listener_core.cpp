// Arming, queueing, delivery and cancelling of the event blocks of one listen();
// the callback thread is in listener_callbacks.cpp.
//
// Resource         | acquired by                 | released by
// -----------------+-----------------------------+----------------------------------------
// registry tokens  | arm(), one per block        | stop(), the destructor
// queued requests  | the arming thread, requeue()| a delivery; stop() cancels the rest (or
//                  |                             | the arming thread when listen() gave up)
// callback thread  | startCallbacks()            | stop(): joined, or detached when the
//                  |                             | listener stops on that thread
// arming thread    | arm()                       | arm(): joined, or detached when the
//                  |                             | client holds it past the limit
#include "event/listener_core.h"

#include "event/delivery_registry.h"
#include "status/status_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace fbquery::detail {

ListenerCore::ListenerCore(isc_db_handle attachment) : gate_(attachment) {}

ListenerCore::~ListenerCore() { unregister(); }

bool ListenerCore::arm(std::vector<EventBlock> blocks, std::chrono::milliseconds limit)
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        blocks_ = std::move(blocks);
        arming_ = true;
    }
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        blocks_[i].token = registerBlock(weak_from_this(), i);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // On a thread of its own: a server that went silent holds the client's
    // call, and listen() must still return in time.
    std::thread armer([self = shared_from_this()] { self->queueFirst(); });
    bool answered = false;
    bool failed = false;
    bool lost = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_until(lock, deadline, [this] {
            return lost_ || (!arming_ && (armingFailed_ || allArrived()));
        });
        answered = !arming_ && allArrived();
        failed = !arming_ && armingFailed_;
        lost = lost_;
        running_ = answered && !lost;
    }
    if (failed || lost || !answered) {
        if (lost) {
            const ISC_STATUS lostStatus[] = {isc_arg_gds, isc_lost_db_connection, isc_arg_end};
            fail(lostStatus);
        } else if (!failed) {
            const ISC_STATUS timedOut[] = {isc_arg_gds, isc_net_event_connect_timeout, isc_arg_end};
            fail(timedOut);
        }
        bool armerDone = false;
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            armerDone = !arming_;
        }
        if (armerDone) {
            armer.join();
        } else {
            // It cancels what it queued once the client lets it go (stop()).
            armer.detach();
        }
        stop();
        return true;
    }
    armer.join();
    // The first deliveries only set the starting counts.
    EventCounts ignored;
    if (collect(ignored) || requeue()) {
        stop();
        return true;
    }
    return false;
}

void ListenerCore::queueFirst()
{
    bool failed = false;
    for (EventBlock& block : blocks_) {
        if (!queue(block)) {
            failed = true;
            break;
        }
    }
    bool abandoned = false;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        arming_ = false;
        armingFailed_ = failed;
        abandoned = stopping_;
    }
    arrived_.notify_all();
    if (abandoned) {
        cancelQueued();
    }
}

bool ListenerCore::awaitDelivery(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_until(lock, deadline, [this] {
        return stopping_ || lost_ || anyArrived();
    }) && !stopping_;
}

bool ListenerCore::collect(EventCounts& counts)
{
    std::vector<std::size_t> due;
    std::vector<std::vector<ISC_UCHAR>> deliveries;
    bool lost = false;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (stopping_) {
            return false;
        }
        lost = lost_;
        for (std::size_t i = 0; i < blocks_.size() && !lost; ++i) {
            if (blocks_[i].arrived) {
                blocks_[i].arrived = false;
                due.push_back(i);
                deliveries.push_back(blocks_[i].delivered);
            }
        }
    }
    if (lost) {
        // Worded here, not on the client's thread that delivered it.
        const ISC_STATUS status[] = {isc_arg_gds, isc_lost_db_connection, isc_arg_end};
        fail(status);
        return true;
    }
    for (std::size_t k = 0; k < due.size(); ++k) {
        EventBlock& block = blocks_[due[k]];
        block.queued = false;
        if (block.armed) {
            countDelivery(block, deliveries[k], counts);
        } else {
            EventCounts starting;
            countDelivery(block, deliveries[k], starting);
            block.armed = true;
        }
    }
    return false;
}

bool ListenerCore::requeue()
{
    for (EventBlock& block : blocks_) {
        if (!block.queued && !queue(block)) {
            return true;
        }
    }
    return false;
}

bool ListenerCore::queue(EventBlock& block)
{
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    ISC_STATUS result = 0;
    const bool passed = gate_.pass([&](isc_db_handle& handle) {
        result = isc_que_events(status, &handle, &block.id,
                                static_cast<short>(block.counted.size()), block.counted.data(),
                                onDelivery, reinterpret_cast<void*>(block.token));
    });
    if (!passed) {
        // The Database ended the attachment: nothing more arrives.
        return true;
    }
    if (result != 0) {
        fail(status);
        return false;
    }
    block.queued = true;
    return true;
}

void ListenerCore::stop()
{
    std::thread finished;
    bool onCallbackThread = false;
    bool armerOwnsBlocks = false;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        running_ = false;
        armerOwnsBlocks = arming_;
        onCallbackThread = callbacks_ && std::this_thread::get_id() == callbackThreadId_;
        if (callbackThread_.joinable()) {
            if (onCallbackThread) {
                // It ends when the callback that is stopping it returns.
                callbackThread_.detach();
            } else {
                finished = std::move(callbackThread_);
            }
        }
    }
    arrived_.notify_all();
    if (finished.joinable()) {
        finished.join();
    }
    if (!onCallbackThread) {
        // A callback that stopped the listener may still be running.
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return !busy_; });
    }
    unregister();
    if (!armerOwnsBlocks) {
        cancelQueued();
    }
}

void ListenerCore::cancelQueued()
{
    for (EventBlock& block : blocks_) {
        if (block.queued) {
            ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
            // Not made once the Database has ended the attachment, which
            // took the requests with it.
            gate_.pass(
                [&](isc_db_handle& handle) { isc_cancel_events(scratch, &handle, &block.id); });
            block.queued = false;
        }
    }
}

void ListenerCore::unregister()
{
    for (const EventBlock& block : blocks_) {
        unregisterBlock(block.token);
    }
}

void ListenerCore::deliver(std::size_t block, ISC_USHORT length, const ISC_UCHAR* bytes)
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (stopping_ || block >= blocks_.size()) {
            return;
        }
        if (bytes == nullptr || length == 0) {
            // Over TCP the client delivers nothing to every request when its
            // event connection breaks; after the Database's own detach that is
            // no loss (cancelling unregisters first, so it never gets here).
            if (gate_.ending()) {
                return;
            }
            lost_ = true;
        } else {
            std::vector<ISC_UCHAR>& into = blocks_[block].delivered;
            std::memcpy(into.data(), bytes, std::min<std::size_t>(length, into.size()));
            blocks_[block].arrived = true;
        }
    }
    arrived_.notify_all();
}

bool ListenerCore::allArrived() const
{
    return std::all_of(blocks_.begin(), blocks_.end(),
                       [](const EventBlock& block) { return block.arrived; });
}

bool ListenerCore::anyArrived() const
{
    return std::any_of(blocks_.begin(), blocks_.end(),
                       [](const EventBlock& block) { return block.arrived; });
}

bool ListenerCore::running() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return running_;
}

bool ListenerCore::hasCallback() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return callbacks_;
}

ISC_STATUS ListenerCore::errorCode() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return errorCode_;
}

std::string ListenerCore::errorText() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return errorText_;
}

void ListenerCore::fail(const ISC_STATUS* status) { record(status, true); }

void ListenerCore::refuse(ISC_STATUS code)
{
    const ISC_STATUS status[] = {isc_arg_gds, code, isc_arg_end};
    record(status, false);
}

void ListenerCore::record(const ISC_STATUS* status, bool ends)
{
    // Worded at once: the vector's strings may live in the failing thread's storage.
    std::string text = detail::messages(status);
    const std::lock_guard<std::mutex> guard(mutex_);
    errorCode_ = status[1];
    errorText_ = std::move(text);
    failure_.keep(status);
    if (ends) {
        running_ = false;
    }
}

}  // namespace fbquery::detail
