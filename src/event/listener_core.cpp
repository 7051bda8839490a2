// Queueing, delivery and cancelling of the event blocks of one listen().
//
// Resource         | acquired by                 | released by
// -----------------+-----------------------------+----------------------------------------
// registry tokens  | arm(), one per block        | stop(), the destructor
// queued requests  | arm(), requeue()            | a delivery; stop() cancels the rest
// callback thread  | startCallbacks()            | stop(): joined, or detached when the
//                  |                             | callback itself stops the listener
#include "event/listener_core.h"

#include "status/status_text.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace fbquery::detail {
namespace {

struct Registration {
    std::weak_ptr<ListenerCore> core;
    std::size_t block{};
};

/// Where a delivery finds its block.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Registration> entries;
    std::uintptr_t nextToken = 1;
};

Registry& registry()
{
    // Never destroyed: the client's thread may still deliver while the process exits.
    static Registry* const instance = new Registry();
    return *instance;
}

/// The client calls it on its own thread, once per delivery.
void onDelivery(void* token, ISC_USHORT length, const ISC_UCHAR* bytes)
{
    // Cancelling over TCP delivers once more with nothing in it.
    if (bytes == nullptr || length == 0) {
        return;
    }
    std::shared_ptr<ListenerCore> core;
    std::size_t block = 0;
    {
        Registry& known = registry();
        const std::lock_guard<std::mutex> guard(known.mutex);
        const auto found = known.entries.find(reinterpret_cast<std::uintptr_t>(token));
        if (found == known.entries.end()) {
            return;
        }
        core = found->second.core.lock();
        block = found->second.block;
    }
    if (core != nullptr) {
        core->deliver(block, length, bytes);
    }
}

}  // namespace

ListenerCore::ListenerCore(isc_db_handle attachment) : attachment_(attachment) {}

ListenerCore::~ListenerCore() { unregister(); }

bool ListenerCore::arm(std::vector<EventBlock> blocks, std::chrono::milliseconds limit)
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        blocks_ = std::move(blocks);
    }
    {
        Registry& known = registry();
        const std::lock_guard<std::mutex> guard(known.mutex);
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            blocks_[i].token = known.nextToken++;
            known.entries[blocks_[i].token] = Registration{weak_from_this(), i};
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool answered = false;
    for (EventBlock& block : blocks_) {
        if (!queue(block)) {
            stop();
            return true;
        }
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        answered = arrived_.wait_until(lock, deadline, [this] {
            return std::all_of(blocks_.begin(), blocks_.end(),
                               [](const EventBlock& block) { return block.arrived; });
        });
        running_ = answered;
    }
    if (!answered) {
        const ISC_STATUS timedOut[] = {isc_arg_gds, isc_net_event_connect_timeout, isc_arg_end};
        fail(timedOut);
        stop();
        return true;
    }
    // The first deliveries only set the starting counts.
    EventCounts ignored;
    take(ignored);
    if (requeue()) {
        stop();
        return true;
    }
    return false;
}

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
            arrived_.wait(lock, [this] { return stopping_ || anyArrived(); });
            if (stopping_) {
                break;
            }
            busy_ = true;
        }
        EventCounts counts;
        take(counts);
        if (!counts.empty()) {
            onPosts_(counts);
        }
        // After the callback, so that the queueing's round trip does not delay it.
        const bool failed = requeue();
        bool leave = false;
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            leave = stopping_ || failed;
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

bool ListenerCore::awaitDelivery(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_until(lock, deadline, [this] { return stopping_ || anyArrived(); })
           && !stopping_;
}

void ListenerCore::take(EventCounts& counts)
{
    std::vector<std::size_t> due;
    std::vector<std::vector<ISC_UCHAR>> deliveries;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (stopping_) {
            return;
        }
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].arrived) {
                blocks_[i].arrived = false;
                due.push_back(i);
                deliveries.push_back(blocks_[i].delivered);
            }
        }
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
    isc_db_handle handle = attachment_;
    if (isc_que_events(status, &handle, &block.id, static_cast<short>(block.counted.size()),
                       block.counted.data(), onDelivery, reinterpret_cast<void*>(block.token))
        != 0) {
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
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        running_ = false;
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
    cancelQueued();
}

void ListenerCore::cancelQueued()
{
    for (EventBlock& block : blocks_) {
        if (block.queued) {
            // Fails harmlessly once the attachment is gone.
            ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
            isc_db_handle handle = attachment_;
            isc_cancel_events(scratch, &handle, &block.id);
            block.queued = false;
        }
    }
}

void ListenerCore::unregister()
{
    Registry& known = registry();
    const std::lock_guard<std::mutex> guard(known.mutex);
    for (const EventBlock& block : blocks_) {
        known.entries.erase(block.token);
    }
}

void ListenerCore::deliver(std::size_t block, ISC_USHORT length, const ISC_UCHAR* bytes)
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        if (stopping_ || block >= blocks_.size()) {
            return;
        }
        std::vector<ISC_UCHAR>& into = blocks_[block].delivered;
        std::memcpy(into.data(), bytes, std::min<std::size_t>(length, into.size()));
        blocks_[block].arrived = true;
    }
    arrived_.notify_all();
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
    if (ends) {
        running_ = false;
    }
}

}  // namespace fbquery::detail
