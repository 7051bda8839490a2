// A pool whose server goes away under it and comes back: through a TCP relay
// of the test's own in front of the server, taken down and up again.
#include "pool_fixture.h"
#include "tcp_relay.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

class PoolRelayTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(isServer())
            << "this test needs the server: run it with FBQUERY_TEST_TARGET=server";
        ASSERT_NE(relay.port(), 0) << "the relay could not listen on 127.0.0.1";
    }

    PoolOptions relayed(int maxAttachments) const
    {
        PoolOptions o = options(maxAttachments);
        o.path = relay.location(localFile(path()));
        // Every idle attachment is checked before it goes out.
        o.checkAfterIdle = 0ms;
        return o;
    }

    TcpRelay relay{serverPort};
};

TEST_F(PoolRelayTest, CutUnderLeasedAndIdleAttachmentsHandsOutNoBrokenOne)
{
    Pool pool(relayed(4));
    std::vector<Lease> leased;
    for (int i = 0; i < 4; ++i) {
        leased.push_back(pool.acquire());
        ASSERT_EQ(readKey(leased.back(), i), "v" + std::to_string(i));
    }
    leased.resize(2);  // two idle, two leased
    EXPECT_EQ(relay.relayed(), 4) << "the pool bypassed the relay";

    relay.down();
    for (Lease& lease : leased) {
        // The client may report the loss at the execute or at the fetch.
        EXPECT_EQ(readKey(lease, 1).rfind("error: ", 0), 0u);
        EXPECT_TRUE(isNetworkError(lease.database().statusVector[1]))
            << statusText(lease.database().statusVector);
        EXPECT_EQ(lease.release(), LeaseEnd::Dropped);
    }
    // Down, no attachment is handed out: idle ones fail their check, the new
    // attach fails and says why.
    try {
        pool.acquire();
        ADD_FAILURE() << "a lease while the server is unreachable";
    } catch (const Error& error) {
        EXPECT_TRUE(isNetworkError(error.code())) << error.what();
    }
    EXPECT_EQ(pool.counters().open, 0);
    EXPECT_EQ(pool.counters().replaced, 4);

    ASSERT_TRUE(relay.up());
    for (int i = 0; i < 4; ++i) {
        leased.push_back(pool.acquire());
        EXPECT_EQ(readKey(leased.back(), i), "v" + std::to_string(i));
    }
}

TEST_F(PoolRelayTest, RecoversFromTheServerGoingAwayUnderLoad)
{
    constexpr int threads = 16;
    Pool pool(relayed(8));
    std::atomic<bool> stop{false};
    std::atomic<long long> good{0};
    std::atomic<long long> failed{0};
    std::atomic<int> wrong{0};
    std::mutex firstWrongMutex;
    std::string firstWrong;
    auto noteWrong = [&](const std::string& what) {
        ++wrong;
        const std::lock_guard<std::mutex> lock(firstWrongMutex);
        if (firstWrong.empty()) {
            firstWrong = what;
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                const int id = (t + i) % poolRows;
                try {
                    Lease lease = pool.acquire(60s);
                    const std::string value = readKey(lease, id);
                    if (value == "v" + std::to_string(id)) {
                        ++good;
                    } else if (isNetworkError(lease.database().statusVector[1])) {
                        ++failed;
                    } else {
                        noteWrong(value);
                    }
                } catch (const Error& error) {
                    // Attaching while the server is away, or as the relay goes
                    // down in the middle of the attach's handshake.
                    if (isNetworkError(error.code()) || error.code() == isc_connect_reject) {
                        ++failed;
                    } else {
                        noteWrong(error.what());
                    }
                    std::this_thread::sleep_for(1ms);
                }
            }
        });
    }
    auto waitFor = [](const std::atomic<long long>& count, long long atLeast) {
        for (int i = 0; i < 60000 && count < atLeast; ++i) {
            std::this_thread::sleep_for(1ms);
        }
        return count >= atLeast;
    };
    EXPECT_TRUE(waitFor(good, 2000));
    relay.down();
    EXPECT_TRUE(waitFor(failed, 100)) << "no thread noticed the server going away";
    ASSERT_TRUE(relay.up());
    const long long goodBefore = good;
    EXPECT_TRUE(waitFor(good, goodBefore + 2000)) << "the pool did not recover";
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(wrong, 0) << "the first: " << firstWrong;
    EXPECT_GT(pool.counters().replaced, 0);

    // Afterwards every lease works: nothing broken is left in the pool.
    const long long failedAfter = failed;
    for (int i = 0; i < 100; ++i) {
        Lease lease = pool.acquire();
        EXPECT_EQ(readKey(lease, i), "v" + std::to_string(i));
    }
    EXPECT_EQ(failed, failedAfter);
}

}  // namespace
}  // namespace fbtest
