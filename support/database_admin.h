/**
 * @file database_admin.h
 * @brief Making, using and dropping fixture databases straight through the
 *        client API, apart from the library under test.
 *
 * Each call reports failure as false with a reason that holds the client's
 * text; none prints. Inside a test binary the seam counts these calls unless
 * the caller holds a faults::Untracked.
 */
#pragma once

#include <ibase.h>

#include <string>

namespace support {

/**
 * @brief CREATE DATABASE at `location` (a file path, or "host:/path" for the
 *        server), owned by `user`, dialect 3, with `characterSet` as its
 *        default character set.
 *
 * The PASSWORD clause is left out when `password` is empty (the embedded
 * engine checks none). The new attachment is detached at once.
 */
bool createDatabase(const std::string& location, const std::string& user,
                    const std::string& password, int pageSize, std::string& error,
                    const std::string& characterSet = "NONE");

/// Attaches with a block of user name and password; false with `status` set.
bool attachDatabase(const std::string& location, const std::string& user,
                    const std::string& password, isc_db_handle& db, ISC_STATUS* status);

/// Drops the attached database; `db` is 0 afterwards when that succeeded.
bool dropDatabase(isc_db_handle& db, std::string& error);

/// Runs one statement (dialect 3) in a transaction of its own and commits it;
/// rolls the transaction back when the statement or the commit fails.
bool runStatement(isc_db_handle& db, const std::string& sql, std::string& error);

}  // namespace support
