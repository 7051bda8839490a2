// Lending attachments: the idle ones (most recently returned first), new
// attaches while there is room, a bounded wait otherwise; and taking them back.
//
// Resource    | acquired by                  | released by
// ------------+------------------------------+--------------------------------------------
// attachment  | open() (the minimum),        | giveBack() when broken or the pool closed;
//             | acquire() when none is idle  | acquire() when it fails its check; close()
//             |                              | and the idle thread for idle ones
// slot        | ++open_ before an attach     | --open_ with the attachment, or when the
//             |                              | attach fails
#include "pool/pool_core.h"

#include <fbquery/error.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace fbquery::detail {

// Lends attachments under one mutex: a slot is counted in open_ before its attach starts, moves
// between leased and idle as the attachment is lent and returned, and is given up when the
// attachment goes. The lock is released around attaches, health checks and disconnects, so a slow
// server does not hold up other callers. Because the counts change before the lock is released,
// concurrent callers cannot pass maxAttachments. The statement counts are atomics, since they
// change outside the lock.
PoolCore::PoolCore(PoolOptions options) : options_(std::move(options))
{
    if (options_.maxAttachments < 1 || options_.minAttachments < 0
        || options_.minAttachments > options_.maxAttachments || options_.keptStatements < 0) {
        throw std::invalid_argument("pool options: need 0 <= minAttachments <= maxAttachments, "
                                    "1 <= maxAttachments and 0 <= keptStatements");
    }
    // giveBack() must not allocate: room for every attachment there can be.
    idle_.reserve(static_cast<std::size_t>(options_.maxAttachments));
}

void PoolCore::open()
{
    for (int i = 0; i < options_.minAttachments; ++i) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++open_;
        }
        std::unique_ptr<PooledAttachment> attachment = attachNew(false);
        attachment->idleSince = Clock::now();
        const std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(std::move(attachment));
    }
    // Started last: when an attach above throws, there is no running thread left to join.
    idleCloser_ = std::thread([this] { closeIdleLoop(); });
}

void PoolCore::close()
{
    std::vector<std::unique_ptr<PooledAttachment>> idle;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        // Taken out under the lock, so that neither acquire() nor the idle thread can reach them.
        // Leased ones stay counted in open_ until giveBack() sees closed_.
        idle.swap(idle_);
        open_ -= static_cast<int>(idle.size());
    }
    closing_.notify_all();
    if (idleCloser_.joinable()) {
        // Joined without the lock, which the loop must take again before it can see closed_ and
        // end. The attachments in the local vector disconnect after this, when it goes out of
        // scope.
        idleCloser_.join();
    }
    for (const auto& attachment : idle) {
        statementsKept_ -= static_cast<long long>(attachment->statements.size());
    }
}

Lease PoolCore::acquire(std::chrono::milliseconds wait)
{
    // Fixed once, so that repeated wakeups do not lengthen the wait. With a wait of 0 the call
    // still takes an idle attachment or opens a new one, but does not block for a returned one.
    const Clock::time_point deadline = Clock::now() + wait;
    bool waited = false;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!idle_.empty()) {
            std::unique_ptr<PooledAttachment> attachment = std::move(idle_.back());
            idle_.pop_back();
            // Counted as leased before the check, so that the attachment stays accounted for while
            // the lock is released. A checkAfterIdle of zero or less checks at every acquire.
            ++leased_;
            const bool check = options_.checkAfterIdle.count() <= 0
                               || Clock::now() - attachment->idleSince > options_.checkAfterIdle;
            if (check) {
                lock.unlock();
                const bool healthy = answers(*attachment);
                if (!healthy) {
                    statementsKept_ -= static_cast<long long>(attachment->statements.size());
                    attachment.reset();
                }
                lock.lock();
                // The dead attachment's slot is free again, and this caller goes round once more:
                // it tries the next idle one, or attaches in the slot when none is left.
                if (!healthy) {
                    --leased_;
                    --open_;
                    ++counts_.replaced;
                    continue;
                }
            }
            ++counts_.acquired;
            return Lease(shared_from_this(), attachment.release());
        }
        if (open_ < options_.maxAttachments) {
            // The slot is claimed before unlocking. With a maximum of 4 and 3 open, two callers
            // could otherwise both see room and make 5.
            ++open_;
            ++leased_;
            lock.unlock();
            // Must run unlocked: on failure attachNew() locks the same mutex to take back both
            // counts, then throws out of here.
            std::unique_ptr<PooledAttachment> attachment = attachNew(true);
            lock.lock();
            ++counts_.acquired;
            return Lease(shared_from_this(), attachment.release());
        }
        // Counts a call that has to wait once, however often it wakes.
        if (!waited) {
            waited = true;
            ++counts_.waits;
        }
        // A timeout alone is not enough to give up: an attachment may have come back or a slot
        // come free just as the deadline passed, and the next round then takes it.
        if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty()
            && open_ >= options_.maxAttachments) {
            ++counts_.timeouts;
            lock.unlock();
            throwTimeout(wait);
        }
    }
}

std::unique_ptr<PooledAttachment> PoolCore::attachNew(bool forLease)
{
    // Undoes what the caller counted: the slot, and the lease too when acquire() asked; open()
    // counts no lease. Running out of memory gives the slot up as well, but is not counted as an
    // attach failure.
    const auto giveUpSlot = [this, forLease](bool attachFailed) {
        const std::lock_guard<std::mutex> lock(mutex_);
        counts_.attachFailures += attachFailed ? 1 : 0;
        leased_ -= forLease ? 1 : 0;
        freeSlot();
    };
    std::unique_ptr<PooledAttachment> attachment;
    try {
        attachment = std::make_unique<PooledAttachment>();
    } catch (...) {
        giveUpSlot(false);
        throw;
    }
    if (!attach(*attachment, options_)) {
        return attachment;
    }
    giveUpSlot(true);
    // The report is taken before the failed attachment goes.
    throw Error(attachment->database.statusVector);
}

void PoolCore::freeSlot()
{
    --open_;
    freed_.notify_one();
}

void PoolCore::throwTimeout(std::chrono::milliseconds wait)
{
    const std::string text = "no attachment of the pool came free within "
                             + std::to_string(wait.count()) + " ms: all "
                             + std::to_string(options_.maxAttachments) + " are leased";
    // The vector holds only a pointer to the characters, so the text has to live until the Error
    // is built.
    const ISC_STATUS status[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(text.c_str()), isc_arg_end};
    throw Error(status);
}

LeaseEnd PoolCore::giveBack(PooledAttachment* returned) noexcept
{
    // Owned from here on, so each path below either moves it to the idle list or destroys it.
    std::unique_ptr<PooledAttachment> attachment(returned);
    bool broken = lostConnection(attachment->database.statusVector);
    TransactionsEnded ended;
    // A lost connection skips the rollbacks and the trimming of statements. Both otherwise run
    // before the lock is taken, while the attachment still counts as leased and nobody else can
    // get it.
    if (!broken) {
        ended = endTransactions(*attachment);
        broken = ended.failed;
        statementsKept_ -= static_cast<long long>(
            attachment->statements.endLease(static_cast<std::size_t>(options_.keptStatements)));
    }
    std::unique_lock<std::mutex> lock(mutex_);
    --leased_;
    counts_.rolledBack += ended.userTransaction ? 1 : 0;
    if (broken || closed_) {
        counts_.replaced += broken ? 1 : 0;
        // The slot is freed before the disconnect below, so a waiter can start its own attach
        // without waiting for that. An attachment dropped only because the pool closed does not
        // count as replaced.
        freeSlot();
        lock.unlock();
        statementsKept_ -= static_cast<long long>(attachment->statements.size());
        attachment.reset();
        return LeaseEnd::Dropped;
    }
    attachment->idleSince = Clock::now();
    idle_.push_back(std::move(attachment));
    freed_.notify_one();
    return ended.userTransaction ? LeaseEnd::RolledBack : LeaseEnd::Returned;
}

Query& PoolCore::query(PooledAttachment& attachment, const std::string& sql)
{
    // No lock here: the statements belong to an attachment that one lease holds, and the shared
    // counts are atomic.
    bool made = false;
    Query& query = attachment.statements.find(sql, attachment.database, made);
    if (made) {
        ++statementMisses_;
        ++statementsKept_;
    } else {
        ++statementHits_;
    }
    return query;
}

PoolCounters PoolCore::counters() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    PoolCounters counts = counts_;
    counts.open = open_;
    counts.idle = static_cast<int>(idle_.size());
    counts.leased = leased_;
    // These three can change while the mutex is held, so they need not match the other counts to
    // the instant.
    counts.statementsKept = statementsKept_;
    counts.statementHits = statementHits_;
    counts.statementMisses = statementMisses_;
    return counts;
}

void PoolCore::closeIdleLoop()
{
    // Looks twice per idle limit, but at least 1 ms and at most 1 s apart: a limit of 500 ms gives
    // 250 ms, and one of a minute gives 1 s.
    const auto period = std::clamp<std::chrono::milliseconds>(
        options_.closeAfterIdle / 2, std::chrono::milliseconds(1), std::chrono::seconds(1));
    std::unique_lock<std::mutex> lock(mutex_);
    while (!closed_) {
        // The lock is held from the test of closed_ until the wait begins, so the notice from
        // close() cannot slip in between. A spurious wakeup only means an early look.
        closing_.wait_for(lock, period);
        std::vector<std::unique_ptr<PooledAttachment>> expired;
        const Clock::time_point now = Clock::now();
        // Oldest first; each beyond the minimum that sat idle too long goes.
        while (!closed_ && !idle_.empty() && open_ > options_.minAttachments
               && now - idle_.front()->idleSince > options_.closeAfterIdle) {
            expired.push_back(std::move(idle_.front()));
            idle_.erase(idle_.begin());
            --open_;
            ++counts_.closedIdle;
        }
        if (expired.empty()) {
            continue;
        }
        lock.unlock();
        for (const auto& attachment : expired) {
            statementsKept_ -= static_cast<long long>(attachment->statements.size());
        }
        expired.clear();
        lock.lock();
    }
}

}  // namespace fbquery::detail
