#include "calls/cancel_raises.h"

#include "status/status_words.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace fbquery::detail {

std::atomic<int> unmetRaises{0};

namespace {

/// Guards `raised()`; a raise and the drop of one never interleave.
std::mutex& raisesLock()
{
    // Never destroyed: a Query in static storage may end a call at exit.
    static auto* const lock = new std::mutex();
    return *lock;
}

/// The attachments with a raise no call has met since.
std::vector<isc_db_handle>& raised()
{
    static auto* const attachments = new std::vector<isc_db_handle>();
    return *attachments;
}

}  // namespace

ISC_STATUS raiseCancel(isc_db_handle attachment, ISC_STATUS* status)
{
    const std::lock_guard<std::mutex> guard(raisesLock());
    std::vector<isc_db_handle>& attachments = raised();
    const bool known
        = std::find(attachments.begin(), attachments.end(), attachment) != attachments.end();
    if (!known) {
        // Room first, so that remembering the raise cannot fail after it.
        attachments.reserve(attachments.size() + 1);
        // Counted before the raise: a call that ends after it looks.
        ++unmetRaises;
    }
    const ISC_STATUS result = fb_cancel_operation(status, &attachment, fb_cancel_raise);
    if (!known && result == 0) {
        attachments.push_back(attachment);
    } else if (!known) {
        --unmetRaises;
    }
    return result;
}

void dropUnmetRaiseSlow(isc_db_handle attachment, const ISC_STATUS* outcome)
{
    const std::lock_guard<std::mutex> guard(raisesLock());
    std::vector<isc_db_handle>& attachments = raised();
    const auto found = std::find(attachments.begin(), attachments.end(), attachment);
    if (found == attachments.end()) {
        return;
    }
    attachments.erase(found);
    --unmetRaises;
    if (!holdsCode(outcome, isc_cancelled)) {
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        fb_cancel_operation(scratch, &attachment, fb_cancel_disable);
        fb_cancel_operation(scratch, &attachment, fb_cancel_enable);
    }
}

void forgetRaises(isc_db_handle attachment)
{
    if (unmetRaises.load() == 0) {
        return;
    }
    const std::lock_guard<std::mutex> guard(raisesLock());
    std::vector<isc_db_handle>& attachments = raised();
    const auto found = std::find(attachments.begin(), attachments.end(), attachment);
    if (found != attachments.end()) {
        attachments.erase(found);
        --unmetRaises;
    }
}

}  // namespace fbquery::detail
