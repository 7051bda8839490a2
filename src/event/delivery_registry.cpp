#include "event/delivery_registry.h"

#include "event/listener_core.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace fbquery::detail {
namespace {

struct Registration {
    std::weak_ptr<ListenerCore> core;
    std::size_t block{};
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Registration> entries;
    std::uintptr_t nextToken = 1;
};

Registry& registry()
{
    // Never destroyed: the client's thread may still deliver while the process exits.
    static Registry* const instance = new Registry();
    return *instance;
}

}  // namespace

std::uintptr_t registerBlock(std::weak_ptr<ListenerCore> core, std::size_t block)
{
    Registry& known = registry();
    const std::lock_guard<std::mutex> guard(known.mutex);
    const std::uintptr_t token = known.nextToken++;
    known.entries[token] = Registration{std::move(core), block};
    return token;
}

void unregisterBlock(std::uintptr_t token)
{
    Registry& known = registry();
    const std::lock_guard<std::mutex> guard(known.mutex);
    known.entries.erase(token);
}

void onDelivery(void* token, ISC_USHORT length, const ISC_UCHAR* bytes)
{
    std::shared_ptr<ListenerCore> core;
    std::size_t block = 0;
    {
        Registry& known = registry();
        const std::lock_guard<std::mutex> guard(known.mutex);
        const auto found = known.entries.find(reinterpret_cast<std::uintptr_t>(token));
        if (found == known.entries.end()) {
            return;
        }
        core = found->second.core.lock();
        block = found->second.block;
    }
    if (core != nullptr) {
        core->deliver(block, length, bytes);
    }
}

}  // namespace fbquery::detail
