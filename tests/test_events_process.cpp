// Events posted by another process, over TCP (server only: on the embedded
// engine a second process cannot open the database).
#include "child_process.h"
#include "database_fixtures.h"

#include <fbquery/database.h>
#include <fbquery/event_listener.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

// Listens in this process while a child program posts, adds up the deliveries until all three
// posts are in, then checks how the child ended.
class EventsFromAnotherProcess : public SessionTest {};

TEST_F(EventsFromAnotherProcess, ArriveWithTheirCount)
{
    EventListener listener;
    ASSERT_FALSE(listener.listen(session.database(), {"FROM_CHILD", "OTHER"}))
        << listener.errorText();
    ChildProcess poster({FBQUERY_EVENT_POSTER_PATH, path(), user(), "FROM_CHILD", "3"},
                        ChildInput::Pipe);
    ASSERT_TRUE(poster.started());
    // The password goes through the child's input, not its arguments.
    ASSERT_TRUE(poster.write(password() + "\n"));
    poster.closeInput();
    EventCounts total;
    // Three posts may come as one delivery or as several, say 1 and then 2.
    while (total["FROM_CHILD"] < 3) {
        EventCounts counts;
        ASSERT_FALSE(listener.wait(20s, counts)) << listener.errorText();
        // An empty result means 20 seconds passed without a post; stopping here keeps the loop
        // from running forever.
        ASSERT_FALSE(counts.empty()) << "nothing arrived; the poster said: " << poster.err();
        for (const auto& [name, count] : counts) {
            total[name] += count;
        }
    }
    poster.drain();
    EXPECT_EQ(poster.wait(), 0) << poster.err();
    EXPECT_EQ(poster.out(), "posted\n");
    // A reported OTHER would add a second entry and fail this.
    EXPECT_EQ(total, (EventCounts{{"FROM_CHILD", 3}}));
}

}  // namespace
}  // namespace fbtest
