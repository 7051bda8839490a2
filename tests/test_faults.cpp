// Query: client failures injected at the seam reach the status vector.
#include "connection/database.h"
#include "query/query.h"

#include "client_faults.h"
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

using fbtest::ClientCall;
namespace faults = fbtest::faults;

class Faults : public fbtest::DatabaseTest {};

TEST_F(Faults, FailedFetchEndsTheRowsWithTheError)
{
    ASSERT_TRUE(exec({"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (1)"}));
    Database db{};
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
        << fbtest::statusText(db.statusVector);
    Query query{};
    ASSERT_FALSE(query.init(db.statusVector, db));
    ASSERT_FALSE(query.execute("SELECT ID FROM T")) << fbtest::statusText(db.statusVector);

    faults::failCall(ClientCall::Fetch, isc_net_read_err);
    EXPECT_FALSE(query.fetch());
    EXPECT_EQ(db.statusVector[1], isc_net_read_err);
    EXPECT_EQ(faults::pendingFailures(), 0);

    EXPECT_FALSE(query.close());
    EXPECT_FALSE(query.execute("DELETE FROM T WHERE ID = 0"));
    db.disconnect();
}

}  // namespace
