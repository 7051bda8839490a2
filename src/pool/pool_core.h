// The shared state of a Pool, which its Leases hold as well: attachments,
// counts, the wait for one to come back, and the thread that closes idle
// ones. Not installed.
#pragma once

#include "pool/pooled_attachment.h"

#include <fbquery/pool.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fbquery::detail {

class PoolCore : public std::enable_shared_from_this<PoolCore> {
public:
    explicit PoolCore(PoolOptions options);
    PoolCore(const PoolCore&) = delete;
    PoolCore& operator=(const PoolCore&) = delete;

    /// Opens the minimum and starts the closing of idle attachments.
    void open();
    /// Closes the idle attachments and stops the idle thread; later returns
    /// close theirs.
    void close();

    std::chrono::milliseconds acquireWait() const { return options_.acquireWait; }
    Lease acquire(std::chrono::milliseconds wait);
    LeaseEnd giveBack(PooledAttachment* attachment) noexcept;
    Query& query(PooledAttachment& attachment, const std::string& sql);
    PoolCounters counters() const;

private:
    using Clock = std::chrono::steady_clock;

    /// Attaches a new one for a slot already counted in open_ (and in
    /// leased_ when `forLease`); gives the slot up and throws when it fails.
    std::unique_ptr<PooledAttachment> attachNew(bool forLease);
    /// Gives up a counted slot (lock held) and wakes one waiter for it.
    void freeSlot();
    [[noreturn]] void throwTimeout(std::chrono::milliseconds wait);
    void closeIdleLoop();

    const PoolOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::condition_variable closing_;
    /// Most recently returned last.
    std::vector<std::unique_ptr<PooledAttachment>> idle_;
    int open_ = 0;
    int leased_ = 0;
    bool closed_ = false;
    PoolCounters counts_;
    std::atomic<long long> statementsKept_{0};
    std::atomic<long long> statementHits_{0};
    std::atomic<long long> statementMisses_{0};
    std::thread idleCloser_;
};

}  // namespace fbquery::detail
