// Link-time wrappers (-Wl,--wrap=<call>) around the calls of
// support/client_calls.def: they count, fail on request, and otherwise forward
// to the real call. The plain ones are generated from the list; those that do
// more (capture, record, script, the variadic start) are written out here.
#include "client_faults.h"

#include "status_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace fbtest {
namespace {

// Calls with a number in [from, until) fail.
struct Arm {
    // Numbers count from 1 for the first tracked call after a reset. The default range [0, 0) is
    // empty, so an unarmed call is never hit.
    long from = 0;
    long until = 0;
    ISC_STATUS code = 0;
};

// The mutex guards every other member. It is not recursive, so a wrapper must release it before
// calling shouldFail, countOnly or isFakeBlob, which lock it themselves.
struct State {
    std::mutex mutex;
    long counts[clientCallCount]{};
    Arm arms[clientCallCount]{};
    std::deque<Segment> script;
    // Good for one open: the open that takes the made-up handle clears this and sets
    // fakeHandleLive.
    bool fakeOpenPending = false;
    bool fakeHandleLive = false;
    std::vector<unsigned char> dpb;
    // Kept as a value to compare with, as the caller may have released the block since; the
    // contents are in dpb.
    const void* dpbAddress = nullptr;
    std::vector<unsigned char> tpb;
    const void* tpbAddress = nullptr;
    std::string attachPath;
    // One entry per tracked isc_free, duplicates included, so a block released twice shows up
    // twice.
    std::vector<const void*> freed;
    std::vector<unsigned short> segmentReads;
};

// Made-up blob handle for scripted reads; far from the client's small handle numbers.
constexpr isc_blob_handle fakeBlobHandle = 0xFBFBFBFBu;

// Never destroyed: C free() can reach the wrappers during static destruction.
State& state()
{
    static State* const instance = new State;
    return *instance;
}

// A depth rather than a flag, so that Untracked objects can nest: statusText inside an Untracked
// scope goes from 1 to 2 and back to 1, still untracked. It is per thread, so calls on other
// threads stay tracked.
thread_local int untrackedDepth = 0;

bool tracked() { return untrackedDepth == 0; }

// Counts a tracked call; true (with the code) when an armed failure hits it.
bool shouldFail(ClientCall call, ISC_STATUS& code)
{
    // An untracked call takes no number, so it can neither use up an armed failure nor shift which
    // later call is hit.
    if (!tracked()) {
        return false;
    }
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const int i = static_cast<int>(call);
    // The number is taken before the failure is decided, so a failed call counts like any other.
    const long number = ++s.counts[i];
    code = s.arms[i].code;
    return number >= s.arms[i].from && number < s.arms[i].until;
}

// For calls that have no way to report a failure. Dropping the result loses nothing, since
// failCall refuses to arm them.
void countOnly(ClientCall call)
{
    ISC_STATUS unused = 0;
    (void)shouldFail(call, unused);
}

// Fills in the smallest complete status vector: one error code and the terminator. Code 0 gives
// the success vector, which the scripted paths use. The code is also returned, as the client's
// calls return theirs.
ISC_STATUS report(ISC_STATUS* status, ISC_STATUS code)
{
    if (status != nullptr) {
        status[0] = isc_arg_gds;
        status[1] = code;
        status[2] = isc_arg_end;
    }
    return code;
}

// The handle's value alone is not enough: the flag must also show that a scripted open gave it out
// since the last reset or scriptSegments.
bool isFakeBlob(const isc_blob_handle* blob)
{
    if (!tracked() || blob == nullptr || *blob != fakeBlobHandle) {
        return false;
    }
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.fakeHandleLive;
}

// isc_close_blob and isc_cancel_blob: an armed failure, else the made-up
// handle ends without the client, else the real call.
ISC_STATUS endBlob(ClientCall call, ISC_STATUS* status, isc_blob_handle* blob,
                   ISC_STATUS (*real)(ISC_STATUS*, isc_blob_handle*))
{
    ISC_STATUS code = 0;
    // An armed failure comes first and leaves the handle as it was, so the caller still holds an
    // open blob, made-up or real.
    if (shouldFail(call, code)) {
        return report(status, code);
    }
    if (isFakeBlob(blob)) {
        *blob = 0;
        return report(status, 0);
    }
    return real(status, blob);
}

// OnTestStart runs before the fixture is constructed, so calls made by its constructor and SetUp
// already count towards the test.
class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { faults::reset(); }
};

// Runs during static initialisation, so a test program needs no set-up call of its own. The
// listener list takes ownership of the object.
[[maybe_unused]] const bool listenerInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace

// Entries that are not counted expand to nothing, so the names close up in list order. Indexing by
// enumerator works as long as ClientCall is in that same order.
const char* callName(ClientCall call)
{
    static const char* const names[clientCallCount] = {
#define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, failure, fuzz, result, name, ...)         \
    FBQUERY_IF_COUNTED(wrapper, #name, )
#include "client_calls.def"
#undef FBQUERY_CLIENT_CALL
    };
    return names[static_cast<int>(call)];
}

std::string statusText(const ISC_STATUS* status)
{
    // Keeps the client calls made while formatting a message out of the counts, and keeps armed
    // failures from hitting them.
    const faults::Untracked untracked;
    return support::statusText(status);
}

namespace faults {

// Counts and arms have to be cleared together, because an arm holds absolute call numbers. The
// untracked depth is left alone: it belongs to the Untracked objects still in scope.
void reset()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    std::fill(std::begin(s.counts), std::end(s.counts), 0L);
    std::fill(std::begin(s.arms), std::end(s.arms), Arm{});
    s.script.clear();
    s.fakeOpenPending = false;
    s.fakeHandleLive = false;
    s.dpb.clear();
    s.dpbAddress = nullptr;
    s.tpb.clear();
    s.tpbAddress = nullptr;
    s.attachPath.clear();
    s.freed.clear();
    s.segmentReads.clear();
}

int calls(ClientCall call)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(s.counts[static_cast<int>(call)]);
}

void failCall(ClientCall call, ISC_STATUS code, int nth, int times)
{
    // Built in the same order as the names in callName: true for calls that report failure by
    // status or by null, false for the rest.
    static const bool canFail[clientCallCount] = {
#define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, failure, ...)                             \
    FBQUERY_IF_COUNTED(wrapper, FBQUERY_BY_FAILURE(failure, true, true, false), )
#include "client_calls.def"
#undef FBQUERY_CLIENT_CALL
    };
    // Such a wrapper ignores an arm, so the test would quietly run without its failure; it is
    // failed here instead.
    if (!canFail[static_cast<int>(call)]) {
        ADD_FAILURE() << callName(call) << " reports no status and cannot be failed";
        return;
    }
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const int i = static_cast<int>(call);
    // nth is relative to the calls made so far. With 3 calls counted, nth 1 and times 2 give the
    // range [4, 6), so calls 4 and 5 fail. A new arm replaces the earlier one for the same call.
    s.arms[i].from = s.counts[i] + nth;
    s.arms[i].until = s.arms[i].from + times;
    s.arms[i].code = code;
}

int pendingFailures()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    long pending = 0;
    for (int i = 0; i < clientCallCount; ++i) {
        // counts + 1 is the number of the next call. For the range [4, 6), a count of 3 leaves 6 -
        // 4 = 2 failures, 4 leaves 1 and 5 leaves 0. Past the range, or with no arm, the
        // difference is zero or negative and is held at 0.
        pending += std::max(0L, s.arms[i].until - std::max(s.arms[i].from, s.counts[i] + 1));
    }
    return static_cast<int>(pending);
}

// Replaces what is left of an earlier script and stops recognising a made-up handle given out for
// it. Without fakeOpen the blob is opened by the client, and the script still answers its reads.
void scriptSegments(std::vector<Segment> segments, bool fakeOpen)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.script.assign(segments.begin(), segments.end());
    s.fakeOpenPending = fakeOpen;
    s.fakeHandleLive = false;
}

std::size_t scriptedSegmentsLeft()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.script.size();
}

// Returns a copy made under the lock, so later calls through the seam do not change what the test
// holds.
std::vector<unsigned char> lastDpb()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.dpb;
}

const void* lastDpbAddress()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.dpbAddress;
}

std::string lastAttachPath()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.attachPath;
}

std::vector<unsigned char> lastTpb()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.tpb;
}

const void* lastTpbAddress()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.tpbAddress;
}

// Holds the buffer size of each tracked read, whether scripted or forwarded; a read that an armed
// failure stopped is not among them.
std::vector<unsigned short> segmentReadLengths()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.segmentReads;
}

// Looks at blocks given to isc_free, not to free. Passing lastDpbAddress() tells how often the
// block of the last attachment was released that way. An address that the allocator hands out
// again counts for both blocks.
int timesFreed(const void* block)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(std::count(s.freed.begin(), s.freed.end(), block));
}

Untracked::Untracked() { ++untrackedDepth; }

Untracked::~Untracked() { --untrackedDepth; }

}  // namespace faults
}  // namespace fbtest

using fbtest::ClientCall;
using fbtest::report;
using fbtest::shouldFail;

extern "C" {

// Declares the __real_ names that the linker binds to the actual functions. Unwrapped calls are
// left out, as --wrap gives them no such name.
#define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, failure, fuzz, result, name, parameters,  \
                            arguments)                                                             \
    FBQUERY_IF_WRAPPED(wrapper, result __real_##name parameters;)
#include "client_calls.def"
#undef FBQUERY_CLIENT_CALL

// The plain wrappers: count, fail on request when the call reports a status, forward.
#define FBQUERY_FORWARD_status(enumerator)                                                         \
    ISC_STATUS code = 0;                                                                           \
    if (shouldFail(ClientCall::enumerator, code)) {                                                \
        return report(status, code);                                                               \
    }
// There is no counterpart for null, so a generated entry whose failure field is null does not
// compile; such calls need a handwritten wrapper.
#define FBQUERY_FORWARD_none(enumerator) fbtest::countOnly(ClientCall::enumerator);
#define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, failure, fuzz, result, name, parameters,  \
                            arguments)                                                             \
    FBQUERY_IF_GENERATED(                                                                          \
        wrapper, result __wrap_##name parameters {                                                 \
            FBQUERY_FORWARD_##failure(enumerator) return __real_##name arguments;                  \
        })
#include "client_calls.def"
#undef FBQUERY_CLIENT_CALL
#undef FBQUERY_FORWARD_status
#undef FBQUERY_FORWARD_none

ISC_STATUS __wrap_isc_attach_database(ISC_STATUS* status, short pathLength, const ISC_SCHAR* path,
                                      isc_db_handle* db, short dpbLength, const ISC_SCHAR* dpb)
{
    // The arguments are captured before a failure is decided, so a test can inspect them for a
    // failed attachment too. The block ends the lock before shouldFail takes the same mutex.
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        const auto* bytes = reinterpret_cast<const unsigned char*>(dpb);
        // A null block or a length of 0 or less gives an empty copy, without reading through the
        // pointer.
        s.dpb.assign(bytes, bytes + (dpb != nullptr && dpbLength > 0 ? dpbLength : 0));
        s.dpbAddress = dpb;
        // A zero length means a NUL-terminated name.
        s.attachPath = path == nullptr  ? std::string()
                       : pathLength > 0 ? std::string(path, static_cast<std::size_t>(pathLength))
                                        : std::string(path);
    }
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::AttachDatabase, code)) {
        return report(status, code);
    }
    return __real_isc_attach_database(status, pathLength, path, db, dpbLength, dpb);
}

ISC_LONG __wrap_isc_free(ISC_SCHAR* block)
{
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        // Recorded before the real call, while the address still names this block.
        s.freed.push_back(block);
    }
    fbtest::countOnly(ClientCall::Free);
    return __real_isc_free(block);
}

// isc_start_transaction is variadic and a va_list cannot be handed on, so this
// takes the one-database form, isc_start_transaction(status, &tr, 1, &db,
// tpbLength, tpb), as fixed arguments: on x86-64 and AArch64 Linux variadic
// arguments arrive where fixed ones would. Passing more databases is refused.
ISC_STATUS __wrap_isc_start_transaction(ISC_STATUS* status, isc_tr_handle* tr, short count,
                                        isc_db_handle* db, int tpbLength, const ISC_SCHAR* tpb)
{
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        const auto* bytes = reinterpret_cast<const unsigned char*>(tpb);
        s.tpb.assign(bytes, bytes + (tpb != nullptr && tpbLength > 0 ? tpbLength : 0));
        s.tpbAddress = tpb;
    }
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::StartTransaction, code)) {
        return report(status, code);
    }
    // Checked after counting, so a refused call has its number too and an armed failure takes
    // precedence over the refusal.
    if (count != 1) {
        ADD_FAILURE() << "the test seam forwards isc_start_transaction for one database only";
        return report(status, isc_wish_list);
    }
    return __real_isc_start_transaction(status, tr, count, db, tpbLength, tpb);
}

ISC_STATUS __wrap_isc_open_blob(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                isc_blob_handle* blob, ISC_QUAD* id)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::OpenBlob, code)) {
        return report(status, code);
    }
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        // An armed failure returns above without using up the pending open: if the first open
        // fails and the caller retries, the retry gets the made-up handle. Opens after that go to
        // the client.
        if (s.fakeOpenPending) {
            s.fakeOpenPending = false;
            s.fakeHandleLive = true;
            *blob = fbtest::fakeBlobHandle;
            return report(status, 0);
        }
    }
    return __real_isc_open_blob(status, db, tr, blob, id);
}

ISC_STATUS __wrap_isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short* length,
                                  unsigned short bufferLength, ISC_SCHAR* buffer)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::GetSegment, code)) {
        return report(status, code);
    }
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        // A unique_lock, so that it can be released once the segment has been taken off the
        // script, before its bytes are copied.
        std::unique_lock<std::mutex> lock(s.mutex);
        s.segmentReads.push_back(bufferLength);
        // The script answers the next tracked read on whichever handle it comes, made-up or real.
        if (!s.script.empty()) {
            const fbtest::Segment next = std::move(s.script.front());
            s.script.pop_front();
            lock.unlock();
            // A segment longer than the buffer is cut and its rest dropped, as it has already left
            // the script: 10 bytes read into a 4-byte buffer deliver 4, and the next read starts
            // on the next segment. The result is the scripted one either way.
            const std::size_t delivered = std::min<std::size_t>(next.bytes.size(), bufferLength);
            std::memcpy(buffer, next.bytes.data(), delivered);
            *length = static_cast<unsigned short>(delivered);
            return report(status, next.result);
        }
    }
    // With the script used up, a made-up blob reads as ended, since the client knows no such
    // handle; a real one is read on by the client.
    if (fbtest::isFakeBlob(blob)) {
        *length = 0;
        return report(status, isc_segstr_eof);
    }
    return __real_isc_get_segment(status, blob, length, bufferLength, buffer);
}

ISC_STATUS __wrap_isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob)
{
    return fbtest::endBlob(ClientCall::CloseBlob, status, blob, __real_isc_close_blob);
}

ISC_STATUS __wrap_isc_cancel_blob(ISC_STATUS* status, isc_blob_handle* blob)
{
    return fbtest::endBlob(ClientCall::CancelBlob, status, blob, __real_isc_cancel_blob);
}

void* __wrap_malloc(std::size_t size)
{
    ISC_STATUS unused = 0;
    // Failure here is the null result alone; the code given to failCall goes nowhere.
    if (shouldFail(ClientCall::Malloc, unused)) {
        return nullptr;
    }
    return __real_malloc(size);
}

// Counts and fails as malloc, which compilers may turn into calloc.
void* __wrap_calloc(std::size_t count, std::size_t size)
{
    ISC_STATUS unused = 0;
    // Both functions share one sequence of numbers: with the second allocation armed, a malloc
    // followed by a calloc fails the calloc.
    if (shouldFail(ClientCall::Malloc, unused)) {
        return nullptr;
    }
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* block, std::size_t size)
{
    ISC_STATUS unused = 0;
    // Returning null without touching the block follows C's rule for a failed realloc: the old
    // block stays valid and the caller still has to free it. Reallocations have a count of their
    // own, apart from Malloc.
    if (shouldFail(ClientCall::Realloc, unused)) {
        return nullptr;
    }
    return __real_realloc(block, size);
}

void __wrap_free(void* block)
{
    // A free of a null pointer is counted as well.
    fbtest::countOnly(ClientCall::FreeMemory);
    __real_free(block);
}

}  // extern "C"
