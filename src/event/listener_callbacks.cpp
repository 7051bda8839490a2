// The callback thread of a ListenerCore: each delivery with posts handed to the
// callback, queued again after it unless the listening ended.
#include "event/listener_core.h"

#include <exception>
#include <string>
#include <utility>

namespace fbquery::detail {

void ListenerCore::startCallbacks(EventListener::Callback onPosts)
{
    const std::lock_guard<std::mutex> guard(mutex_);
    onPosts_ = std::move(onPosts);
    callbacks_ = true;
    // The thread starts by taking mutex_, so it sees both fields set.
    callbackThread_ = std::thread([self = shared_from_this()] { self->callbackLoop(); });
    callbackThreadId_ = callbackThread_.get_id();
}

void ListenerCore::callbackLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            arrived_.wait(lock, [this] { return stopping_ || lost_ || anyArrived(); });
            if (stopping_) {
                break;
            }
            busy_ = true;
        }
        const bool ends = callBack();
        bool leave = ends;
        if (ends) {
            // While busy_: a stop() on another thread waits for this one.
            stop();
        } else {
            const std::lock_guard<std::mutex> guard(mutex_);
            leave = stopping_;
        }
        if (leave) {
            // Before stop() returns: what the callback holds goes with the listener.
            onPosts_ = nullptr;
        }
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
        if (leave) {
            return;
        }
    }
    onPosts_ = nullptr;
}

bool ListenerCore::callBack()
{
    std::string thrown;
    try {
        EventCounts counts;
        if (collect(counts)) {
            return true;
        }
        if (!counts.empty()) {
            onPosts_(counts);
        }
    } catch (const std::exception& error) {
        thrown = std::string("the event callback threw: ") + error.what();
    } catch (...) {
        thrown = "the event callback threw an exception that is no std::exception";
    }
    if (!thrown.empty()) {
        const ISC_STATUS status[] = {isc_arg_gds, isc_random, isc_arg_string,
                                     reinterpret_cast<ISC_STATUS>(thrown.c_str()), isc_arg_end};
        fail(status);
        return true;
    }
    {
        // A callback that stopped the listener leaves nothing queued.
        const std::lock_guard<std::mutex> guard(mutex_);
        if (stopping_) {
            return false;
        }
    }
    // After the callback, so that the queueing's round trip does not delay it.
    return requeue();
}

}  // namespace fbquery::detail
