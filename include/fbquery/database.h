/**
 * @file database.h
 * @brief One attachment to a Firebird database and the status vector that every
 *        client call made through it, or through a Query bound to it, reports into.
 */
#pragma once

#include <fbquery/detail/transaction_links.h>
#include <fbquery/export.h>
#include <fbquery/status_view.h>

#include <ibase.h>

#include <atomic>
#include <string>
#include <vector>

namespace fbquery {

class Transaction;

namespace detail {
struct PoolAccess;
}

/// Longest user name and password that connect() accepts, in characters.
inline constexpr int maxCredentialLength = 31;
/// Longest database path or connection string that connect() accepts, in characters.
inline constexpr int maxPathLength = 127;
/// Longest character set name that connect() accepts, in characters.
inline constexpr int maxCharacterSetLength = 31;

/// What Database::create() makes besides the file; the defaults give
/// Firebird's own (dialect 3 always: every statement runs in dialect 3).
struct CreateOptions {
    /// Bytes per page: 4096, 8192, 16384 or 32768 (Firebird 4 and later); 0
    /// for Firebird's default, 8192. Another value creates nothing, and a size
    /// the engine does not make (32768 on Firebird 3, which makes 16384 of it)
    /// is dropped again: create() reports isc_bad_dpb_content.
    int pageSize = 0;
    /// Default character set of the database's text columns (e.g. "UTF8"), at
    /// most 31 characters; empty for NONE. A name Firebird does not know fails
    /// the create and leaves no file.
    std::string characterSet;
    /// Connection character set of the new attachment, as the four-argument
    /// connect() gives it; empty for none. Firebird looks it up only once the
    /// file is made, so create() takes it with a second attach; a name Firebird
    /// does not know fails that attach, as connect() does, and create() drops
    /// the database it made: nothing is left.
    std::string connectionCharacterSet;
    /// False turns forced writes off: faster, and committed work may be lost
    /// when the machine stops. Firebird's default is on.
    bool forcedWrites = true;
};

/// Seconds connect() waits, over TCP, for a server to answer the connection
/// when no other bound is chosen (ConnectOptions::connectTimeout).
inline constexpr int defaultConnectTimeout = 30;

/// Attach items of connect(user, password, path, options); each empty or
/// zero field adds nothing. Every statement runs in dialect 3: there is no
/// dialect to choose.
struct ConnectOptions {
    /// Connection character set (isc_dpb_lc_ctype), e.g. "UTF8"; at most 31
    /// characters. A name the server does not know fails the attach.
    std::string characterSet;
    /// Role to attach with (isc_dpb_sql_role_name), at most 63 characters; a
    /// role the user was not granted leaves CURRENT_ROLE NONE (Firebird attaches).
    std::string role;
    /// Session time zone (isc_dpb_session_time_zone), a region such as
    /// "America/Sao_Paulo" or an offset such as "+05:30"; at most 63
    /// characters. Firebird 4 and later; Firebird 3 ignores the item.
    std::string sessionTimeZone;
    /// Data-type bindings as SET BIND takes them (isc_dpb_set_bind), e.g.
    /// "int128 to varchar; decfloat to varchar"; at most 255 bytes. Firebird 4
    /// and later; Firebird 3 ignores the item.
    std::string dataTypeBindings;
    /// Seconds a connection through a server may take to be answered
    /// (isc_dpb_connect_timeout), 1 to 3600; 0 for defaultConnectTimeout.
    /// The embedded engine has no connection to bound.
    int connectTimeout = 0;
    /// True turns garbage collection off for this attachment
    /// (isc_dpb_no_garbage_collect): reads leave old record versions for others.
    bool noGarbageCollect = false;
    /// Process name the server shows in MON$ATTACHMENTS.MON$REMOTE_PROCESS
    /// (isc_dpb_process_name), at most 255 bytes; empty for the client's own.
    std::string processName;
    /// Process id shown in MON$ATTACHMENTS.MON$REMOTE_PID (isc_dpb_process_id),
    /// 1 or more; 0 for the client's own.
    int processId = 0;
};

/**
 * @brief An attachment to one database.
 *
 * Create it value-initialised (`Database db{};` or `new Database()`), connect(),
 * bind queries to it, destroy the queries, then disconnect(). Destroying a
 * Database detaches it when it is still attached. It can be neither copied nor
 * moved: bound queries keep the address of its status vector. Nothing here
 * prints or logs; only errorText() and sqlState() may throw (std::bad_alloc).
 */
class FBQUERY_EXPORT Database {
public:
    /// Attachment handle: 0 while not attached; set by a successful connect(),
    /// cleared by the client library when a detach succeeds.
    isc_db_handle dbHandle{};
    /// Outcome of the most recent client call made through this Database or a
    /// Query bound to it: word 1 is 0 after a success, the error code after a
    /// failure. Each call overwrites it.
    ISC_STATUS statusVector[ISC_STATUS_LENGTH]{};

    Database() = default;
    /// Rolls back a Transaction still active on it, then detaches when still
    /// attached, reporting into a status vector of its own.
    /// A detach refused with isc_open_trans still shuts the attachment down
    /// (its open transactions are rolled back) and leaves the handle set; a
    /// second detach then releases it.
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /**
     * @brief Attaches with a user name, a password and a database path.
     * @param[in] user      at most 31 characters
     * @param[in] password  at most 31 characters
     * @param[in] path      at most 127 characters: a file path (embedded engine)
     *                      or a connection string such as "localhost:/data/x.fdb"
     * @return true when the attach failed (the reason is in statusVector),
     *         false when the Database is attached. Longer texts attach nothing
     *         and report isc_bad_dpb_content. Through a server the attach
     *         waits at most defaultConnectTimeout seconds for its answer
     *         (isc_dpb_connect_timeout): a server that never answers fails it
     *         with a network error.
     */
    [[nodiscard]] bool connect(const char* user, const char* password, const char* path);

    /**
     * @brief As connect(user, password, path), with the connection character
     *        set (isc_dpb_lc_ctype, e.g. "UTF8") added to the parameter block
     *        after the user name and password.
     * @param[in] user         at most 31 characters
     * @param[in] password     at most 31 characters
     * @param[in] path         at most 127 characters, as for connect(user, password, path)
     * @param[in] characterSet at most 31 characters; a name the server does not
     *            know fails the attach with the client's error. A longer, empty
     *            or absent name attaches nothing and reports isc_bad_dpb_content
     *            (the three-argument form attaches without a character set).
     */
    [[nodiscard]] bool connect(const char* user, const char* password, const char* path,
                               const char* characterSet);

    /**
     * @brief As connect(user, password, path), with the attach items `options`
     *        choose after the user name and password.
     * @param[in] user     at most 31 characters
     * @param[in] password at most 31 characters
     * @param[in] path     at most 127 characters, as for connect(user, password, path)
     * @param[in] options  see ConnectOptions; a value over its limit attaches
     *                     nothing and reports isc_bad_dpb_content with a text
     *                     naming the field
     * @return true when the attach failed (statusVector), false when attached.
     */
    [[nodiscard]] bool connect(const char* user, const char* password, const char* path,
                               const ConnectOptions& options);

    /**
     * @brief Creates a database file and leaves this Database attached to it.
     * @param[in] user      at most 31 characters: the new database's owner
     * @param[in] password  at most 31 characters (the embedded engine checks none)
     * @param[in] path      at most 127 characters, as for connect()
     * @param[in] options   page size, character sets, forced writes
     * @return true when nothing was created (the reason is in statusVector): the
     *         file exists (isc_io_error, "File exists"; isc_no_meta_update and
     *         isc_obj_in_use while an attachment has it open), its folder is missing
     *         or cannot be written (isc_io_error), the server cannot be reached
     *         (isc_network_error), the server refuses the user or password
     *         (isc_login), an option is refused, a text is too long
     *         (isc_bad_dpb_content), or this Database is attached already
     *         (isc_random, nothing called).
     */
    [[nodiscard]] bool create(const char* user, const char* password, const char* path,
                              const CreateOptions& options = {});

    /**
     * @brief Drops the attached database: its file is deleted and this
     *        Database is left detached.
     *
     * Firebird refuses while another attachment uses the database
     * (isc_lock_timeout, isc_obj_in_use), and when this Database is not
     * attached (isc_bad_db_handle); the Database and a Transaction active on
     * it stay as they were then. A successful drop ends that Transaction (its
     * work is gone with the file). A Transaction that runs on other Databases
     * too is rolled back before the drop, refused or not (Firebird 3's client
     * hangs ending it once one of its attachments is gone). End the Queries'
     * own transactions before dropping: a drop refused for another attachment
     * and tried again while one of them is still open hangs inside Firebird 3.
     * @return true when the database was not dropped (the reason is in statusVector).
     */
    [[nodiscard]] bool drop();

    /// Detaches; the outcome stays in statusVector. A Transaction active on
    /// this Database is rolled back first, on each of its Databases.
    void disconnect();

    /**
     * @brief Cancels the client call another thread is running on this
     *        Database: its statement or fetch fails with isc_cancelled, and
     *        the attachment, its transactions and statements stay usable.
     *
     * Callable from any thread, at any time, also while another thread
     * connects, disconnects or drops (it reads a copy of the handle those
     * keep); it never writes into statusVector, which the cancelled thread
     * reports into. With nothing running the server drops the request: nothing
     * is kept for a later statement. A cancel that reaches the engine as a call
     * ends, too late to end it, is kept by Firebird for a later call; the
     * library bounds it: it ends the running call or the next one on this
     * Database, never a later one, because each Query's execute(), fetch(),
     * executeBatch(), commit() and rollback() that ends without being
     * cancelled drops a cancel still waiting (other calls, such as a
     * Transaction's or a blob's, do not).
     *
     * With nothing running the client answers without reaching the server,
     * also on a connection that was lost: cancel() then returns false, and the
     * next call reports the loss. (A check of its own would be a round trip,
     * which may wait for another thread's call, and fb_ping racing a detach
     * crashes Firebird 3's embedded engine.)
     * @return false when the cancel was sent and when nothing was running;
     *         true only when the client call failed (e.g. not attached).
     */
    [[nodiscard]] bool cancel();

    /**
     * @brief The attached server's Firebird version text
     *        (isc_info_firebird_version), e.g. "LI-V3.0.11.33637 Firebird 3.0".
     * @return empty when the call failed (statusVector says why).
     */
    std::string serverVersion();

    /// The client's messages for statusVector (fb_interpret), one per line
    /// without a final line break; empty when word 1 is 0. Leaves the vector as it is.
    std::string errorText() const;

    /// The five-character SQLSTATE of statusVector (fb_sqlstate); "00000" when
    /// word 1 is 0. Leaves the vector as it is.
    std::string sqlState() const;

    /// A view of statusVector: the outcome of the most recent client call
    /// made through this Database or a Query bound to it.
    StatusView status() const { return StatusView(statusVector); }

private:
    // One way: a Transaction's start lists itself here.
    friend class detail::TransactionShare;
    /// A Pool rolls back the Transactions a Lease left active on it.
    friend struct detail::PoolAccess;

    /// The attachment handle as cancel() reads it: connect(), create(),
    /// disconnect() and drop() store it whenever they change dbHandle, so that
    /// another thread's cancel() never reads dbHandle while the client writes it.
    std::atomic<isc_db_handle> cancelHandle_{};

    /// The Transactions whose last start() included this Database: each is
    /// rolled back, while active, before this Database goes away.
    detail::DatabaseTransactions transactions_;

    /// Stores dbHandle for cancel(); called after each call that changes it.
    void handleChanged() { cancelHandle_.store(dbHandle); }

    /// Rolls back each active Transaction that runs on this Database and
    /// forgets them all; called before a detach or a drop.
    void endTransactions();
};

}  // namespace fbquery
