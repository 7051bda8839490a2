// Loopback sockets, and a poll loop passing bytes both ways until it is cut.
#include "tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>
#include <vector>

namespace fbtest {

// Accepts clients on a loopback port, pairs each with a connection to the target port, and copies
// bytes between the two ends of every pair on one polling thread. The public methods steer that
// thread with single bytes on a pipe: 's' ends it and 'f' freezes it. The list of pairs lives in
// run() alone, so relayed_ is the member the mutex guards. The listening socket is closed or
// replaced only after cut() has joined the thread, which is why down() and the destructor begin
// with it.
bool isNetworkError(ISC_STATUS code)
{
    for (const ISC_STATUS network : {isc_network_error, isc_net_read_err, isc_net_write_err,
                                     isc_conn_lost, isc_lost_db_connection}) {
        if (code == network) {
            return true;
        }
    }
    return false;
}

namespace {

// Returns -1 on failure with nothing left open. Port 0 with `listening` lets the system choose a
// free port.
int loopbackSocket(in_port_t port, bool listening)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    // up() takes back a port whose relayed connections may linger in TIME_WAIT.
    const int reuse = 1;
    if (listening) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    }
    const bool ok = listening ? ::bind(fd, raw, sizeof address) == 0 && ::listen(fd, 4) == 0
                              : ::connect(fd, raw, sizeof address) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// When a peer stops reading and the limit passes with nothing sent, send() fails, writeAll()
// returns false and run() closes the pair.
void limitWrites(int fd)
{
    timeval limit{};
    limit.tv_sec = 10;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool writeAll(int fd, const char* bytes, ssize_t length)
{
    while (length > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; SIGPIPE would end the test
        // process.
        const ssize_t written = ::send(fd, bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

// Passes on what `from` has to say; false once either side is gone.
bool relay(int from, int to, short events)
{
    // The sockets block, so a recv() without a reported event would hold up every other pair.
    if (events == 0) {
        return true;
    }
    char buffer[65536];
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    return got > 0 && writeAll(to, buffer, got);
}

void closePair(const std::pair<int, int>& pair)
{
    for (const int fd : {pair.first, pair.second}) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

}  // namespace

TcpRelay::TcpRelay(unsigned short target) : serverPort_(target)
{
    listener_ = loopbackSocket(0, true);
    // On failure port_ stays 0 and no thread starts: cut() and freeze() then do nothing, and up()
    // returns false.
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay()
{
    cut();
    for (const int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

int TcpRelay::relayed()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return relayed_;
}

void TcpRelay::cut()
{
    // Not joinable when the thread never started or was cut before, so a second cut() is harmless.
    if (thread_.joinable()) {
        const char stop = 's';
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
    }
}

void TcpRelay::freeze()
{
    if (thread_.joinable()) {
        const char hold = 'f';
        (void)!::write(wake_[1], &hold, 1);
    }
}

void TcpRelay::down()
{
    // The thread polls listener_, so it has to end before the socket is closed.
    cut();
    if (listener_ >= 0) {
        ::close(listener_);
        listener_ = -1;
    }
}

bool TcpRelay::up()
{
    if (listener_ >= 0 || port_ == 0) {
        return false;
    }
    listener_ = loopbackSocket(port_, true);
    if (listener_ < 0) {
        return false;
    }
    // The byte that stopped the last run, unless the run read it (none then:
    // the pipe does not block).
    char stop = 0;
    (void)!::read(wake_[0], &stop, 1);
    // Started after the pipe is emptied, as a leftover 's' would end the new run at once.
    thread_ = std::thread([this] { run(); });
    return true;
}

void TcpRelay::run()
{
    std::vector<std::pair<int, int>> pairs;  // client side, server side
    bool frozen = false;
    for (;;) {
        // Rebuilt on each pass, since pairs come and go: slot 0 is the pipe, slot 1 the listener,
        // and pair i has slots 2 + 2i and 3 + 2i (pair 1: 4 and 5).
        std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}};
        // While frozen only the pipe is watched; unread bytes on a socket would make poll() return
        // again and again.
        if (!frozen) {
            watched.push_back({listener_, POLLIN, 0});
            for (const auto& [client, server] : pairs) {
                watched.push_back({client, POLLIN, 0});
                watched.push_back({server, POLLIN, 0});
            }
        }
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            break;
        }
        if (watched[0].revents != 0) {
            char order = 's';
            if (::read(wake_[0], &order, 1) != 1 || order != 'f') {
                break;
            }
            frozen = true;
        }
        if (frozen) {
            continue;
        }
        std::vector<std::pair<int, int>> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (relay(pairs[i].first, pairs[i].second, watched[2 + 2 * i].revents)
                && relay(pairs[i].second, pairs[i].first, watched[3 + 2 * i].revents)) {
                open.push_back(pairs[i]);
            } else {
                closePair(pairs[i]);
            }
        }
        pairs = std::move(open);
        // Accepting comes after relaying because it appends to `pairs`, and the new pair has no
        // slot in `watched` yet.
        if ((watched[1].revents & POLLIN) != 0) {
            accept(pairs);
        }
    }
    for (const auto& pair : pairs) {
        closePair(pair);
    }
}

void TcpRelay::accept(std::vector<std::pair<int, int>>& pairs)
{
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    // A client whose server side cannot be opened is closed again and not counted.
    const int server = loopbackSocket(serverPort_, false);
    if (server < 0) {
        ::close(client);
        return;
    }
    limitWrites(client);
    limitWrites(server);
    pairs.emplace_back(client, server);
    const std::lock_guard<std::mutex> lock(mutex_);
    ++relayed_;
}

}  // namespace fbtest
