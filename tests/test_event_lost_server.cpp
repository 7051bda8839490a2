// A listener whose server vanishes or goes silent. The shared server cannot be
// stopped by a test, so the listened attachment goes through a TCP relay of
// the test's own, which it cuts (the connection is lost) or freezes (the
// server says nothing more). Server only.
#include "database_fixtures.h"
#include "event_support.h"
#include "row_names.h"
#include "tcp_relay.h"

#include <fbquery/database.h>
#include <fbquery/event_listener.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

using namespace fbquery;
using namespace std::chrono_literals;

namespace fbtest {
namespace {

class EventsLostServer : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(isServer())
            << "this test needs the server: run it with FBQUERY_TEST_TARGET=server";
        ASSERT_NE(relay.port(), 0) << "the relay could not listen on 127.0.0.1";
        const std::string through = relay.location(localFile(path()));
        ASSERT_FALSE(relayed.connect(user().c_str(), password().c_str(), through.c_str()))
            << relayed.errorText();
        ASSERT_EQ(relay.relayed(), 1) << "the attachment bypassed the relay";
    }

    void TearDown() override
    {
        relay.cut();
        relayed.disconnect();
        DatabaseTest::TearDown();
    }

    TcpRelay relay{serverPort};
    Database relayed{};
};

enum class Form { Wait, Callback };

struct FormRow {
    const char* name;
    Form form;
};

void PrintTo(const FormRow& row, std::ostream* out) { *out << row.name; }

class LostConnection : public EventsLostServer, public ::testing::WithParamInterface<FormRow> {};

TEST_P(LostConnection, StopsTheListenerAndSaysWhy)
{
    Deliveries seen;
    EventListener listener;
    const bool callback = GetParam().form == Form::Callback;
    ASSERT_FALSE(callback ? listener.listen(relayed, {"A"}, seen.callback())
                          : listener.listen(relayed, {"A"}))
        << listener.errorText();
    // listen() returns with every request queued: only the client's empty
    // delivery on the broken event connection can tell of the loss.
    relay.cut();
    if (callback) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (listener.listening() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    } else {
        EventCounts counts;
        EXPECT_TRUE(listener.wait(patience, counts)) << "the lost connection went unnoticed";
        EXPECT_TRUE(counts.empty());
    }
    EXPECT_FALSE(listener.listening());
    EXPECT_EQ(listener.errorCode(), isc_lost_db_connection) << listener.errorText();
    EXPECT_FALSE(listener.errorText().empty());
    EventCounts counts;
    EXPECT_TRUE(listener.wait(1ms, counts));
    listener.stop();
    EXPECT_EQ(seen.calls(), 0);
}

const FormRow forms[] = {
    {"Wait", Form::Wait},
    {"Callback", Form::Callback},
};

INSTANTIATE_TEST_SUITE_P(Forms, LostConnection, ::testing::ValuesIn(forms), RowName{});

// The client's call waits for an answer that never comes; listen() gives up
// on it at its limit, and the call cancels what it queued once the relay is
// cut (TearDown).
TEST_F(EventsLostServer, ListenOnASilentServerReturnsWithTheTimeout)
{
    relay.freeze();
    EventListener listener;
    EXPECT_TRUE(listener.listen(relayed, {"A"}));
    EXPECT_EQ(listener.errorCode(), isc_net_event_connect_timeout) << listener.errorText();
    EXPECT_FALSE(listener.listening());
    listener.stop();
}

}  // namespace
}  // namespace fbtest
