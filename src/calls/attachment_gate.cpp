/*
 * Keeps a process-wide registry that maps an attachment handle to the shared state of its gates,
 * so that a hold can find and lock them all. The registry's mutex guards the map alone; each
 * state's own mutex is what blocks calls.
 */
#include "calls/attachment_gate.h"

#include <iterator>
#include <unordered_map>
#include <utility>

namespace fbquery::detail {
namespace {

struct Gates {
    std::mutex mutex;
    std::unordered_multimap<isc_db_handle, std::shared_ptr<GateState>> open;
};

Gates& gates()
{
    // Never destroyed: a listener may outlive static destruction at exit.
    static Gates* const instance = new Gates();
    return *instance;
}

}  // namespace

AttachmentGate::AttachmentGate(isc_db_handle attachment)
    : attachment_(attachment), state_(std::make_shared<GateState>())
{
    // A zero handle is never registered, so no hold finds this gate.
    if (attachment_ == 0) {
        return;
    }
    Gates& known = gates();
    const std::lock_guard<std::mutex> guard(known.mutex);
    known.open.emplace(attachment_, state_);
}

AttachmentGate::~AttachmentGate()
{
    Gates& known = gates();
    const std::lock_guard<std::mutex> guard(known.mutex);
    auto [first, last] = known.open.equal_range(attachment_);
    for (auto it = first; it != last; ++it) {
        // Several gates can share one handle, so the state pointer picks out this gate's own
        // entry.
        if (it->second == state_) {
            known.open.erase(it);
            return;
        }
    }
}

GateHold::GateHold(isc_db_handle attachment) : attachment_(attachment)
{
    {
        Gates& known = gates();
        const std::lock_guard<std::mutex> guard(known.mutex);
        auto [first, last] = known.open.equal_range(attachment_);
        for (auto it = first; it != last; ++it) {
            // Shared ownership keeps each mutex alive even if its gate is destroyed during the
            // hold.
            held_.push_back(it->second);
        }
    }
    // Outside the registry's lock: other attachments' gates come and go meanwhile.
    for (const std::shared_ptr<GateState>& state : held_) {
        locks_.emplace_back(state->calling);
        state->ending = true;
    }
}

GateHold::~GateHold()
{
    // Runs with the mutexes still locked: locks_ is destroyed after this body, and before held_,
    // which owns them.
    for (const std::shared_ptr<GateState>& state : held_) {
        state->ending = false;
    }
}

void GateHold::close()
{
    // Set under the locks, so a pass() already waiting sees it once it gets the mutex, and returns
    // false.
    for (const std::shared_ptr<GateState>& state : held_) {
        state->closed = true;
    }
    Gates& known = gates();
    const std::lock_guard<std::mutex> guard(known.mutex);
    auto [first, last] = known.open.equal_range(attachment_);
    for (auto it = first; it != last;) {
        // A gate registered after the constructor's lookup isn't closed, so it stays.
        it = it->second->closed ? known.open.erase(it) : std::next(it);
    }
}

}  // namespace fbquery::detail
