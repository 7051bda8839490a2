/**
 * @file firebird_version.h
 * @brief Which Firebird a test run meets, for the tests that state a version's
 *        own behaviour: the server's (or embedded engine's) major version, and
 *        the client library's.
 *
 * A run on Firebird 5 (the .fb5.embedded entries) has both at 5; the
 * .fb5.server entries have a Firebird 5 client and a Firebird 3 server.
 */
#pragma once

#include <string>

namespace fbtest {

/// The major version of the client library in this process (3, 5, ...).
int clientMajorVersion();

/// The major version of the server (or embedded engine) that `location` is
/// on, read with the version item of isc_database_info ("LI-V5.0.4.1812
/// Firebird 5.0" gives 5) as credentials() user, once per process (a test
/// binary meets one server). Fails the current test and gives 0 when it
/// cannot attach.
int serverMajorVersion(const std::string& location);

/// MON$ISOLATION_MODE of a READ COMMITTED RECORD_VERSION transaction on the
/// server of `location`: 2 on Firebird 3; 4 (READ CONSISTENCY) from Firebird 4
/// on, whose default ReadConsistency = 1 runs every read committed
/// transaction so.
int readCommittedIsolationMode(const std::string& location);

}  // namespace fbtest
