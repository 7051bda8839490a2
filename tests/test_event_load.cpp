// Many listeners under a stream of posts: eight threads, each with a wait()
// listener and a callback listener on an attachment of its own, posting one
// shared event on another; every listener must count every post. Bounded in
// posts; embedded and over TCP, also under both sanitizers.
#include "database_fixtures.h"
#include "event_support.h"

#include <fbquery/database.h>
#include <fbquery/event_listener.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

constexpr int threads = 8;
constexpr int postsPerThread = 1000;
constexpr unsigned long allPosts = threads * postsPerThread;

/// What one thread's listeners counted, and what went wrong on the way.
struct Counted {
    unsigned long waited = 0;
    unsigned long calledBack = 0;
    std::string failure;
};

class EventLoad : public DatabaseTest {
protected:
    void listenAndPost(Counted& counted, std::atomic<int>& posting)
    {
        Database listened{};
        Database poster{};
        if (listened.connect(user().c_str(), password().c_str(), path().c_str())
            || poster.connect(user().c_str(), password().c_str(), path().c_str())) {
            counted.failure = "cannot connect";
            return;
        }
        Deliveries seen;
        EventListener waiting;
        EventListener calling;
        // NUDGE shares SHARED's block: a post of it brings a delivery of both counts.
        if (waiting.listen(listened, {"SHARED", "NUDGE"})
            || calling.listen(listened, {"SHARED", "NUDGE"}, seen.callback())) {
            counted.failure = "cannot listen: " + waiting.errorText() + calling.errorText();
            return;
        }
        ++ready_;
        while (ready_ < threads) {
            std::this_thread::yield();
        }
        Query post{};
        if (post.init(poster.statusVector, poster)) {
            counted.failure = "cannot init";
            return;
        }
        const std::string sql = postBlock({{"SHARED", 1}});
        EventCounts counts;
        for (int i = 0; i < postsPerThread; ++i) {
            // A transaction of its own, ended by a full commit.
            if (post.begin() || post.execute(sql) || post.commit()) {
                counted.failure = "cannot post: " + poster.errorText();
                return;
            }
            // Takes what has come so far without waiting for more.
            if (waiting.wait(0ms, counts)) {
                counted.failure = "wait failed: " + waiting.errorText();
                return;
            }
            counted.waited += counts["SHARED"];
        }
        --posting;
        while (posting > 0) {
            std::this_thread::yield();
        }
        // When the posting ends a wait() listener may be hundreds of posts
        // behind: each wait() reports one delivery, and the request it queued
        // again during the stream was answered with the counts of then. The
        // next wait() reports the rest. Under load the engine now and then
        // sends no delivery for the last commit of the stream (seen embedded:
        // seven of eight attachments one post short, in one run of 25), while
        // the count itself is kept: a nudge, a post of another name of the
        // block, brings a delivery that carries it. A nudge more for each
        // wait that timed out, a few at most.
        const std::string nudge = postBlock({{"NUDGE", 1}});
        for (int nudges = 1; nudges <= 3; ++nudges) {
            if (post.begin() || post.execute(nudge) || post.commit()) {
                counted.failure = "cannot nudge: " + poster.errorText();
                return;
            }
            while (counted.waited < allPosts) {
                if (waiting.wait(patience, counts)) {
                    counted.failure = "wait failed: " + waiting.errorText();
                    return;
                }
                if (counts.empty()) {
                    break;
                }
                counted.waited += counts["SHARED"];
            }
            if (seen.awaitCount("SHARED", allPosts) && counted.waited >= allPosts) {
                break;
            }
        }
        calling.stop();
        counted.calledBack = seen.total()["SHARED"];
    }

    std::atomic<int> ready_{0};
};

TEST_F(EventLoad, EveryListenerCountsEveryPost)
{
    std::vector<Counted> counted(threads);
    std::atomic<int> posting{threads};
    std::vector<std::thread> running;
    for (Counted& mine : counted) {
        running.emplace_back([&] { listenAndPost(mine, posting); });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    for (std::size_t i = 0; i < counted.size(); ++i) {
        EXPECT_EQ(counted[i].failure, "") << "thread " << i;
        EXPECT_EQ(counted[i].waited, allPosts) << "thread " << i << "'s wait() listener";
        EXPECT_EQ(counted[i].calledBack, allPosts) << "thread " << i << "'s callback listener";
    }
}

}  // namespace
}  // namespace fbtest
