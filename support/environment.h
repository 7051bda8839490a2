/**
 * @file environment.h
 * @brief The settings tests, benchmarks and scripts read from the environment,
 *        and SYSDBA's password from the server's password file.
 */
#pragma once

#include <string>

namespace support {

/// The variable's value; `fallback` when it is unset or empty.
std::string environmentOr(const char* name, const char* fallback);

/// The server's host for TCP attachments: FBQUERY_SERVER_HOST, else "localhost".
std::string serverHost();

/// The file holding SYSDBA's password: FBQUERY_SERVER_PASSWORD_FILE, else
/// /etc/firebird/3.0/SYSDBA.password.
std::string passwordFile();

/**
 * @brief SYSDBA's password from the ISC_PASSWORD= line of `file`.
 *
 * Lines are trimmed of blanks; the last ISC_PASSWORD= line counts, as it would
 * for a shell sourcing the file; its value is trimmed and one pair of
 * surrounding quotes (" or ') removed. scripts/lib.sh reads it the same way.
 * False, with a reason that never shows the password, when the file cannot be
 * read or yields an empty password.
 */
bool readSysdbaPassword(const std::string& file, std::string& password, std::string& error);

}  // namespace support
