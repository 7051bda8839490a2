// Many rounds of the Query cycle on one attachment, and of whole attachments:
// nothing may pile up, neither memory nor handles nor transactions.
#include "attachment.h"
#include "call_deltas.h"
#include "client_faults.h"
#include "database_fixtures.h"

#include <fbquery/database.h>
#include <fbquery/query.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

using namespace fbquery;

#if defined(__SANITIZE_ADDRESS__)
#define FBQUERY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FBQUERY_TEST_ASAN 1
#endif
#endif

#ifdef FBQUERY_TEST_ASAN
// AddressSanitizer holds freed blocks back in a quarantine, 256 MiB by default,
// which would count as resident growth here; a small one keeps resident memory
// close to memory in use while freed blocks still wait poisoned. ASAN_OPTIONS
// can override it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=1"; }
extern "C" void __sanitizer_purge_allocator();
#endif

namespace fbtest {
namespace {

constexpr long growthLimitKiB = 4 * 1024;

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    const std::string key = "VmRSS:";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            return std::stol(line.substr(key.size()));
        }
    }
    ADD_FAILURE() << "no VmRSS line in /proc/self/status";
    return 0;
}

// Under AddressSanitizer the quarantined blocks are handed back first.
long settledResidentKiB()
{
#ifdef FBQUERY_TEST_ASAN
    __sanitizer_purge_allocator();
#endif
    return residentKiB();
}

class Soak : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(
            exec({"CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(10), AMOUNT INTEGER)",
                  "INSERT INTO T VALUES (1, 'one', 100)", "INSERT INTO T VALUES (2, 'two', 200)"}));
    }
};

// Execute, read every row, close: the descriptor is taken afresh and grown
// to three entries each time, since close releases it.
bool queryCycle(Query& q, ISC_STATUS* status)
{
    if (q.execute("SELECT ID, NAME, AMOUNT FROM T")) {
        ADD_FAILURE() << "execute: " << statusText(status);
        return false;
    }
    int rows = 0;
    long long sum = 0;
    while (q.fetch()) {
        ++rows;
        sum += q.getLong(2);
    }
    if (status[1] != 0 || rows != 2 || sum != 300) {
        ADD_FAILURE() << rows << " rows, amounts " << sum << ": " << statusText(status);
        return false;
    }
    if (q.close()) {
        ADD_FAILURE() << "close: " << statusText(status);
        return false;
    }
    return true;
}

TEST_F(Soak, TenThousandStatementsOnOneQuery)
{
    constexpr int warmUp = 500;
    constexpr int cycles = 10000;
    Attachment session;
    ASSERT_TRUE(session.connect(path(), user(), password()));
    Query& q = session.bind();
    for (int i = 0; i < warmUp; ++i) {
        ASSERT_TRUE(queryCycle(q, session.status())) << "warm-up cycle " << i;
    }

    const long before = settledResidentKiB();
    const CallDeltas calls;
    for (int i = 0; i < cycles; ++i) {
        ASSERT_TRUE(queryCycle(q, session.status())) << "cycle " << i;
    }
    const long after = settledResidentKiB();
    RecordProperty("resident_growth_kib", std::to_string(after - before));

    EXPECT_LT(after - before, growthLimitKiB)
        << "resident memory grew from " << before << " KiB to " << after << " KiB";
    EXPECT_EQ(calls(ClientCall::Malloc), cycles);
    EXPECT_EQ(calls(ClientCall::FreeMemory), cycles) << "descriptors taken and released differ";
    EXPECT_EQ(calls(ClientCall::StartTransaction), 0) << "the one open transaction was left";
    EXPECT_EQ(calls(ClientCall::AllocateStatement), 0);
}

// A whole life: connect, bind, select, close, commit with a statement without
// rows, disconnect, destroy.
bool attachmentCycle(const std::string& path, const std::string& user, const std::string& password)
{
    Database db{};
    if (db.connect(user.c_str(), password.c_str(), path.c_str())) {
        ADD_FAILURE() << "connect: " << statusText(db.statusVector);
        return false;
    }
    auto q = std::make_unique<Query>();
    bool ok = !q->init(db.statusVector, db) && !q->execute("SELECT ID FROM T WHERE ID = 2")
              && q->fetch() && q->getLong(0) == 2 && !q->close()
              && !q->execute("DELETE FROM T WHERE ID = 0");
    if (!ok) {
        ADD_FAILURE() << "query: " << statusText(db.statusVector);
    }
    q.reset();
    db.disconnect();
    if (db.statusVector[1] != 0 || db.dbHandle != 0) {
        ADD_FAILURE() << "disconnect: " << statusText(db.statusVector);
        ok = false;
    }
    return ok;
}

TEST_F(Soak, ThousandAttachmentsOneAfterAnother)
{
    constexpr int warmUp = 50;
    constexpr int cycles = 1000;
    // Held open throughout, so that the embedded engine keeps the database
    // open rather than opening and shutting it at every attachment.
    Attachment keeper;
    ASSERT_TRUE(keeper.connect(path(), user(), password()));
    for (int i = 0; i < warmUp; ++i) {
        ASSERT_TRUE(attachmentCycle(path(), user(), password())) << "warm-up cycle " << i;
    }

    const long before = settledResidentKiB();
    const CallDeltas calls;
    for (int i = 0; i < cycles; ++i) {
        ASSERT_TRUE(attachmentCycle(path(), user(), password())) << "cycle " << i;
    }
    const long after = settledResidentKiB();
    RecordProperty("resident_growth_kib", std::to_string(after - before));

    EXPECT_LT(after - before, growthLimitKiB)
        << "resident memory grew from " << before << " KiB to " << after << " KiB";
    EXPECT_EQ(calls(ClientCall::AttachDatabase), cycles);
    EXPECT_EQ(calls(ClientCall::DetachDatabase), cycles);
    EXPECT_EQ(calls(ClientCall::Malloc), calls(ClientCall::FreeMemory))
        << "blocks the library took and released differ";
    EXPECT_EQ(calls(ClientCall::StartTransaction), calls(ClientCall::Commit))
        << "a transaction was left open";
}

}  // namespace
}  // namespace fbtest
