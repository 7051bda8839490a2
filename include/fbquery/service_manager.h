/**
 * @file service_manager.h
 * @brief A connection to a Firebird service manager: backup and restore with
 *        gbak's progress lines, and the server's version.
 */
#pragma once

#include <fbquery/export.h>
#include <fbquery/status_view.h>

#include <ibase.h>

#include <functional>
#include <string>

namespace fbquery {

/// Receives each line of gbak's verbose output, without its line break.
using ServiceOutput = std::function<void(const std::string& line)>;

/// How restore() makes the database.
struct RestoreOptions {
    /// Overwrite a database that exists at the target (isc_spb_res_replace);
    /// when false the restore fails if the file exists (isc_spb_res_create).
    bool replace = false;
    /// Page size of the restored database in bytes: 4096, 8192, 16384 or
    /// 32768 (Firebird 4 and later; Firebird 3's gbak fails it, "greater than
    /// limit (16384 bytes)"); 0 keeps the backup's. Another value starts
    /// nothing: restore() reports isc_bad_spb_form.
    int pageSize = 0;
};

/**
 * @brief An attachment to the service manager of one server: the local one
 *        (the embedded engine in this process) or that of a host.
 *
 * Create it value-initialised, connect(), run any number of backup() and
 * restore() calls one after another, then disconnect() (or destroy it).
 * Paths are the server's: over TCP the server reads and writes the files, as
 * the user it runs as. The embedded service manager checks no password (any
 * user name passes, and SYSDBA rights follow from the name alone); a server
 * refuses wrong credentials at connect(). Backing up needs SYSDBA or the
 * database's owner: for anyone else the request is accepted and fails while
 * its output is read. Not copyable or movable, like Database.
 */
class FBQUERY_EXPORT ServiceManager {
public:
    /// Service handle: 0 while not attached.
    isc_svc_handle svcHandle{};
    /// Outcome of the most recent client call: word 1 is 0 after a success.
    ISC_STATUS statusVector[ISC_STATUS_LENGTH]{};

    ServiceManager() = default;
    /// Detaches when still attached, reporting into a status vector of its own.
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    /**
     * @brief Attaches to "service_mgr" (host empty) or "host:service_mgr".
     * @param[in] host      empty for the local service manager, else a host
     *                      name or address, optionally with "/port"
     * @param[in] user      at most 255 bytes
     * @param[in] password  at most 255 bytes
     * @return true when it failed (statusVector; longer texts report
     *         isc_bad_spb_form without a call), false when attached.
     */
    [[nodiscard]] bool connect(const std::string& host, const std::string& user,
                               const std::string& password);

    /// Detaches; the outcome stays in statusVector.
    void disconnect();

    /**
     * @brief Backs `database` up into `file` and returns when gbak has
     *        finished and its service has ended, so the next request is
     *        never refused as busy.
     * @param[in] database the database's path as the server sees it
     * @param[in] file     the backup file's path as the server sees it
     * @param[in] progress when given, gbak runs verbose and each of its lines
     *                     is handed to it as it arrives, on this thread. When
     *                     it throws, the rest of the output is read first (gbak
     *                     runs to its end: the file holds the whole backup, the
     *                     service is free), then the exception goes on.
     * @return true when the request was refused (isc_bad_spb_form: a path or
     *         the request over 65535 bytes) or gbak failed while its output
     *         was read (statusVector holds gbak's error). Paths are sent as
     *         UTF-8; the embedded manager's gbak converts them to the
     *         process's locale (docs/events-cancel-backup.md).
     */
    [[nodiscard]] bool backup(const std::string& database, const std::string& file,
                              const ServiceOutput& progress = {});

    /// As backup(), restoring `file` into `database` as `options` say.
    [[nodiscard]] bool restore(const std::string& file, const std::string& database,
                               const RestoreOptions& options = {},
                               const ServiceOutput& progress = {});

    /// The server's version text (isc_info_svc_server_version), e.g.
    /// "LI-V3.0.11.33637 Firebird 3.0"; empty when the call failed.
    std::string serverVersion();

    /// The client's messages for statusVector, one per line; empty when word 1 is 0.
    std::string errorText() const;

    /// A view of statusVector: the outcome of the most recent client call.
    StatusView status() const { return StatusView(statusVector); }
};

}  // namespace fbquery
