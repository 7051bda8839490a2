// EventListener: the public face of ListenerCore.
#include "event/event_block.h"
#include "event/listener_core.h"

#include <fbquery/database.h>
#include <fbquery/event_listener.h>

#include <utility>

namespace fbquery {
namespace {

/// How long listen() waits for the server's first answer to each block.
constexpr std::chrono::milliseconds armingLimit{10000};

}  // namespace

EventListener::EventListener() : core_(std::make_shared<detail::ListenerCore>(0)) {}

EventListener::~EventListener() { stop(); }

bool EventListener::listen(Database& database, const std::vector<std::string>& names)
{
    return start(database, names, nullptr);
}

bool EventListener::listen(Database& database, const std::vector<std::string>& names,
                           Callback onPosts)
{
    return start(database, names, std::move(onPosts));
}

bool EventListener::start(Database& database, const std::vector<std::string>& names,
                          Callback onPosts)
{
    if (core_->running()) {
        core_->refuse(isc_bad_events_handle);
        return true;
    }
    core_->stop();
    core_ = std::make_shared<detail::ListenerCore>(database.dbHandle);
    std::vector<detail::EventBlock> blocks;
    if (!detail::makeBlocks(names, blocks)) {
        core_->refuse(isc_bad_epb_form);
        return true;
    }
    if (core_->arm(std::move(blocks), armingLimit)) {
        return true;
    }
    if (onPosts) {
        core_->startCallbacks(std::move(onPosts));
    }
    return false;
}

bool EventListener::wait(std::chrono::milliseconds timeout, EventCounts& counts)
{
    counts.clear();
    if (!core_->running() || core_->hasCallback()) {
        core_->refuse(isc_bad_events_handle);
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // What the last wait counted is queued again only now: its round trip
    // does not delay that wait's return, and posts in between add up.
    if (core_->requeue()) {
        return true;
    }
    while (core_->awaitDelivery(deadline)) {
        if (core_->collect(counts)) {
            return true;
        }
        if (!counts.empty()) {
            return false;
        }
        if (core_->requeue()) {
            return true;
        }
    }
    return false;
}

void EventListener::stop() { core_->stop(); }

bool EventListener::listening() const { return core_->running(); }

ISC_STATUS EventListener::errorCode() const { return core_->errorCode(); }

std::string EventListener::errorText() const { return core_->errorText(); }

}  // namespace fbquery
