/**
 * @file database.h
 * @brief One attachment to a Firebird database and the status vector that every
 *        client call made through it, or through a Query bound to it, reports into.
 */
#pragma once

#include <ibase.h>

#include <string>

namespace fbquery {

/// Longest user name and password that connect() accepts, in characters.
inline constexpr int maxCredentialLength = 31;
/// Longest database path or connection string that connect() accepts, in characters.
inline constexpr int maxPathLength = 127;
/// Longest character set name that connect() accepts, in characters.
inline constexpr int maxCharacterSetLength = 31;

/**
 * @brief An attachment to one database.
 *
 * Create it value-initialised (`Database db{};` or `new Database()`), connect(),
 * bind queries to it, destroy the queries, then disconnect(). Destroying a
 * Database detaches it when it is still attached. It can be neither copied nor
 * moved: bound queries keep the address of its status vector. Nothing here
 * prints or logs; only errorText() and sqlState() may throw (std::bad_alloc).
 */
class Database {
public:
    /// Attachment handle: 0 while not attached; set by a successful connect(),
    /// cleared by the client library when a detach succeeds.
    isc_db_handle dbHandle{};
    /// Outcome of the most recent client call made through this Database or a
    /// Query bound to it: word 1 is 0 after a success, the error code after a
    /// failure. Each call overwrites it.
    ISC_STATUS statusVector[ISC_STATUS_LENGTH]{};

    Database() = default;
    /// Detaches when still attached, reporting into a status vector of its own.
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
     *         and report isc_bad_dpb_content.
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

    /// Detaches; the outcome stays in statusVector.
    void disconnect();

    /// The client's messages for statusVector (fb_interpret), one per line
    /// without a final line break; empty when word 1 is 0. Leaves the vector as it is.
    std::string errorText() const;

    /// The five-character SQLSTATE of statusVector (fb_sqlstate); "00000" when
    /// word 1 is 0. Leaves the vector as it is.
    std::string sqlState() const;
};

}  // namespace fbquery
