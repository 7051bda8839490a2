/**
 * @file client_faults.h
 * @brief The seam between the test binaries and libfbclient.
 *
 * Every test executable is linked with `-Wl,--wrap=<call>` for each call of
 * support/client_calls.def (see tests/CMakeLists.txt), so those calls land in
 * the wrappers of client_faults.cpp. A wrapper counts the call, may fail it on
 * request, and otherwise forwards it unchanged to the real client library.
 * The state is reset before every test by a gtest listener.
 *
 * Counts include every caller in the binary (library, tests, gtest), except
 * calls made while a faults::Untracked guard lives; measure deltas around the
 * call under test when in doubt. Calls from several threads are counted under
 * one lock (test_threads runs through the seam that way); arming failures and
 * scripts is meant for tests with one thread.
 */
#pragma once

#include "client_calls.h"

#include <ibase.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace fbtest {

/// The interposed calls: one per entry of support/client_calls.def with a
/// counter of its own (calloc counts as Malloc).
enum class ClientCall : int {
#define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, ...)                                      \
    FBQUERY_IF_COUNTED(wrapper, enumerator, )
#include "client_calls.def"
#undef FBQUERY_CLIENT_CALL
};

/// Every ClientCall, in the order of the list.
inline constexpr ClientCall allClientCalls[] = {
#define FBQUERY_CLIENT_CALL(enumerator, family, wrapper, ...)                                      \
    FBQUERY_IF_COUNTED(wrapper, ClientCall::enumerator, )
#include "client_calls.def"
#undef FBQUERY_CLIENT_CALL
};
inline constexpr int clientCallCount = static_cast<int>(std::size(allClientCalls));

/// The C name of a call, e.g. "isc_dsql_fetch".
const char* callName(ClientCall call);

/// support::statusText of a status vector, without the seam counting fb_interpret.
std::string statusText(const ISC_STATUS* status);

/// One scripted answer of isc_get_segment.
struct Segment {
    std::string bytes;      ///< delivered into the caller's buffer (cut to its size)
    ISC_STATUS result = 0;  ///< 0, isc_segment, isc_segstr_eof or any error code
};

namespace faults {

/// Forgets counts, armed faults, scripts and captures. Runs before every test.
void reset();

/// Calls of `call` since the last reset, not counting Untracked ones.
int calls(ClientCall call);

/**
 * @brief Makes calls of a status-returning client call fail without reaching
 *        the client library.
 *
 * Call number `nth` from now (1 = the next one) and the `times - 1` after it
 * fill the status vector with {isc_arg_gds, code, isc_arg_end} and return code.
 * For Malloc and Realloc the failing calls return null instead (code unused).
 * Not for the calls that report nothing (failure `none` in client_calls.def:
 * VaxInteger, Free, FreeMemory, the decode calls, Interpret, SqlState).
 */
void failCall(ClientCall call, ISC_STATUS code, int nth = 1, int times = 1);

/// Armed failures that have not fired yet, over all calls.
int pendingFailures();

/**
 * @brief Answers the next isc_get_segment calls from a script, one entry each.
 *
 * With fakeOpen the next isc_open_blob succeeds with a made-up handle without
 * reaching the client library, and isc_close_blob / isc_cancel_blob on that
 * handle succeed the same way (an armed failCall still wins); a real blob is
 * then never needed. Without it the blob is opened and closed for real and
 * only the segment reads are scripted. Once the script is used up, reads on
 * the made-up handle report isc_segstr_eof; reads on real handles go through.
 */
void scriptSegments(std::vector<Segment> segments, bool fakeOpen = false);

/// Script entries not yet consumed.
std::size_t scriptedSegmentsLeft();

/// Bytes of the parameter block given to the last isc_attach_database.
std::vector<unsigned char> lastDpb();
/// Address of that block, to match against freedBlocks().
const void* lastDpbAddress();
/// Database name given to the last isc_attach_database.
std::string lastAttachPath();

/// Bytes of the parameter block given to the last isc_start_transaction.
std::vector<unsigned char> lastTpb();
/// Address of that block: null when none was given.
const void* lastTpbAddress();

/// The buffer length of each isc_get_segment since the last reset, in order,
/// but for the calls an armed failure answered.
std::vector<unsigned short> segmentReadLengths();

/// How many times isc_free received `block` since the last reset.
int timesFreed(const void* block);

/// While one lives, calls on this thread reach the client library directly:
/// not counted, never failed, not scripted, not captured. The fixture uses it.
class Untracked {
public:
    Untracked();
    ~Untracked();
    Untracked(const Untracked&) = delete;
    Untracked& operator=(const Untracked&) = delete;
};

}  // namespace faults
}  // namespace fbtest
