// Many bounded rounds of the full Query cycle on one attachment and across
// attachments; the sanitizer and memcheck builds watch what piles up.
#include "connection/database.h"
#include "query/query.h"

#include "fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Soak : public fbtest::DatabaseTest {};

TEST_F(Soak, RepeatedConnectSelectDisconnect)
{
    constexpr int rounds = 100;
    ASSERT_TRUE(exec({"CREATE TABLE T (ID INTEGER)", "INSERT INTO T VALUES (7)"}));
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Database db{};
        ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
            << fbtest::statusText(db.statusVector);
        Query query{};
        ASSERT_FALSE(query.init(db.statusVector, db));
        ASSERT_FALSE(query.execute("SELECT ID FROM T")) << fbtest::statusText(db.statusVector);
        ASSERT_TRUE(query.fetch());
        EXPECT_EQ(query.getLong(0), 7);
        EXPECT_FALSE(query.close());
        EXPECT_FALSE(query.execute("DELETE FROM T WHERE ID = 0"));
        db.disconnect();
        ASSERT_EQ(db.statusVector[1], 0) << fbtest::statusText(db.statusVector);
    }
}

}  // namespace
