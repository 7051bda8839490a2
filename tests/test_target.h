/**
 * @file test_target.h
 * @brief Which Firebird a test run targets, as whom it attaches, and where its
 *        databases live.
 *
 * FBQUERY_TEST_TARGET=embedded (the default) puts databases in a temp folder and
 * opens them in-process; FBQUERY_TEST_TARGET=server creates them through the
 * server at FBQUERY_SERVER_HOST (default localhost, which must be this machine)
 * as SYSDBA, with the password read from FBQUERY_SERVER_PASSWORD_FILE.
 * Any setup problem fails the test; nothing is skipped.
 */
#pragma once

#include <string>

namespace fbtest {

/// True when the tests target the server, false for the embedded engine.
bool isServer();

/// User and password for every attachment of the run: SYSDBA and the server's
/// password, or SYSDBA and a placeholder the embedded engine does not check.
/// Fails the current test when the server's password cannot be read.
struct Credentials {
    std::string user;
    std::string password;
};
Credentials credentials();

/// Connection string of a database file in the test folder, e.g.
/// "/tmp/fbquery-embedded-tests/x.fdb" or "localhost:/tmp/fbquery-server-tests/x.fdb".
std::string databaseLocation(const std::string& fileName);

/// The file behind a connection string: the part after "host:" for the server.
std::string localFile(const std::string& location);

/// A file name (".fdb") unique to the running test, process and call;
/// short enough that databaseLocation() of it stays well under 127 characters.
std::string uniqueDatabaseName();

}  // namespace fbtest
