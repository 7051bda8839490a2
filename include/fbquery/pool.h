/**
 * @file pool.h
 * @brief Attachments to one database shared by many threads: a Pool hands out
 *        Leases, each an attachment of its own for as long as it lives, with the
 *        statements prepared on that attachment kept for later leases.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace fbquery {

class Database;
class Query;

namespace detail {
class PoolCore;
struct PooledAttachment;
}  // namespace detail

/// Where a Pool attaches, how many attachments it keeps and how long it waits.
struct PoolOptions {
    /// Connection string or file path, as for Database::connect().
    std::string path;
    /// User name, as for Database::connect().
    std::string user;
    /// Password, as for Database::connect().
    std::string password;
    /// Connection character set (e.g. "UTF8"); empty for none.
    std::string characterSet;
    /// Attachments opened by the constructor and never closed for being idle.
    int minAttachments = 0;
    /// Attachments open at most, leased or idle; at least 1.
    int maxAttachments = 8;
    /// How long acquire() waits for an attachment when all are leased.
    std::chrono::milliseconds acquireWait{5000};
    /// An idle attachment is asked for a round trip (isc_database_info) before
    /// it is handed out when it sat idle longer than this; 0 checks every time.
    std::chrono::milliseconds checkAfterIdle{1000};
    /// Idle attachments beyond minAttachments are closed after this long.
    std::chrono::milliseconds closeAfterIdle{std::chrono::minutes(1)};
    /// Statements kept per attachment (Lease::query()); the least recently
    /// used goes beyond it. 0 keeps none past the lease that prepared them.
    int keptStatements = 32;
};

/// What a Pool holds and has done; a copy taken under its lock.
struct PoolCounters {
    /// Attachments open: idle, leased, and being attached.
    int open = 0;
    /// Attachments waiting in the pool.
    int idle = 0;
    /// Attachments out in Leases.
    int leased = 0;
    /// Leases handed out.
    long long acquired = 0;
    /// acquire() calls that found every attachment leased and waited.
    long long waits = 0;
    /// acquire() calls that gave up when the wait bound passed.
    long long timeouts = 0;
    /// New attaches that failed: acquire() threw their report.
    long long attachFailures = 0;
    /// Attachments closed as broken (lost server, connection error, failed
    /// check or rollback): each is replaced by a new attach when one is needed.
    long long replaced = 0;
    /// Leases returned with a transaction of the user's still open (begun on a
    /// kept Query or a Transaction on the lease's Database): it was rolled back.
    long long rolledBack = 0;
    /// Idle attachments closed after closeAfterIdle.
    long long closedIdle = 0;
    /// Statements kept now, over all attachments.
    long long statementsKept = 0;
    /// Lease::query() calls that found the statement kept.
    long long statementHits = 0;
    /// Lease::query() calls that prepared a new one.
    long long statementMisses = 0;
};

/// How a Lease went back to its Pool.
enum class LeaseEnd {
    Returned,    ///< idle in the pool again, as it was
    RolledBack,  ///< idle again after the pool rolled back a transaction left open
    Dropped,     ///< closed: broken, or its Pool was destroyed
    Empty        ///< the Lease held nothing (moved from, or released already)
};

/**
 * @brief One attachment of a Pool, lent to its holder until the Lease ends.
 *
 * Use it as a Database of the holder's own: from one thread at a time, with
 * Queries that end before the Lease does. Movable, not copyable. Its end
 * (release() or the destructor) rolls back a transaction left open and gives
 * the attachment back, or closes it when its last call failed with a
 * connection error. It never commits a transaction begin() or a Transaction
 * started. A Lease may outlive its Pool: its attachment is then
 * closed when it ends.
 */
class Lease {
public:
    /// A Lease that holds nothing.
    Lease() = default;
    /// Takes what `other` holds; `other` then holds nothing.
    Lease(Lease&& other) noexcept;
    /// Ends what this one holds, then takes what `other` holds.
    Lease& operator=(Lease&& other) noexcept;
    /// Ends the lease as release() does.
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    /// True while it holds an attachment.
    explicit operator bool() const { return attachment_ != nullptr; }

    /// The leased attachment. @throws std::logic_error when it holds nothing.
    Database& database() const;

    /**
     * @brief The attachment's kept Query for `sql`: prepared by its first
     *        execute on this attachment, reused by later leases for the same text.
     *
     * Run it as any Query, with the same text: `q.execute(sql, {key})`. It is
     * valid until the Lease ends, which rolls back a transaction begin()
     * started on it and ends a select's automatic one as the Query would, by
     * a commit (a read-only read committed one stays open for the next lease).
     * @throws std::logic_error when the Lease holds nothing; fbquery::Error
     *         when the statement cannot be allocated.
     */
    Query& query(const std::string& sql);

    /// Gives the attachment back now (see LeaseEnd); the Lease then holds nothing.
    LeaseEnd release() noexcept;

private:
    friend class detail::PoolCore;
    Lease(std::shared_ptr<detail::PoolCore> core, detail::PooledAttachment* attachment);

    std::shared_ptr<detail::PoolCore> core_;
    detail::PooledAttachment* attachment_{};
};

/**
 * @brief Attachments to one database, lent to any number of threads.
 *
 * acquire() hands out an idle attachment, or attaches a new one while fewer
 * than maxAttachments are open, or waits up to acquireWait for one to come
 * back. It never hands out an attachment whose last call failed with a
 * connection error, nor one that sat idle longer than checkAfterIdle without
 * answering a round trip: those are closed and replaced. All members may be
 * called from any thread at once.
 *
 * The destructor closes the idle attachments at once and waits for no Lease:
 * each Lease still out keeps its attachment until it ends, which then closes it.
 */
class Pool {
public:
    /**
     * @brief Opens options.minAttachments attachments.
     * @throws std::invalid_argument when maxAttachments < 1, minAttachments is
     *         negative or above it, or keptStatements is negative;
     *         fbquery::Error with the client's report when an attach fails.
     */
    explicit Pool(PoolOptions options);
    /// Closes the idle attachments; Leases still out close theirs as they end.
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    /// acquire(options.acquireWait).
    Lease acquire();

    /**
     * @brief A Lease of an attachment, waiting at most `wait` for one.
     * @throws fbquery::Error with isc_random and a text that says so when
     *         `wait` passed with every attachment leased; with the client's
     *         report (e.g. isc_network_error) when a new attach failed.
     */
    Lease acquire(std::chrono::milliseconds wait);

    /// The counters as they are now.
    PoolCounters counters() const;

private:
    std::shared_ptr<detail::PoolCore> core_;
};

}  // namespace fbquery
