// The test seam itself: forwarding to the real client library, counting,
// armed failures, scripted blob reads, captures, and the reset between tests.
#include "client_faults.h"
#include "database_fixtures.h"
#include "parameter_block.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using fbtest::ClientCall;
namespace faults = fbtest::faults;

// Fixture for the tests that talk to a real database. Its helpers call the client API by its plain
// names, so the calls pass through the seam just as those of production code do, and the tests
// then ask the seam what it saw.
class ClientSeam : public fbtest::DatabaseTest {
protected:
    support::ParameterBlock dpb() const { return support::userBlock(user(), password()); }

    // The block is a named local because the client gets a bare pointer and a separate length, so
    // the bytes must outlive the call. The length travels as a short, which limits the block to
    // 32767 bytes.
    ISC_STATUS attach(ISC_STATUS* status, isc_db_handle* db) const
    {
        const std::string block = dpb().bytes();
        return isc_attach_database(status, 0, path().c_str(), db, static_cast<short>(block.size()),
                                   block.data());
    }
};

TEST_F(ClientSeam, ForwardsAndCountsAttachAndDetach)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    ASSERT_EQ(attach(status, &db), 0) << fbtest::statusText(status);
    EXPECT_NE(db, 0u);
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 1);
    EXPECT_EQ(faults::lastAttachPath(), path());
    // Works because dpb() builds the same bytes from the same user and password on each call.
    EXPECT_EQ(faults::lastDpb(), dpb().unsignedBytes());
    EXPECT_EQ(isc_detach_database(status, &db), 0) << fbtest::statusText(status);
    EXPECT_EQ(db, 0u);
    EXPECT_EQ(faults::calls(ClientCall::DetachDatabase), 1);
}

TEST_F(ClientSeam, StartTransactionForwardsTheOneDatabaseForm)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    ASSERT_EQ(attach(status, &db), 0) << fbtest::statusText(status);
    isc_tr_handle tr = 0;
    // The count of 1 announces one group of three arguments: the database handle, a parameter
    // block length of 0 and a null block, which asks for the default transaction.
    EXPECT_EQ(isc_start_transaction(status, &tr, 1, &db, 0, nullptr), 0)
        << fbtest::statusText(status);
    EXPECT_NE(tr, 0u);
    EXPECT_EQ(isc_commit_transaction(status, &tr), 0) << fbtest::statusText(status);
    EXPECT_EQ(tr, 0u);
    EXPECT_EQ(faults::calls(ClientCall::StartTransaction), 1);
    EXPECT_EQ(faults::calls(ClientCall::Commit), 1);
    EXPECT_EQ(isc_detach_database(status, &db), 0) << fbtest::statusText(status);
}

TEST_F(ClientSeam, ArmedFailureHitsTheNthCallsOnly)
{
    // The last two arguments are the first call to fail and how many fail from there: 2 and 2 hit
    // calls 2 and 3, as the table below spells out.
    faults::failCall(ClientCall::AttachDatabase, isc_network_error, 2, 2);
    // Counts failures still to come, not armings: one failCall gives 2 here.
    EXPECT_EQ(faults::pendingFailures(), 2);
    const bool expectFailure[] = {false, true, true, false};
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE("call " + std::to_string(call + 1));
        ISC_STATUS_ARRAY status{};
        isc_db_handle db = 0;
        const ISC_STATUS result = attach(status, &db);
        // A failed attach leaves the handle at 0, so there is nothing to detach on this branch.
        if (expectFailure[call]) {
            EXPECT_EQ(result, isc_network_error);
            EXPECT_EQ(status[0], isc_arg_gds);
            EXPECT_EQ(status[1], isc_network_error);
            EXPECT_EQ(status[2], isc_arg_end);
            EXPECT_EQ(db, 0u);
        } else {
            ASSERT_EQ(result, 0) << fbtest::statusText(status);
            EXPECT_EQ(isc_detach_database(status, &db), 0);
        }
    }
    EXPECT_EQ(faults::pendingFailures(), 0);
    // Failed calls count like forwarded ones: two of each make 4.
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 4);
}

TEST_F(ClientSeam, UntrackedCallsAreNeitherCountedNorFailed)
{
    faults::failCall(ClientCall::AttachDatabase, isc_network_error);
    {
        // Tracking is off for as long as this object lives, so the block must end before the
        // counters are examined.
        const faults::Untracked untracked;
        ISC_STATUS_ARRAY status{};
        isc_db_handle db = 0;
        ASSERT_EQ(attach(status, &db), 0) << fbtest::statusText(status);
        EXPECT_EQ(isc_detach_database(status, &db), 0);
    }
    EXPECT_EQ(faults::calls(ClientCall::AttachDatabase), 0);
    EXPECT_EQ(faults::calls(ClientCall::DetachDatabase), 0);
    // The armed failure was not used up by the attach inside the block, and an arming without
    // position or count stands for one failure.
    EXPECT_EQ(faults::pendingFailures(), 1);
    EXPECT_TRUE(faults::lastDpb().empty());
}

TEST(ClientSeamScript, MadeUpBlobDeliversTheScriptThenTheEnd)
{
    faults::scriptSegments({{std::string(80, 'a'), isc_segment},
                            {std::string(100, 'b'), isc_segment},
                            {std::string(40, 'c'), 0}},
                           true);
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    // Null database and transaction handles are enough here because the script answers the open
    // itself.
    ASSERT_EQ(isc_open_blob(status, nullptr, nullptr, &blob, &id), 0);
    EXPECT_NE(blob, 0u);

    struct Read {
        ISC_STATUS result;
        std::string bytes;
    };
    // The 100-byte entry is cut to the 80-byte buffer.
    const Read expected[] = {{isc_segment, std::string(80, 'a')},
                             {isc_segment, std::string(80, 'b')},
                             {0, std::string(40, 'c')},
                             {isc_segstr_eof, ""}};
    // Four reads meet three entries. The 20 bytes cut from the second entry are dropped, not
    // carried over, so the third read starts with the 'c' bytes, and the fourth finds the script
    // empty.
    for (const Read& read : expected) {
        char buffer[80];
        // Preset to a wrong value so that a read which fails to set the length is noticed, the one
        // at the end included, where 0 is expected.
        unsigned short length = 0xFFFF;
        EXPECT_EQ(isc_get_segment(status, &blob, &length, sizeof buffer, buffer), read.result);
        EXPECT_EQ(status[1], read.result);
        EXPECT_EQ(std::string(buffer, length), read.bytes);
    }
    EXPECT_EQ(faults::scriptedSegmentsLeft(), 0u);
    EXPECT_EQ(isc_close_blob(status, &blob), 0);
    EXPECT_EQ(blob, 0u);
    EXPECT_EQ(faults::calls(ClientCall::OpenBlob), 1);
    EXPECT_EQ(faults::calls(ClientCall::GetSegment), 4);
    EXPECT_EQ(faults::calls(ClientCall::CloseBlob), 1);
}

TEST(ClientSeamScript, ArmedFailureWinsOverTheMadeUpBlob)
{
    faults::scriptSegments({{"x", 0}}, true);
    faults::failCall(ClientCall::CloseBlob, isc_bad_segstr_handle);
    ISC_STATUS_ARRAY status{};
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    ASSERT_EQ(isc_open_blob(status, nullptr, nullptr, &blob, &id), 0);
    EXPECT_EQ(isc_close_blob(status, &blob), isc_bad_segstr_handle);
    // The failed close must leave the handle usable, since cancelling is how a caller then gets
    // rid of the blob.
    EXPECT_EQ(isc_cancel_blob(status, &blob), 0);
    EXPECT_EQ(blob, 0u);
}

TEST(ClientSeamMemory, MallocAndReallocFailOnRequest)
{
    // Called through volatile pointers so that the compiler keeps the calls.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void* (*volatile reallocate)(void*, std::size_t) = std::realloc;
    // The code is 0 because malloc reports failure by returning null and has no status to fill.
    faults::failCall(ClientCall::Malloc, 0);
    EXPECT_EQ(allocate(16), nullptr);
    void* const block = allocate(16);
    ASSERT_NE(block, nullptr);
    faults::failCall(ClientCall::Realloc, 0);
    EXPECT_EQ(reallocate(block, 32), nullptr);
    // A failed realloc leaves the old block allocated and unchanged, so it can be passed in again.
    void* const grown = reallocate(block, 32);
    ASSERT_NE(grown, nullptr);
    std::free(grown);
    EXPECT_EQ(faults::calls(ClientCall::Malloc), 2);
    EXPECT_EQ(faults::calls(ClientCall::Realloc), 2);
    // A lower bound, so that other frees during the test do not matter.
    EXPECT_GE(faults::calls(ClientCall::FreeMemory), 1);
}

TEST(ClientSeamMisuse, CallsWithoutStatusCannotBeFailed)
{
    // The macro catches the test failure that failCall raises and checks its text; without it this
    // test itself would fail.
    EXPECT_NONFATAL_FAILURE(faults::failCall(ClientCall::DecodeTimestamp, isc_network_error),
                            "cannot be failed");
    EXPECT_EQ(faults::pendingFailures(), 0);
}

// gtest runs a file's tests in order: the first arms everything, the second
// sees it all gone.
TEST(ClientSeamReset, LeavesStateBehind)
{
    // Nothing in this test fetches, so the failure is still armed when the test ends.
    faults::failCall(ClientCall::Fetch, isc_network_error);
    faults::scriptSegments({{"x", 0}}, true);
    void* (*volatile allocate)(std::size_t) = std::malloc;
    std::free(allocate(1));
    EXPECT_EQ(faults::pendingFailures(), 1);
}

TEST(ClientSeamReset, StartsFromNothing)
{
    EXPECT_EQ(faults::pendingFailures(), 0);
    EXPECT_EQ(faults::scriptedSegmentsLeft(), 0u);
    // Walks the enumeration by number, which needs its values to run from 0 to clientCallCount - 1
    // without gaps.
    for (int call = 0; call < fbtest::clientCallCount; ++call) {
        EXPECT_EQ(faults::calls(static_cast<ClientCall>(call)), 0)
            << fbtest::callName(static_cast<ClientCall>(call));
    }
}

}  // namespace
