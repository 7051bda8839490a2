/**
 * @file pool_fixture.h
 * @brief A fresh database with table K (ID, V) of 100 rows, V = 'v<ID>', and
 *        the PoolOptions that reach it; shared by the pool tests.
 */
#pragma once

#include "client_faults.h"
#include "database_fixtures.h"

#include <fbquery/fbquery.h>

#include <gtest/gtest.h>

#include <string>

namespace fbtest {

inline constexpr int poolRows = 100;
inline const std::string selectByKey = "SELECT V FROM K WHERE ID = ?";

class PoolTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(exec({"CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20))",
                          "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < "
                              + std::to_string(poolRows)
                              + ") DO BEGIN INSERT INTO K VALUES (:I, 'v' || :I); I = I + 1; "
                                "END END"}));
    }

    fbquery::PoolOptions options(int maxAttachments) const
    {
        fbquery::PoolOptions options;
        options.path = path();
        options.user = user();
        options.password = password();
        options.maxAttachments = maxAttachments;
        return options;
    }

    /// Reads key `id` on the lease's kept statement; the value, or the
    /// status text prefixed with "error: ".
    static std::string readKey(fbquery::Lease& lease, int id)
    {
        fbquery::Query& q = lease.query(selectByKey);
        if (q.execute(selectByKey, {id}) || !q.fetch()) {
            return "error: " + statusText(lease.database().statusVector);
        }
        return q.getVarchar(0);
    }
};

}  // namespace fbtest
