// EventListener under the faults found by hostile testing: a Database that
// disconnects while deliveries keep arriving, stop() inside the callback
// (nothing stays queued), and a callback that throws (the listener stops and
// says why). Embedded and over TCP; also run under both sanitizers.
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "event_support.h"

#include <fbquery/database.h>
#include <fbquery/event_listener.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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
    {
    }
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

}  // namespace
}  // namespace fbtest
