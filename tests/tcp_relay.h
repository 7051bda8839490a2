/**
 * @file tcp_relay.h
 * @brief A TCP relay on 127.0.0.1 in front of a server on this machine, which a
 *        test can cut (to a client attached through it, a server that vanished
 *        without being stopped) or freeze (a server that went silent).
 */
#pragma once

#include <ibase.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fbtest {

/// The server the relay stands in front of (scripts/start-server.sh).
constexpr unsigned short serverPort = 3050;

/// True for the codes by which the client reports a lost connection.
bool isNetworkError(ISC_STATUS code);

/**
 * @brief Relays connections from 127.0.0.1:<port()> to 127.0.0.1:<target>,
 *        on a thread of its own, until cut() closes them all.
 *
 * Every write is bounded (10 s), so that a peer that stops reading never holds
 * the relay.
 */
class TcpRelay {
public:
    explicit TcpRelay(unsigned short target);
    ~TcpRelay();

    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    /// 0 when the relay could not be set up.
    unsigned short port() const { return port_; }

    /// The location that attaches to `file` (the server's own path) through
    /// the relay.
    std::string location(const std::string& file) const
    {
        return "127.0.0.1/" + std::to_string(port_) + ":" + file;
    }

    /// Connections relayed so far.
    int relayed();

    /// Closes both ends of every relayed connection and stops accepting; waits
    /// until the relay's thread is gone.
    void cut();

    /// Stops passing bytes and accepting, and keeps every connection open:
    /// nothing said either way arrives until cut().
    void freeze();

    /// cut(), and closes the listening socket too: new connections are then
    /// refused, as by a host whose server is down.
    void down();

    /// After down(): listens on the same port again and relays as before.
    /// False when the port could not be taken back.
    bool up();

private:
    void run();
    void accept(std::vector<std::pair<int, int>>& pairs);

    unsigned short serverPort_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    unsigned short port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int relayed_ = 0;
};

}  // namespace fbtest
