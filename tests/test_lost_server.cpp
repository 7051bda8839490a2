// The server going away under an open cursor. The shared server cannot be
// stopped by a test, so the test attaches through a TCP relay of its own in
// front of it and cuts the relay: to the client that is a vanished server.
#include "attachment.h"
#include "client_faults.h"
#include "database_fixtures.h"
#include "expect_index_rejected.h"
#include "row_names.h"
#include "tcp_relay.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>
#include <ibase.h>

#include <ostream>
#include <string>

using namespace fbquery;

namespace fbtest {
namespace {

enum class CutPoint { BeforeExecute, AfterExecute, AfterSomeRows };

struct Cut {
    const char* name;
    CutPoint point;
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

// More rows than the client could ever have received ahead of the cut.
constexpr int rows = 1000000;

class LostServer : public DatabaseTest, public ::testing::WithParamInterface<Cut> {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(isServer())
            << "this test needs the server: run it with FBQUERY_TEST_TARGET=server";
        ASSERT_TRUE(exec("CREATE PROCEDURE COUNTED RETURNS (N INTEGER, PAD CHAR(100)) AS BEGIN "
                         "N = 0; PAD = 'row'; WHILE (N < "
                         + std::to_string(rows) + ") DO BEGIN SUSPEND; N = N + 1; END END"));
    }
};

TEST_P(LostServer, FailuresReportTheLostConnectionWithoutHanging)
{
    const CutPoint point = GetParam().point;
    TcpRelay relay(serverPort);
    ASSERT_NE(relay.port(), 0) << "the relay could not listen on 127.0.0.1";
    Attachment session;
    ASSERT_TRUE(session.connect(relay.location(localFile(path())), user(), password()));
    EXPECT_EQ(relay.relayed(), 1) << "the attachment bypassed the relay";
    Query& q = session.bind();

    if (point == CutPoint::BeforeExecute) {
        relay.cut();
        EXPECT_TRUE(q.execute("SELECT N, PAD FROM COUNTED"));
        EXPECT_TRUE(isNetworkError(session.status()[1]))
            << "execute reported " << statusText(session.status());
        EXPECT_FALSE(q.fetch());
    } else {
        ASSERT_FALSE(q.execute("SELECT N, PAD FROM COUNTED")) << statusText(session.status());
        int delivered = 0;
        if (point == CutPoint::AfterSomeRows) {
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

/// Where a cancel() meets the lost connection: before any call saw the loss,
/// or after a call failed on it.
struct CancelCut {
    const char* name;
    bool afterAFailedCall;
};

void PrintTo(const CancelCut& cut, std::ostream* out) { *out << cut.name; }

class LostServerCancel : public DatabaseTest, public ::testing::WithParamInterface<CancelCut> {};

// With nothing running the client answers the cancel itself ("nothing to
// cancel"), also once the connection is lost: the next call reports the loss.
TEST_P(LostServerCancel, ACancelWithNothingRunningOnTheCutConnectionLeavesTheLossToTheNextCall)
{
    ASSERT_TRUE(isServer()) << "this test needs the server: run it with FBQUERY_TEST_TARGET=server";
    TcpRelay relay(serverPort);
    ASSERT_NE(relay.port(), 0) << "the relay could not listen on 127.0.0.1";
    Database db{};
    ASSERT_FALSE(
        db.connect(user().c_str(), password().c_str(), relay.location(localFile(path())).c_str()))
        << statusText(db.statusVector);
    relay.cut();
    if (GetParam().afterAFailedCall) {
        EXPECT_TRUE(db.serverVersion().empty());
        EXPECT_TRUE(isNetworkError(db.statusVector[1])) << statusText(db.statusVector);
    }
    const ISC_STATUS before = db.statusVector[1];
    EXPECT_FALSE(db.cancel());
    EXPECT_EQ(db.statusVector[1], before) << "cancel() wrote into the vector";
    EXPECT_TRUE(db.serverVersion().empty());
    EXPECT_TRUE(isNetworkError(db.statusVector[1])) << statusText(db.statusVector);
}

const CancelCut cancelCuts[] = {
    {"BeforeAnyCallSawIt", false},
    {"AfterACallFailedOnIt", true},
};

INSTANTIATE_TEST_SUITE_P(Cuts, LostServerCancel, ::testing::ValuesIn(cancelCuts), RowName{});

const Cut cuts[] = {
    {"BeforeExecute", CutPoint::BeforeExecute},
    {"AfterExecute", CutPoint::AfterExecute},
    {"AfterSomeRows", CutPoint::AfterSomeRows},
};

INSTANTIATE_TEST_SUITE_P(Cuts, LostServer, ::testing::ValuesIn(cuts), RowName{});

}  // namespace
}  // namespace fbtest
