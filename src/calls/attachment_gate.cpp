#include "calls/attachment_gate.h"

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
        if (it->second == state_) {
            known.open.erase(it);
            return;
        }
    }
}

void closeGates(isc_db_handle attachment)
{
    Gates& known = gates();
    const std::lock_guard<std::mutex> guard(known.mutex);
    auto [first, last] = known.open.equal_range(attachment);
    for (auto it = first; it != last; ++it) {
        const std::lock_guard<std::mutex> waiting(it->second->calling);
        it->second->closed = true;
    }
    known.open.erase(first, last);
}

}  // namespace fbquery::detail
