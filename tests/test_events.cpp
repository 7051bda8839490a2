// EventListener: posts of committed and rolled-back transactions, several
// names and more than one block's worth, counts that add up, the first
// delivery that is no post, the callback thread, and the listener and its
// Database going away in every order. Posts come from other attachments of
// this process (embedded, the only way there) or over TCP. Also run under
// ThreadSanitizer (build-tsan/).
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "event_support.h"
#include "row_names.h"

#include <fbquery/database.h>
#include <fbquery/event_listener.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

// Each test sets up an EventListener first, commits posts through post(), then collects what
// arrived with wait(), countsUntil() or the Deliveries a callback fills. The order matters,
// because posts made before listen() are not reported. To show that something did not arrive, a
// test posts a marker name last and waits for that one; countsUntil() then gives the counts of the
// other names, so an empty result means nothing else came. Tests that end a Database give the
// listener one of its own and keep the session's for a witness.
class Events : public SessionTest {
protected:
    Database& attached() { return session.database(); }

    /// Commits the posts on an attachment of its own.
    void post(const std::vector<std::pair<std::string, int>>& posts)
    {
        // A fatal assertion in a helper returns only from the helper: after a failed post the
        // calling test goes on, and its next wait runs out.
        ASSERT_TRUE(exec(postBlock(posts)));
    }
};

TEST_F(Events, ACommittedPostArrivesOnce)
{
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), {"ORDER_ADDED"})) << listener.errorText();
    EXPECT_TRUE(listener.listening());
    post({{"ORDER_ADDED", 1}});
    EventCounts counts;
    ASSERT_FALSE(listener.wait(patience, counts)) << listener.errorText();
    EXPECT_EQ(counts, (EventCounts{{"ORDER_ADDED", 1}}));
    EXPECT_EQ(listener.errorCode(), 0);
}

TEST_F(Events, TheFirstDeliveryAndEarlierPostsAreNotReported)
{
    // The count of A already stands at 2 when listening starts. Were the starting counts taken for
    // news, the first wait would report A twice.
    post({{"A", 2}});
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), {"A", "B"})) << listener.errorText();
    EventCounts counts;
    // The server answers a new block at once; that answer is no post.
    ASSERT_FALSE(listener.wait(300ms, counts)) << listener.errorText();
    // wait() returning false with no counts means the time ran out, which is not an error.
    EXPECT_TRUE(counts.empty());
    post({{"B", 1}});
    // B is the marker here: its delivery would also have carried A, had the earlier posts been
    // counted.
    EXPECT_TRUE(countsUntil(listener, "B").empty());
}

TEST_F(Events, PostsOfARolledBackTransactionNeverArrive)
{
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), {"A", "DONE"})) << listener.errorText();
    Attachment poster;
    ASSERT_TRUE(poster.connect(path(), user(), password()));
    Query& query = poster.bind();
    // With an explicit begin() the execute below does not commit by itself, so the rollback still
    // has the three posts to discard.
    ASSERT_FALSE(query.begin());
    ASSERT_FALSE(query.execute(postBlock({{"A", 3}}))) << statusText(poster.status());
    ASSERT_FALSE(query.rollback()) << statusText(poster.status());
    post({{"DONE", 1}});
    // DONE is committed after the rollback, so its arrival bounds the wait for an A that must not
    // come.
    EXPECT_TRUE(countsUntil(listener, "DONE").empty());
}

TEST_F(Events, RepeatedPostsAddUpToTheirCount)
{
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), {"A", "B", "DONE"})) << listener.errorText();
    // Three in one transaction, then commits while no wait is running.
    post({{"A", 3}, {"B", 1}});
    post({{"A", 1}});
    post({{"A", 1}, {"B", 2}});
    post({{"DONE", 1}});
    // The sums hold however the commits are spread over deliveries: A is 3 + 1 + 1 = 5 and B is 1
    // + 2 = 3. DONE goes last so that everything before it is counted.
    EXPECT_EQ(countsUntil(listener, "DONE"), (EventCounts{{"A", 5}, {"B", 3}}));
}

TEST_F(Events, ManyNamesTakeSeveralBlocks)
{
    std::vector<std::string> names;
    std::vector<std::pair<std::string, int>> posts;
    EventCounts expected;
    for (int i = 0; i < 40; ++i) {
        names.push_back("EVENT_" + std::to_string(i));
        // The remainder decides the number of posts: EVENT_3 gets none and must stay out of the
        // totals, EVENT_4 gets one, EVENT_5 two. With 15 names to a block, the 41 different names
        // fill two blocks and part of a third.
        if (i % 3 != 0) {
            posts.emplace_back(names.back(), i % 3);
            expected[names.back()] = static_cast<unsigned long>(i % 3);
        }
    }
    // The longest name still accepted; RefusedNames has the one that is a character longer.
    const std::string longest(maxEventNameLength, 'L');
    names.push_back(longest);
    names.push_back("EVENT_7");  // a name given twice counts once
    posts.emplace_back(longest, 1);
    expected[longest] = 1;
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), names)) << listener.errorText();
    names.push_back("DONE");
    // A second listener waits for DONE, so its arrival says the posts are committed but not that
    // every block of the first listener has delivered. Hence the loop below.
    EventListener sentinel;
    ASSERT_FALSE(sentinel.listen(attached(), {"DONE"})) << sentinel.errorText();
    post(posts);
    post({{"DONE", 1}});
    EXPECT_TRUE(countsUntil(sentinel, "DONE").empty());
    EventCounts total;
    for (;;) {
        EventCounts counts;
        // Blocks deliver separately, so one wait may bring only part of the posts. While counts
        // are missing the wait is long; once they match, 200ms more gives a surplus delivery the
        // chance to show up. An empty wait ends the loop either way, and the comparison after it
        // decides.
        ASSERT_FALSE(listener.wait(total == expected ? 200ms : patience, counts))
            << listener.errorText();
        if (counts.empty()) {
            break;
        }
        for (const auto& [name, count] : counts) {
            total[name] += count;
        }
    }
    EXPECT_EQ(total, expected);
}

struct BadNames {
    const char* name;
    std::vector<std::string> names;
};

void PrintTo(const BadNames& row, std::ostream* out) { *out << row.name; }

class RefusedNames : public Events, public ::testing::WithParamInterface<BadNames> {};

TEST_P(RefusedNames, FailListenWithoutQueueing)
{
    EventListener listener;
    // Taken before listen() and compared afterwards, so the test depends on no earlier calls and
    // shows the names are refused before a request is queued.
    const int queued = faults::calls(ClientCall::QueEvents);
    EXPECT_TRUE(listener.listen(attached(), GetParam().names));
    EXPECT_EQ(listener.errorCode(), isc_bad_epb_form);
    EXPECT_FALSE(listener.errorText().empty());
    EXPECT_FALSE(listener.listening());
    EXPECT_EQ(faults::calls(ClientCall::QueEvents), queued);
}

// The bad names follow a good one: a single bad name refuses the whole list.
const BadNames badNames[] = {
    {"None", {}},
    {"Empty", {"A", ""}},
    {"TooLong", {"A", std::string(maxEventNameLength + 1, 'x')}},
};

INSTANTIATE_TEST_SUITE_P(Names, RefusedNames, ::testing::ValuesIn(badNames), RowName{});

TEST_F(Events, ListenWhileListeningIsRefusedAndTheFirstListenGoesOn)
{
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), {"A"})) << listener.errorText();
    EXPECT_TRUE(listener.listen(attached(), {"B"}));
    EXPECT_EQ(listener.errorCode(), isc_bad_events_handle);
    // The refused call sets the error code but leaves the listening alone, so a nonzero
    // errorCode() does not by itself mean that the listener has stopped.
    EXPECT_TRUE(listener.listening());
    post({{"A", 1}});
    EXPECT_EQ(countsUntil(listener, "A"), EventCounts{});
}

TEST_F(Events, ListenOnADetachedDatabaseFailsWithTheClientsError)
{
    Database detached{};
    EventListener listener;
    EXPECT_TRUE(listener.listen(detached, {"A"}));
    EXPECT_EQ(listener.errorCode(), isc_bad_db_handle);
    EXPECT_FALSE(listener.listening());
    EventCounts counts;
    EXPECT_TRUE(listener.wait(1ms, counts));
    // The failed wait() replaces the error that listen() left.
    EXPECT_EQ(listener.errorCode(), isc_bad_events_handle);
}

TEST_F(Events, AFailedQueueStopsTheListenerWithItsError)
{
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), {"A"})) << listener.errorText();
    // Set only after listen() has queued its own request, so the failure hits the queueing that
    // follows the first delivery.
    faults::failCall(ClientCall::QueEvents, isc_network_error);
    post({{"A", 1}});
    EventCounts counts;
    ASSERT_FALSE(listener.wait(patience, counts)) << listener.errorText();
    // The delivery already received is reported in full; the error comes with the next wait.
    EXPECT_EQ(counts, (EventCounts{{"A", 1}}));
    // The delivery is queued again as the next wait starts.
    EXPECT_TRUE(listener.wait(patience, counts));
    EXPECT_TRUE(counts.empty());
    EXPECT_EQ(listener.errorCode(), isc_network_error);
    EXPECT_FALSE(listener.listening());
}

TEST_F(Events, TheCallbackRunsOnTheListenersThread)
{
    Deliveries seen;
    EventListener listener;
    ASSERT_FALSE(listener.listen(attached(), {"A", "B"}, seen.callback())) << listener.errorText();
    post({{"A", 2}});
    post({{"B", 1}});
    ASSERT_TRUE(seen.awaitCount("B", 1));
    ASSERT_TRUE(seen.awaitCount("A", 2));
    // Only totals are compared, since the two commits may come in one callback or in several.
    EXPECT_EQ(seen.total(), (EventCounts{{"A", 2}, {"B", 1}}));
    EXPECT_NE(seen.thread(), std::this_thread::get_id());
    EventCounts counts;
    EXPECT_TRUE(listener.wait(1ms, counts));
    // A listener with a callback refuses wait() with the same code as one that is not listening.
    EXPECT_EQ(listener.errorCode(), isc_bad_events_handle);
}

/// How a callback listener and its Database go away, in order.
enum class Ending {
    StopThenDisconnect,
    DisconnectThenStop,
    DestroyListenerThenDatabase,
    DestroyDatabaseThenListener,
    StopInTheCallback,
    DestroyInTheCallback,
};

struct EndingRow {
    const char* name;
    Ending ending;
};

void PrintTo(const EndingRow& row, std::ostream* out) { *out << row.name; }

class Endings : public Events, public ::testing::WithParamInterface<EndingRow> {};

TEST_P(Endings, NoCallbackRunsOnceTheListenerIsGone)
{
    // Not the session's Database: this one is disconnected or destroyed while the session's still
    // serves the witness.
    auto listened = std::make_unique<Database>();
    ASSERT_FALSE(listened->connect(user().c_str(), password().c_str(), path().c_str()))
        << listened->errorText();
    Deliveries seen;
    // Guards the listener pointer, which the callback may reset on its thread while the test reads
    // it at the end.
    std::mutex holderMutex;
    std::unique_ptr<EventListener> listener = std::make_unique<EventListener>();
    // Lets the test and the callback reach the listener without reading the pointer that the
    // callback may be resetting.
    EventListener* const raw = listener.get();
    const Ending ending = GetParam().ending;
    EventListener::Callback callback = seen.callback();
    if (ending == Ending::StopInTheCallback || ending == Ending::DestroyInTheCallback) {
        callback = [&, record = seen.callback()](const EventCounts& counts) {
            // Recording comes first, so awaitCount() can return on the test's thread while the
            // stop or the destruction is still under way.
            record(counts);
            const std::lock_guard<std::mutex> guard(holderMutex);
            if (ending == Ending::StopInTheCallback) {
                raw->stop();
            } else {
                // The destructor runs on the listener's own callback thread here, so it cannot
                // wait for that thread to end.
                listener.reset();
            }
        };
    }
    ASSERT_FALSE(raw->listen(*listened, {"A"}, callback)) << raw->errorText();
    post({{"A", 1}});
    ASSERT_TRUE(seen.awaitCount("A", 1));

    switch (ending) {
    case Ending::StopThenDisconnect:
        listener->stop();
        listened->disconnect();
        break;
    case Ending::DisconnectThenStop:
        listened->disconnect();
        listener->stop();
        break;
    case Ending::DestroyListenerThenDatabase:
        listener.reset();
        listened.reset();
        break;
    case Ending::DestroyDatabaseThenListener:
        listened.reset();
        listener.reset();
        break;
    case Ending::StopInTheCallback:
    case Ending::DestroyInTheCallback: break;
    }
    const int calls = seen.calls();
    // Once another listener has this post, the gone one would have had it too.
    EventListener witness;
    ASSERT_FALSE(witness.listen(attached(), {"A"})) << witness.errorText();
    post({{"A", 1}});
    EXPECT_EQ(countsUntil(witness, "A"), EventCounts{});
    EXPECT_EQ(seen.calls(), calls);
    const std::lock_guard<std::mutex> guard(holderMutex);
    // The pointer is null after the three endings that destroy the listener; the other three leave
    // one to check.
    if (listener != nullptr) {
        EXPECT_FALSE(listener->listening());
        listener->stop();  // a second stop is harmless
    }
}

const EndingRow endings[] = {
    {"StopThenDisconnect", Ending::StopThenDisconnect},
    {"DisconnectThenStop", Ending::DisconnectThenStop},
    {"DestroyListenerThenDatabase", Ending::DestroyListenerThenDatabase},
    {"DestroyDatabaseThenListener", Ending::DestroyDatabaseThenListener},
    {"StopInTheCallback", Ending::StopInTheCallback},
    {"DestroyInTheCallback", Ending::DestroyInTheCallback},
};

INSTANTIATE_TEST_SUITE_P(Orders, Endings, ::testing::ValuesIn(endings), RowName{});

TEST_F(Events, AWaitingListenerOutlivesItsDatabase)
{
    auto listened = std::make_unique<Database>();
    ASSERT_FALSE(listened->connect(user().c_str(), password().c_str(), path().c_str()))
        << listened->errorText();
    EventListener listener;
    ASSERT_FALSE(listener.listen(*listened, {"A"})) << listener.errorText();
    listened.reset();
    // The post goes through another attachment, so it commits although the listened Database is
    // gone.
    post({{"A", 1}});
    EventCounts counts;
    // Unlike a failed queueing, a destroyed Database is no error to wait(): it returns false
    // without counts, as when time runs out.
    EXPECT_FALSE(listener.wait(300ms, counts)) << listener.errorText();
    EXPECT_TRUE(counts.empty());
    listener.stop();
    EXPECT_FALSE(listener.listening());
}

}  // namespace
}  // namespace fbtest
