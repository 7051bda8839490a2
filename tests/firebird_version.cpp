// The versions of Firebird a test meets (firebird_version.h).
#include "firebird_version.h"

#include "client_faults.h"
#include "database_admin.h"
#include "status_text.h"
#include "test_target.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstdlib>

namespace fbtest {

namespace {

/// The major version in a version text: "LI-V5.0.4.1812 Firebird 5.0" from
/// the server, "LI-V6.3.4.1812 Firebird 5.0" from its client (whose "V6.3"
/// is the same on Firebird 3).
int majorOf(const std::string& text)
{
    const std::string name = "Firebird ";
    const std::size_t start = text.find(name);
    if (start == std::string::npos) {
        ADD_FAILURE() << "no version in '" << text << "'";
        return 0;
    }
    return std::atoi(text.c_str() + start + name.size());
}

}  // namespace

// isc_get_client_major_version() says 6 on Firebird 3 and 5 alike: the text's end tells.
int clientMajorVersion()
{
    char text[128] = {};
    isc_get_client_version(text);
    return majorOf(text);
}

int serverMajorVersion(const std::string& location)
{
    // A test binary meets one server (or engine): the first answer holds.
    static int known = 0;
    if (known != 0) {
        return known;
    }
    const faults::Untracked untracked;
    const Credentials who = credentials();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!support::attachDatabase(location, who.user, who.password, db, status)) {
        ADD_FAILURE() << "cannot attach to " << location << ": " << support::statusText(status);
        return 0;
    }
    const char items[] = {isc_info_firebird_version, isc_info_end};
    char answer[256] = {};
    const bool answered
        = isc_database_info(status, &db, sizeof items, items, sizeof answer, answer) == 0;
    isc_detach_database(status, &db);
    // The item, its length (2 bytes), a count of texts, then the server's text
    // with a length byte.
    const std::string text = answered && answer[0] == isc_info_firebird_version
                                 ? std::string(answer + 5, static_cast<unsigned char>(answer[4]))
                                 : std::string();
    known = majorOf(text);
    return known;
}

int readCommittedIsolationMode(const std::string& location)
{
    return serverMajorVersion(location) >= 4 ? 4 : 2;
}

}  // namespace fbtest
