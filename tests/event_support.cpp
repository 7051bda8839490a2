/*
 * Builds statements that post events and gathers what listeners receive, either by waiting in a
 * loop or through a callback. Both ways add each delivery's counts to a running total per name,
 * because one wait may bring only part of the posts. Deliveries guards its total, call count and
 * thread id with one mutex, so a test can read them while the callback runs on another thread.
 */
#include "event_support.h"

#include <gtest/gtest.h>

using namespace fbquery;

namespace fbtest {

// One entry of A with 2 gives EXECUTE BLOCK AS BEGIN POST_EVENT 'A'; POST_EVENT 'A'; END.
std::string postBlock(const std::vector<std::pair<std::string, int>>& posts)
{
    std::string sql = "EXECUTE BLOCK AS BEGIN ";
    for (const auto& [name, times] : posts) {
        for (int i = 0; i < times; ++i) {
            sql += "POST_EVENT '" + name + "'; ";
        }
    }
    return sql + "END";
}

EventCounts countsUntil(EventListener& listener, const std::string& sentinel)
{
    EventCounts total;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (total.count(sentinel) == 0 && std::chrono::steady_clock::now() < deadline) {
        EventCounts counts;
        if (listener.wait(patience, counts)) {
            ADD_FAILURE() << "wait failed: " << listener.errorText();
            break;
        }
        for (const auto& [name, count] : counts) {
            total[name] += count;
        }
    }
    EXPECT_EQ(total.count(sentinel), 1u) << sentinel << " never arrived";
    total.erase(sentinel);
    return total;
}

EventListener::Callback Deliveries::callback()
{
    // The lambda captures this, so the object must outlive every call of the returned callback.
    return [this](const EventCounts& counts) {
        const std::lock_guard<std::mutex> guard(mutex_);
        for (const auto& [name, count] : counts) {
            total_[name] += count;
        }
        ++calls_;
        thread_ = std::this_thread::get_id();
        changed_.notify_all();
    };
}

bool Deliveries::awaitCount(const std::string& name, unsigned long count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so an earlier delivery counts too; on timeout the
    // result is false.
    return changed_.wait_for(lock, patience, [&] {
        const auto found = total_.find(name);
        return found != total_.end() && found->second >= count;
    });
}

EventCounts Deliveries::total() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return total_;
}

int Deliveries::calls() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

std::thread::id Deliveries::thread() const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    return thread_;
}

}  // namespace fbtest
