// The state an EventListener shares with the client's delivery thread and with
// its own threads; not installed.
#pragma once

#include "calls/attachment_gate.h"
#include "event/event_block.h"
#include "status/kept_status.h"

#include <fbquery/event_listener.h>

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fbquery::detail {

/**
 * @brief The blocks of one listen(), what has been delivered into them, and the
 *        outcome of the last failure.
 *
 * The client's delivery thread only copies a delivery in and wakes the
 * waiter: every client call (queueing, cancelling) is made on the thread that
 * arms, waits or calls back, through the attachment's gate, so that none
 * overlaps or follows the Database's detach. A delivery finds the core
 * through a registry of tokens, so one that arrives after the listener has
 * gone is dropped.
 */
class ListenerCore : public std::enable_shared_from_this<ListenerCore> {
public:
    explicit ListenerCore(isc_db_handle attachment);
    ~ListenerCore();
    ListenerCore(const ListenerCore&) = delete;
    ListenerCore& operator=(const ListenerCore&) = delete;

    /// Takes the blocks, queues them on a thread of its own and waits up to
    /// `limit` for their first deliveries, which set the starting counts;
    /// true when it failed (what was queued is cancelled).
    bool arm(std::vector<EventBlock> blocks, std::chrono::milliseconds limit);

    /// Starts the thread that hands each delivery with posts to `onPosts`.
    void startCallbacks(EventListener::Callback onPosts);

    /// Waits until a delivery arrives, the connection is lost or `deadline`
    /// passes; false when nothing arrived, or when stopping.
    bool awaitDelivery(std::chrono::steady_clock::time_point deadline);

    /// Counts every block that delivered into `counts`; each stays unqueued
    /// until requeue(), while its posts add up in the server. True when the
    /// connection was lost instead (recorded; the listening ends).
    bool collect(EventCounts& counts);

    /// Queues again every block that collect() counted; true when a queue
    /// failed (the failure is recorded, the listening ends).
    bool requeue();

    /// Cancels what is queued, ends the callback thread and drops every
    /// delivery from now on. Any thread, the callback thread included.
    void stop();

    /// Copies a delivery into its block; the client's thread calls it. An
    /// empty one while the attachment lives means the connection was lost.
    void deliver(std::size_t block, ISC_USHORT length, const ISC_UCHAR* bytes);

    bool running() const;
    bool hasCallback() const;
    ISC_STATUS errorCode() const;
    std::string errorText() const;
    /// The words of the last failure, strings included; changed only when a
    /// failure is recorded.
    const ISC_STATUS* failureWords() const { return failure_.words(); }
    /// Records a failure of the listener's own, without a client call.
    void refuse(ISC_STATUS code);

private:
    void callbackLoop();
    /// Hands one round of deliveries to the callback; true when it ends the listening.
    bool callBack();
    /// The first queueing of every block, on the arming thread.
    void queueFirst();
    /// Queues the block again; false when the client refused.
    bool queue(EventBlock& block);
    void cancelQueued();
    void unregister();
    /// With mutex_ held.
    bool anyArrived() const;
    bool allArrived() const;
    /// Records a failure reported by a client call, which ends the listening.
    void fail(const ISC_STATUS* status);
    void record(const ISC_STATUS* status, bool ends);

    AttachmentGate gate_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    /// Blocks and their flags; the buffers `counted` and `id` belong to the
    /// thread that takes and queues, `delivered` and `arrived` are guarded by mutex_.
    std::vector<EventBlock> blocks_;
    std::condition_variable idle_;
    bool running_{};
    bool stopping_{};
    /// The arming thread still runs: it owns the blocks, and cancels them when
    /// listen() gave up on it.
    bool arming_{};
    bool armingFailed_{};
    /// An empty delivery came while the attachment lived.
    bool lost_{};
    /// The callback thread is counting or in the callback.
    bool busy_{};
    bool callbacks_{};
    ISC_STATUS errorCode_{};
    std::string errorText_;
    KeptStatus failure_;
    /// Called and, when the thread ends, released on the callback thread only.
    EventListener::Callback onPosts_;
    std::thread callbackThread_;
    std::thread::id callbackThreadId_;
};

}  // namespace fbquery::detail
