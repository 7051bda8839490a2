// Link-time wrappers (-Wl,--wrap=<call>) around the client calls the library
// makes: they count, fail on request, and otherwise forward to the real call.
#include "client_faults.h"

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
    long from = 0;
    long until = 0;
    ISC_STATUS code = 0;
};

struct State {
    std::mutex mutex;
    long counts[clientCallCount]{};
    Arm arms[clientCallCount]{};
    std::deque<Segment> script;
    bool fakeOpenPending = false;
    bool fakeHandleLive = false;
    std::vector<unsigned char> dpb;
    const void* dpbAddress = nullptr;
    std::string attachPath;
    std::vector<const void*> freed;
};

// Made-up blob handle for scripted reads; far from the client's small handle numbers.
constexpr isc_blob_handle fakeBlobHandle = 0xFBFBFBFBu;

// Never destroyed: C free() can reach the wrappers during static destruction.
State& state()
{
    static State* const instance = new State;
    return *instance;
}

thread_local int untrackedDepth = 0;

bool tracked()
{
    return untrackedDepth == 0;
}

// Counts a tracked call; true (with the code) when an armed failure hits it.
bool shouldFail(ClientCall call, ISC_STATUS& code)
{
    if (!tracked()) {
        return false;
    }
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const int i = static_cast<int>(call);
    const long number = ++s.counts[i];
    code = s.arms[i].code;
    return number >= s.arms[i].from && number < s.arms[i].until;
}

void countOnly(ClientCall call)
{
    ISC_STATUS unused = 0;
    (void)shouldFail(call, unused);
}

ISC_STATUS report(ISC_STATUS* status, ISC_STATUS code)
{
    if (status != nullptr) {
        status[0] = isc_arg_gds;
        status[1] = code;
        status[2] = isc_arg_end;
    }
    return code;
}

bool isFakeBlob(const isc_blob_handle* blob)
{
    if (!tracked() || blob == nullptr || *blob != fakeBlobHandle) {
        return false;
    }
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.fakeHandleLive;
}

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { faults::reset(); }
};

[[maybe_unused]] const bool listenerInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace

const char* callName(ClientCall call)
{
    static const char* const names[clientCallCount] = {
        "isc_attach_database", "isc_detach_database", "isc_vax_integer", "isc_free",
        "isc_dsql_allocate_statement", "isc_dsql_free_statement", "isc_start_transaction",
        "isc_dsql_prepare", "isc_dsql_describe", "isc_dsql_execute", "isc_commit_transaction",
        "isc_dsql_fetch", "isc_open_blob", "isc_get_segment", "isc_close_blob",
        "isc_cancel_blob", "isc_decode_timestamp", "isc_decode_sql_date",
        "isc_decode_sql_time", "malloc", "realloc", "free"};
    return names[static_cast<int>(call)];
}

namespace faults {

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
    s.attachPath.clear();
    s.freed.clear();
}

int calls(ClientCall call)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(s.counts[static_cast<int>(call)]);
}

void failCall(ClientCall call, ISC_STATUS code, int nth, int times)
{
    switch (call) {
    case ClientCall::VaxInteger:
    case ClientCall::Free:
    case ClientCall::FreeMemory:
    case ClientCall::DecodeTimestamp:
    case ClientCall::DecodeSqlDate:
    case ClientCall::DecodeSqlTime:
        ADD_FAILURE() << callName(call) << " reports no status and cannot be failed";
        return;
    case ClientCall::AttachDatabase:
    case ClientCall::DetachDatabase:
    case ClientCall::AllocateStatement:
    case ClientCall::FreeStatement:
    case ClientCall::StartTransaction:
    case ClientCall::Prepare:
    case ClientCall::Describe:
    case ClientCall::Execute:
    case ClientCall::Commit:
    case ClientCall::Fetch:
    case ClientCall::OpenBlob:
    case ClientCall::GetSegment:
    case ClientCall::CloseBlob:
    case ClientCall::CancelBlob:
    case ClientCall::Malloc:
    case ClientCall::Realloc:
        break;
    }
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    const int i = static_cast<int>(call);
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
        pending += std::max(0L, s.arms[i].until - std::max(s.arms[i].from, s.counts[i] + 1));
    }
    return static_cast<int>(pending);
}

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

int timesFreed(const void* block)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int>(std::count(s.freed.begin(), s.freed.end(), block));
}

Untracked::Untracked()
{
    ++untrackedDepth;
}

Untracked::~Untracked()
{
    --untrackedDepth;
}

}  // namespace faults
}  // namespace fbtest

using fbtest::ClientCall;
using fbtest::report;
using fbtest::shouldFail;

extern "C" {

ISC_STATUS __real_isc_attach_database(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*,
                                      short, const ISC_SCHAR*);
ISC_STATUS __real_isc_detach_database(ISC_STATUS*, isc_db_handle*);
ISC_LONG __real_isc_vax_integer(const ISC_SCHAR*, short);
ISC_LONG __real_isc_free(ISC_SCHAR*);
ISC_STATUS __real_isc_dsql_allocate_statement(ISC_STATUS*, isc_db_handle*, isc_stmt_handle*);
ISC_STATUS __real_isc_dsql_free_statement(ISC_STATUS*, isc_stmt_handle*, unsigned short);
ISC_STATUS __real_isc_start_transaction(ISC_STATUS*, isc_tr_handle*, short, ...);
ISC_STATUS __real_isc_dsql_prepare(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                   const ISC_SCHAR*, unsigned short, XSQLDA*);
ISC_STATUS __real_isc_dsql_describe(ISC_STATUS*, isc_stmt_handle*, unsigned short, XSQLDA*);
ISC_STATUS __real_isc_dsql_execute(ISC_STATUS*, isc_tr_handle*, isc_stmt_handle*, unsigned short,
                                   const XSQLDA*);
ISC_STATUS __real_isc_commit_transaction(ISC_STATUS*, isc_tr_handle*);
ISC_STATUS __real_isc_dsql_fetch(ISC_STATUS*, isc_stmt_handle*, unsigned short, const XSQLDA*);
ISC_STATUS __real_isc_open_blob(ISC_STATUS*, isc_db_handle*, isc_tr_handle*, isc_blob_handle*,
                                ISC_QUAD*);
ISC_STATUS __real_isc_get_segment(ISC_STATUS*, isc_blob_handle*, unsigned short*, unsigned short,
                                  ISC_SCHAR*);
ISC_STATUS __real_isc_close_blob(ISC_STATUS*, isc_blob_handle*);
ISC_STATUS __real_isc_cancel_blob(ISC_STATUS*, isc_blob_handle*);
void __real_isc_decode_timestamp(const ISC_TIMESTAMP*, void*);
void __real_isc_decode_sql_date(const ISC_DATE*, void*);
void __real_isc_decode_sql_time(const ISC_TIME*, void*);
void* __real_malloc(std::size_t);
void* __real_calloc(std::size_t, std::size_t);
void* __real_realloc(void*, std::size_t);
void __real_free(void*);

ISC_STATUS __wrap_isc_attach_database(ISC_STATUS* status, short pathLength, const ISC_SCHAR* path,
                                      isc_db_handle* db, short dpbLength, const ISC_SCHAR* dpb)
{
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        const auto* bytes = reinterpret_cast<const unsigned char*>(dpb);
        s.dpb.assign(bytes, bytes + (dpb != nullptr && dpbLength > 0 ? dpbLength : 0));
        s.dpbAddress = dpb;
        // A zero length means a NUL-terminated name.
        s.attachPath = path == nullptr ? std::string()
                       : pathLength > 0 ? std::string(path, static_cast<std::size_t>(pathLength))
                                        : std::string(path);
    }
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::AttachDatabase, code)) {
        return report(status, code);
    }
    return __real_isc_attach_database(status, pathLength, path, db, dpbLength, dpb);
}

ISC_STATUS __wrap_isc_detach_database(ISC_STATUS* status, isc_db_handle* db)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::DetachDatabase, code)) {
        return report(status, code);
    }
    return __real_isc_detach_database(status, db);
}

ISC_LONG __wrap_isc_vax_integer(const ISC_SCHAR* bytes, short length)
{
    fbtest::countOnly(ClientCall::VaxInteger);
    return __real_isc_vax_integer(bytes, length);
}

ISC_LONG __wrap_isc_free(ISC_SCHAR* block)
{
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.freed.push_back(block);
    }
    fbtest::countOnly(ClientCall::Free);
    return __real_isc_free(block);
}

ISC_STATUS __wrap_isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle* db,
                                              isc_stmt_handle* stmt)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::AllocateStatement, code)) {
        return report(status, code);
    }
    return __real_isc_dsql_allocate_statement(status, db, stmt);
}

ISC_STATUS __wrap_isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* stmt,
                                          unsigned short option)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::FreeStatement, code)) {
        return report(status, code);
    }
    return __real_isc_dsql_free_statement(status, stmt, option);
}

// isc_start_transaction is variadic and a va_list cannot be handed on, so this
// takes the one-database form, isc_start_transaction(status, &tr, 1, &db,
// tpbLength, tpb), as fixed arguments: on x86-64 and AArch64 Linux variadic
// arguments arrive where fixed ones would. Passing more databases is refused.
ISC_STATUS __wrap_isc_start_transaction(ISC_STATUS* status, isc_tr_handle* tr, short count,
                                        isc_db_handle* db, int tpbLength, const ISC_SCHAR* tpb)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::StartTransaction, code)) {
        return report(status, code);
    }
    if (count != 1) {
        ADD_FAILURE() << "the test seam forwards isc_start_transaction for one database only";
        return report(status, isc_wish_list);
    }
    return __real_isc_start_transaction(status, tr, count, db, tpbLength, tpb);
}

ISC_STATUS __wrap_isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                   unsigned short sqlLength, const ISC_SCHAR* sql,
                                   unsigned short dialect, XSQLDA* sqlda)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::Prepare, code)) {
        return report(status, code);
    }
    return __real_isc_dsql_prepare(status, tr, stmt, sqlLength, sql, dialect, sqlda);
}

ISC_STATUS __wrap_isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* stmt,
                                    unsigned short version, XSQLDA* sqlda)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::Describe, code)) {
        return report(status, code);
    }
    return __real_isc_dsql_describe(status, stmt, version, sqlda);
}

ISC_STATUS __wrap_isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                   unsigned short version, const XSQLDA* sqlda)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::Execute, code)) {
        return report(status, code);
    }
    return __real_isc_dsql_execute(status, tr, stmt, version, sqlda);
}

ISC_STATUS __wrap_isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* tr)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::Commit, code)) {
        return report(status, code);
    }
    return __real_isc_commit_transaction(status, tr);
}

ISC_STATUS __wrap_isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* stmt,
                                 unsigned short version, const XSQLDA* sqlda)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::Fetch, code)) {
        return report(status, code);
    }
    return __real_isc_dsql_fetch(status, stmt, version, sqlda);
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
        if (s.fakeOpenPending) {
            s.fakeOpenPending = false;
            s.fakeHandleLive = true;
            *blob = fbtest::fakeBlobHandle;
            return report(status, 0);
        }
    }
    return __real_isc_open_blob(status, db, tr, blob, id);
}

ISC_STATUS __wrap_isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob,
                                  unsigned short* length, unsigned short bufferLength,
                                  ISC_SCHAR* buffer)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::GetSegment, code)) {
        return report(status, code);
    }
    if (fbtest::tracked()) {
        fbtest::State& s = fbtest::state();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.script.empty()) {
            const fbtest::Segment next = std::move(s.script.front());
            s.script.pop_front();
            lock.unlock();
            const std::size_t delivered = std::min<std::size_t>(next.bytes.size(), bufferLength);
            std::memcpy(buffer, next.bytes.data(), delivered);
            *length = static_cast<unsigned short>(delivered);
            return report(status, next.result);
        }
    }
    if (fbtest::isFakeBlob(blob)) {
        *length = 0;
        return report(status, isc_segstr_eof);
    }
    return __real_isc_get_segment(status, blob, length, bufferLength, buffer);
}

ISC_STATUS __wrap_isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::CloseBlob, code)) {
        return report(status, code);
    }
    if (fbtest::isFakeBlob(blob)) {
        *blob = 0;
        return report(status, 0);
    }
    return __real_isc_close_blob(status, blob);
}

ISC_STATUS __wrap_isc_cancel_blob(ISC_STATUS* status, isc_blob_handle* blob)
{
    ISC_STATUS code = 0;
    if (shouldFail(ClientCall::CancelBlob, code)) {
        return report(status, code);
    }
    if (fbtest::isFakeBlob(blob)) {
        *blob = 0;
        return report(status, 0);
    }
    return __real_isc_cancel_blob(status, blob);
}

void __wrap_isc_decode_timestamp(const ISC_TIMESTAMP* value, void* time)
{
    fbtest::countOnly(ClientCall::DecodeTimestamp);
    __real_isc_decode_timestamp(value, time);
}

void __wrap_isc_decode_sql_date(const ISC_DATE* value, void* time)
{
    fbtest::countOnly(ClientCall::DecodeSqlDate);
    __real_isc_decode_sql_date(value, time);
}

void __wrap_isc_decode_sql_time(const ISC_TIME* value, void* time)
{
    fbtest::countOnly(ClientCall::DecodeSqlTime);
    __real_isc_decode_sql_time(value, time);
}

void* __wrap_malloc(std::size_t size)
{
    ISC_STATUS unused = 0;
    if (shouldFail(ClientCall::Malloc, unused)) {
        return nullptr;
    }
    return __real_malloc(size);
}

// The compiler may turn malloc followed by a zeroing memset into one calloc
// (GCC does so under AddressSanitizer), so calloc counts and fails as malloc.
void* __wrap_calloc(std::size_t count, std::size_t size)
{
    ISC_STATUS unused = 0;
    if (shouldFail(ClientCall::Malloc, unused)) {
        return nullptr;
    }
    return __real_calloc(count, size);
}

void* __wrap_realloc(void* block, std::size_t size)
{
    ISC_STATUS unused = 0;
    if (shouldFail(ClientCall::Realloc, unused)) {
        return nullptr;
    }
    return __real_realloc(block, size);
}

void __wrap_free(void* block)
{
    fbtest::countOnly(ClientCall::FreeMemory);
    __real_free(block);
}

}  // extern "C"
