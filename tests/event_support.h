/**
 * @file event_support.h
 * @brief What the event tests share: post statements, a wait that adds counts
 *        up until a sentinel arrives, and the record of a callback listener.
 */
#pragma once

#include <fbquery/event_listener.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fbtest {

/// Long enough for any delivery on a loaded machine; only a failing test waits it out.
inline constexpr std::chrono::milliseconds patience{20000};

/// An EXECUTE BLOCK that posts each name the given number of times.
std::string postBlock(const std::vector<std::pair<std::string, int>>& posts);

/// Waits until `sentinel` has been posted, adding up every count on the way;
/// the total without the sentinel.
fbquery::EventCounts countsUntil(fbquery::EventListener& listener, const std::string& sentinel);

/// What a callback listener saw: each call's counts and thread.
class Deliveries {
public:
    fbquery::EventListener::Callback callback();

    /// Waits until `name` has been delivered at least `count` times.
    bool awaitCount(const std::string& name, unsigned long count);

    fbquery::EventCounts total() const;
    int calls() const;
    std::thread::id thread() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    fbquery::EventCounts total_;
    int calls_ = 0;
    std::thread::id thread_;
};

}  // namespace fbtest
