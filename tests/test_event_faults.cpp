// EventListener under the faults found by hostile testing: a Database that
// disconnects while deliveries keep arriving, stop() inside the callback
// (nothing stays queued), and a callback that throws (the listener stops and
// says why). Embedded and over TCP; also run under both sanitizers.
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "event_support.h"
#include "row_names.h"

#include <fbquery/database.h>
#include <fbquery/event_listener.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

/// Commits posts of `name` on an attachment of its own, one transaction
/// after another, until it is destroyed.
class Poster {
public:
    Poster(const std::string& path, const std::string& user, const std::string& password,
           std::string name)
        : thread_([this, path, user, password, name = std::move(name)] {
              run(path, user, password, name);
          })
    {}
    ~Poster()
    {
        done_ = true;
        thread_.join();
    }
    Poster(const Poster&) = delete;
    Poster& operator=(const Poster&) = delete;

    int committed() const { return committed_; }

private:
    void run(const std::string& path, const std::string& user, const std::string& password,
             const std::string& name)
    {
        Database database{};
        if (database.connect(user.c_str(), password.c_str(), path.c_str())) {
            return;
        }
        Query query{};
        if (query.init(database.statusVector, database)) {
            return;
        }
        const std::string sql = postBlock({{name, 1}});
        while (!done_ && !query.execute(sql)) {
            ++committed_;
        }
    }

    std::atomic<bool> done_{false};
    std::atomic<int> committed_{0};
    std::thread thread_;
};

class EventFaults : public SessionTest {};

// The callback thread queues each delivery again while the Database detaches
// on this thread: the detach waits for that call, and later ones are not made.
TEST_F(EventFaults, DisconnectingWhileDeliveriesArriveThenStoppingIsSafe)
{
    Poster poster(path(), user(), password(), "A");
    for (int round = 0; round < 30; ++round) {
        Database listened{};
        ASSERT_FALSE(listened.connect(user().c_str(), password().c_str(), path().c_str()))
            << listened.errorText();
        Deliveries seen;
        EventListener listener;
        ASSERT_FALSE(listener.listen(listened, {"A"}, seen.callback())) << listener.errorText();
        ASSERT_TRUE(seen.awaitCount("A", 1));
        listened.disconnect();
        const int calls = seen.calls();
        listener.stop();
        EXPECT_FALSE(listener.listening());
        EXPECT_LE(seen.calls(), calls + 1);
    }
}

// The session's attachment keeps the file in use, so the drop is refused and
// leaves the attachment, and its listener, as they were.
TEST_F(EventFaults, AListenerGoesOnWhenItsDatabaseCannotDrop)
{
    Database listened{};
    ASSERT_FALSE(listened.connect(user().c_str(), password().c_str(), path().c_str()))
        << listened.errorText();
    EventListener listener;
    ASSERT_FALSE(listener.listen(listened, {"A"})) << listener.errorText();
    ASSERT_TRUE(listened.drop());
    EXPECT_TRUE(listener.listening());
    // The second round needs the delivery queued again after the drop.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(exec(postBlock({{"A", 1}})));
        EventCounts counts;
        ASSERT_FALSE(listener.wait(patience, counts)) << listener.errorText();
        EXPECT_EQ(counts, (EventCounts{{"A", 1}}));
    }
    listener.stop();
    listened.disconnect();
}

/// What a callback does after recording its delivery.
enum class Exit { Stop, ThrowStdException, ThrowOther };

struct ExitRow {
    const char* name;
    Exit exit;
    ISC_STATUS code;   ///< errorCode() afterwards
    const char* says;  ///< part of errorText() afterwards
};

void PrintTo(const ExitRow& row, std::ostream* out) { *out << row.name; }

class CallbackExits : public EventFaults, public ::testing::WithParamInterface<ExitRow> {};

// Two blocks: the delivering one is not queued again, the other is cancelled,
// and no callback runs afterwards.
TEST_P(CallbackExits, EndTheListeningWithNothingLeftQueued)
{
    std::vector<std::string> names;
    for (int i = 0; i < 15; ++i) {
        names.push_back("FILLER_" + std::to_string(i));
    }
    names.push_back("A");  // the second block's
    const ExitRow row = GetParam();
    Deliveries seen;
    EventListener listener;
    std::atomic<int> queuedBefore{-1};
    std::atomic<int> cancelledBefore{-1};
    EventListener::Callback callback = [&, record = seen.callback()](const EventCounts& counts) {
        queuedBefore = faults::calls(ClientCall::QueEvents);
        cancelledBefore = faults::calls(ClientCall::CancelEvents);
        record(counts);
        switch (row.exit) {
        case Exit::Stop: listener.stop(); break;
        case Exit::ThrowStdException: throw std::runtime_error("no room for the order");
        case Exit::ThrowOther: throw 42;
        }
    };
    ASSERT_FALSE(listener.listen(session.database(), names, callback)) << listener.errorText();
    ASSERT_TRUE(exec(postBlock({{"A", 1}})));
    ASSERT_TRUE(seen.awaitCount("A", 1));
    // It stops itself; a stop() here only waits for the callback thread to finish.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (listener.listening() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(listener.listening());
    listener.stop();
    EXPECT_EQ(faults::calls(ClientCall::QueEvents), queuedBefore.load());
    EXPECT_EQ(faults::calls(ClientCall::CancelEvents), cancelledBefore.load() + 1);
    EXPECT_EQ(listener.errorCode(), row.code);
    EXPECT_NE(listener.errorText().find(row.says), std::string::npos) << listener.errorText();

    EventListener witness;
    ASSERT_FALSE(witness.listen(session.database(), {"A"})) << witness.errorText();
    ASSERT_TRUE(exec(postBlock({{"A", 1}})));
    EXPECT_EQ(countsUntil(witness, "A"), EventCounts{});
    EXPECT_EQ(seen.calls(), 1);
}

const ExitRow exits[] = {
    {"Stop", Exit::Stop, 0, ""},
    {"ThrowStdException", Exit::ThrowStdException, isc_random,
     "the event callback threw: no room for the order"},
    {"ThrowOther", Exit::ThrowOther, isc_random, "no std::exception"},
};

INSTANTIATE_TEST_SUITE_P(Exits, CallbackExits, ::testing::ValuesIn(exits), RowName{});

}  // namespace
}  // namespace fbtest
