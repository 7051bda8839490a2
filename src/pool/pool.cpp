// Pool and Lease: the public faces of PoolCore.
#include "pool/pool_core.h"

#include <fbquery/pool.h>

#include <stdexcept>
#include <utility>

namespace fbquery {

// Forwards the calls of Pool and Lease to one PoolCore, which both hold through a shared_ptr, so a
// Lease can outlive its Pool and still return what it borrowed. A Lease pairs that core with a raw
// attachment pointer; null marks it empty, and each hand-over nulls the source, so an attachment
// goes back once.
Pool::Pool(PoolOptions options) : core_(std::make_shared<detail::PoolCore>(std::move(options)))
{
    core_->open();
}

Pool::~Pool() { core_->close(); }

Lease Pool::acquire() { return core_->acquire(core_->acquireWait()); }

Lease Pool::acquire(std::chrono::milliseconds wait) { return core_->acquire(wait); }

PoolCounters Pool::counters() const { return core_->counters(); }

Lease::Lease(std::shared_ptr<detail::PoolCore> core, detail::PooledAttachment* attachment)
    : core_(std::move(core)), attachment_(attachment)
{}

Lease::Lease(Lease&& other) noexcept
    : core_(std::move(other.core_)), attachment_(std::exchange(other.attachment_, nullptr))
{}

Lease& Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        // What this lease holds goes back first; overwriting the pointer would lose the attachment
        // and its slot.
        release();
        core_ = std::move(other.core_);
        attachment_ = std::exchange(other.attachment_, nullptr);
    }
    return *this;
}

Lease::~Lease() { release(); }

namespace {

void requireAttachment(const detail::PooledAttachment* attachment)
{
    if (attachment == nullptr) {
        throw std::logic_error("the lease holds no attachment (moved from or released)");
    }
}

}  // namespace

Database& Lease::database() const
{
    requireAttachment(attachment_);
    return attachment_->database;
}

Query& Lease::query(const std::string& sql)
{
    requireAttachment(attachment_);
    return core_->query(*attachment_, sql);
}

LeaseEnd Lease::release() noexcept
{
    if (attachment_ == nullptr) {
        return LeaseEnd::Empty;
    }
    // Nulled before the call, so a second release() or the destructor finds the lease empty.
    const LeaseEnd end = core_->giveBack(std::exchange(attachment_, nullptr));
    core_.reset();
    return end;
}

}  // namespace fbquery
