/**
 * @file event_listener.h
 * @brief Firebird events (POST_EVENT) on an attached Database: a blocking wait
 *        for the posts since the last one, or a callback for each delivery.
 */
#pragma once

#include <fbquery/export.h>
#include <fbquery/status_view.h>

#include <ibase.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fbquery {

class Database;

namespace detail {
class ListenerCore;
}

/// Longest event name listen() accepts, in bytes.
inline constexpr std::size_t maxEventNameLength = 255;

/// Posts per event name: only names posted at least once appear. A count
/// covers every committed POST_EVENT of that name since the last report; the
/// posts of a transaction that rolled back never count.
using EventCounts = std::map<std::string, unsigned long>;

/**
 * @brief Listens for events posted to one Database.
 *
 * listen() on an attached Database, then either wait() for posts, or hand a
 * callback to listen() instead. Any number of names: every 15 take one event
 * block of their own. The first delivery of each block, which the server sends
 * at once with nothing posted, only sets the starting counts: posts committed
 * after listen() returns are reported, earlier ones are not. Each delivery is
 * queued again by the listener; posts that arrive in between are not lost but
 * add up in the next report.
 *
 * The listener keeps a copy of the attachment handle, not the Database: it may
 * be stopped or destroyed before or after its Database disconnects, drops or is
 * destroyed, on any thread. The Database's detach waits for a client call the
 * listener is making, and the listener makes none after it: nothing more is
 * delivered and wait() only times out. (Detach through the Database, not with
 * isc_detach_database on its handle.) It uses no status vector of the
 * Database. Over TCP the client opens a second connection to the server for
 * the deliveries (to the port of the server's RemoteAuxPort setting, any port
 * when 0); when that connection breaks while the Database is still attached,
 * the listener stops with isc_lost_db_connection.
 */
class FBQUERY_EXPORT EventListener {
public:
    /**
     * @brief What a callback listener calls for each delivery with posts.
     *
     * It runs on a thread the listener owns, not on the thread that called
     * listen() and not inside the client library: guard whatever it shares.
     * One call at a time; it may call stop() (or destroy the listener) and use
     * the library. When it throws, the listener catches it and stops:
     * listening() turns false, errorCode() is isc_random and errorText() says
     * "the event callback threw: " and the exception's what().
     */
    using Callback = std::function<void(const EventCounts&)>;

    EventListener();
    /// Stops listening (see stop()).
    ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    /**
     * @brief Starts listening for `names` on an attached Database, for wait().
     *
     * Queues every event block and returns once the server has answered each
     * (a fraction of a millisecond; at most 10 seconds, then it fails with
     * isc_net_event_connect_timeout, also when the server went silent and the
     * client's call waits on: that call then cancels what it queued once the
     * client lets it go). Names are case-sensitive; a name given twice counts
     * once.
     * @return true when it failed: a client call failed, a name is empty or
     *         longer than maxEventNameLength, no name is given (each reports
     *         isc_bad_epb_form), or the listener is already listening
     *         (isc_bad_events_handle). errorText() says why; nothing is left
     *         queued.
     */
    [[nodiscard]] bool listen(Database& database, const std::vector<std::string>& names);

    /**
     * @brief As listen(database, names), and calls `onPosts` with the counts of
     *        each delivery that holds posts, on the listener's own thread.
     *
     * When queueing a delivery again fails, the connection is lost or the
     * callback throws, the listener stops itself: listening() turns false and
     * errorText() says why.
     */
    [[nodiscard]] bool listen(Database& database, const std::vector<std::string>& names,
                              Callback onPosts);

    /**
     * @brief Waits up to `timeout` for posts; `counts` receives what was posted
     *        since the last wait (empty when the time ran out first).
     *
     * Returns as soon as one delivery with posts arrived. One thread at a time.
     * @return true when it failed: queueing a delivery again failed or the
     *         connection was lost (isc_lost_db_connection; the listener then
     *         stops), it is not listening, or it listens with a callback
     *         (isc_bad_events_handle). errorText() says why.
     */
    [[nodiscard]] bool wait(std::chrono::milliseconds timeout, EventCounts& counts);

    /// Cancels what is queued and ends the callback thread. When it returns
    /// no callback runs, nor will any, nothing stays queued (a stop() inside
    /// the callback included), and late deliveries are dropped (including the
    /// empty one that cancelling sends over TCP). Harmless when not listening,
    /// and after the Database has gone.
    void stop();

    /// True between a successful listen() and stop() or a failure that stopped it.
    [[nodiscard]] bool listening() const;

    /// The error code of the last failure (word 1 of its status vector); 0 when none.
    [[nodiscard]] ISC_STATUS errorCode() const;

    /// The client's messages of the last failure, one per line; empty when none.
    [[nodiscard]] std::string errorText() const;

    /// A view of the last failure's status vector, its strings kept by the
    /// listener: what errorCode() and errorText() give, word by word. Valid
    /// until the next listen(); a failure of the callback thread changes it,
    /// so read it once listening() is false or a call returned true.
    [[nodiscard]] StatusView status() const;

private:
    [[nodiscard]] bool start(Database& database, const std::vector<std::string>& names,
                             Callback onPosts);

    std::shared_ptr<detail::ListenerCore> core_;
};

}  // namespace fbquery
