// The server going away under an open cursor. The shared server cannot be
// stopped by a test, so the test attaches through a TCP relay of its own in
// front of it and cuts the relay: to the client that is a vanished server.
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"

#include "connection/database.h"
#include "query/query.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fbtest {
namespace {

constexpr unsigned short serverPort = 3050;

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
    const bool ok = listening ? ::bind(fd, raw, sizeof address) == 0 && ::listen(fd, 4) == 0
                              : ::connect(fd, raw, sizeof address) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Bounds every write, so that a peer that stops reading never holds the relay.
void limitWrites(int fd)
{
    timeval limit{};
    limit.tv_sec = 10;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool writeAll(int fd, const char* bytes, ssize_t length)
{
    while (length > 0) {
        const ssize_t written = ::send(fd, bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

/**
 * @brief Relays connections from 127.0.0.1:<port()> to the server on
 *        127.0.0.1:3050, on a thread of its own, until cut() closes them all.
 */
class Relay {
public:
    Relay()
    {
        listener_ = loopbackSocket(0, true);
        if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
            return;
        }
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
        port_ = ntohs(bound.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~Relay()
    {
        cut();
        for (const int fd : {listener_, wake_[0], wake_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    /// 0 when the relay could not be set up.
    unsigned short port() const { return port_; }

    /// Connections relayed so far.
    int relayed()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return relayed_;
    }

    /// Closes both ends of every relayed connection and stops accepting; waits
    /// until the relay's thread is gone.
    void cut()
    {
        if (thread_.joinable()) {
            const char stop = 's';
            (void)!::write(wake_[1], &stop, 1);
            thread_.join();
        }
    }

private:
    void run()
    {
        std::vector<std::pair<int, int>> pairs;  // client side, server side
        for (;;) {
            std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const auto& [client, server] : pairs) {
                watched.push_back({client, POLLIN, 0});
                watched.push_back({server, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
                break;
            }
            if (watched[0].revents != 0) {
                break;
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
            if ((watched[1].revents & POLLIN) != 0) {
                accept(pairs);
            }
        }
        for (const auto& pair : pairs) {
            closePair(pair);
        }
    }

    // Passes on what `from` has to say; false once either side is gone.
    static bool relay(int from, int to, short events)
    {
        if (events == 0) {
            return true;
        }
        char buffer[65536];
        const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
        return got > 0 && writeAll(to, buffer, got);
    }

    void accept(std::vector<std::pair<int, int>>& pairs)
    {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        const int server = loopbackSocket(serverPort, false);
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

    static void closePair(const std::pair<int, int>& pair)
    {
        for (const int fd : {pair.first, pair.second}) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    unsigned short port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int relayed_ = 0;
};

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

enum class CutPoint { BeforeExecute, AfterExecute, AfterSomeRows };

struct Cut {
    const char* what;
    CutPoint point;
};

class LostServer : public DatabaseTest {};

TEST_F(LostServer, FailuresReportTheLostConnectionWithoutHanging)
{
    ASSERT_TRUE(isServer()) << "this test needs the server: run it with FBQUERY_TEST_TARGET=server";
    // More rows than the client could ever have received ahead of the cut.
    constexpr int rows = 1000000;
    ASSERT_TRUE(exec("CREATE PROCEDURE COUNTED RETURNS (N INTEGER, PAD CHAR(100)) AS BEGIN "
                     "N = 0; PAD = 'row'; WHILE (N < "
                     + std::to_string(rows) + ") DO BEGIN SUSPEND; N = N + 1; END END"));
    const std::string file = path().substr(path().find(':') + 1);
    const Cut cuts[] = {
        {"before execute", CutPoint::BeforeExecute},
        {"after execute", CutPoint::AfterExecute},
        {"after some rows", CutPoint::AfterSomeRows},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.what);
        Relay relay;
        ASSERT_NE(relay.port(), 0) << "the relay could not listen on 127.0.0.1";
        Attachment session;
        ASSERT_TRUE(session.connect("127.0.0.1/" + std::to_string(relay.port()) + ":" + file,
                                    user(), password()));
        EXPECT_EQ(relay.relayed(), 1) << "the attachment bypassed the relay";
        Query& q = session.bind();

        if (cut.point == CutPoint::BeforeExecute) {
            relay.cut();
            EXPECT_TRUE(q.execute("SELECT N, PAD FROM COUNTED"));
            EXPECT_TRUE(isNetworkError(session.status()[1]))
                << "execute reported " << statusText(session.status());
            EXPECT_FALSE(q.fetch());
        } else {
            ASSERT_FALSE(q.execute("SELECT N, PAD FROM COUNTED")) << statusText(session.status());
            int delivered = 0;
            if (cut.point == CutPoint::AfterSomeRows) {
                for (; delivered < 5; ++delivered) {
                    ASSERT_TRUE(q.fetch()) << statusText(session.status());
                    EXPECT_EQ(q.getLong(0), delivered);
                }
            }
            relay.cut();
            // Rows the client had received before the cut may still arrive.
            while (delivered < rows && q.fetch()) {
                ++delivered;
            }
            EXPECT_LT(delivered, rows) << "every row arrived through the cut connection";
            EXPECT_TRUE(isNetworkError(session.status()[1]))
                << "fetch reported " << statusText(session.status());
            EXPECT_FALSE(q.fetch());
        }

        // The client may defer closing the cursor to its next message and so
        // report nothing; close then says what the client said.
        const bool closeFailed = q.close();
        EXPECT_EQ(closeFailed, session.status()[1] != 0) << statusText(session.status());
        EXPECT_EQ(q.sqlda, nullptr);

        EXPECT_TRUE(q.execute("SELECT N FROM COUNTED"));
        EXPECT_TRUE(isNetworkError(session.status()[1]))
            << "execute reported " << statusText(session.status());
        EXPECT_FALSE(q.fetch());
        expectIndexRejected(q, 0);

        session.database().disconnect();
        if (session.status()[1] == 0) {
            EXPECT_EQ(session.database().dbHandle, 0u) << "a detach that succeeded kept its handle";
        }
    }
}

}  // namespace
}  // namespace fbtest
