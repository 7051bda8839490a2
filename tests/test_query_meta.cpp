// Query: column metadata of the last executed statement.
#include "connection/database.h"
#include "query/query.h"

#include "fixture.h"

#include <gtest/gtest.h>

namespace {

class QueryMeta : public fbtest::DatabaseTest {};

TEST_F(QueryMeta, DescribesEachColumn)
{
    ASSERT_TRUE(exec({"CREATE TABLE T (N INTEGER, S VARCHAR(10), D DATE)",
                      "INSERT INTO T VALUES (1, 'x', '2010-12-25')"}));
    Database db{};
    ASSERT_FALSE(db.connect(user().c_str(), password().c_str(), path().c_str()))
        << fbtest::statusText(db.statusVector);
    Query query{};
    ASSERT_FALSE(query.init(db.statusVector, db));
    ASSERT_FALSE(query.execute("SELECT N, S, D FROM T")) << fbtest::statusText(db.statusVector);

    struct Expected {
        const char* name;
        ColumnType type;
        bool numeric;
        const char* quote;
    };
    const Expected columns[] = {
        {"N", ColumnType::Long, true, ""},
        {"S", ColumnType::Varchar, false, "'"},
        {"D", ColumnType::Date, false, "'"},
    };
    ASSERT_EQ(query.columnCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(query.columnName(i), columns[i].name);
        EXPECT_EQ(query.columnType(i), columns[i].type);
        EXPECT_EQ(query.isNumeric(i), columns[i].numeric);
        EXPECT_EQ(query.quoteFor(i), columns[i].quote);
    }
    EXPECT_FALSE(query.close());
    EXPECT_FALSE(query.execute("DELETE FROM T WHERE N = 0"));
    db.disconnect();
}

}  // namespace
