// Query: blob columns read back as text, segment by segment.
#include "connection/database.h"
#include "query/query.h"

#include "client_faults.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fbtest::ClientCall;
namespace faults = fbtest::faults;

class BlobText : public fbtest::DatabaseTest {
protected:
    // Runs SELECT B FROM T and leaves the Query on its first row.
    void selectBlob(Database& db, Query& query)
    {
        ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
            << fbtest::statusText(db.statusVector);
        ASSERT_FALSE(query.init(db.statusVector, db));
        ASSERT_FALSE(query.execute("SELECT B FROM T")) << fbtest::statusText(db.statusVector);
        ASSERT_TRUE(query.fetch()) << fbtest::statusText(db.statusVector);
    }

    void finish(Database& db, Query& query)
    {
        EXPECT_FALSE(query.close());
        EXPECT_FALSE(query.execute("DELETE FROM T WHERE B IS NULL"));
        db.disconnect();
    }
};

TEST_F(BlobText, StoredSegmentsComeBackJoined)
{
    const std::string segments[] = {std::string(80, 'a'), std::string(80, 'b'),
                                    std::string(40, 'c')};
    ASSERT_TRUE(exec("CREATE TABLE T (B BLOB SUB_TYPE TEXT)"));
    ASSERT_TRUE(insertBlobSegments("INSERT INTO T (B) VALUES (?)",
                                   {segments[0], segments[1], segments[2]}));
    Database db{};
    Query query{};
    selectBlob(db, query);
    EXPECT_EQ(query.getBlob(0), segments[0] + segments[1] + segments[2]);
    EXPECT_GE(faults::calls(ClientCall::GetSegment), 3);
    finish(db, query);
}

TEST_F(BlobText, ScriptedReadFailureKeepsWhatArrived)
{
    ASSERT_TRUE(exec({"CREATE TABLE T (B BLOB SUB_TYPE TEXT)", "INSERT INTO T VALUES ('x')"}));
    Database db{};
    Query query{};
    selectBlob(db, query);
    faults::scriptSegments({{std::string(30, 'r'), 0}, {"", isc_net_read_err}}, true);
    EXPECT_EQ(query.getBlob(0), std::string(30, 'r'));
    EXPECT_EQ(faults::scriptedSegmentsLeft(), 0u);
    finish(db, query);
}

}  // namespace
