// Database::serverVersion: the version item of isc_database_info.
#include <fbquery/database.h>

namespace fbquery {

std::string Database::serverVersion()
{
    const char items[] = {isc_info_firebird_version, isc_info_end};
    char answer[512] = {};
    if (isc_database_info(statusVector, &dbHandle, sizeof items, items, sizeof answer, answer)
        != 0) {
        return {};
    }
    // The item, its length (2 bytes), a count of texts, then each text with a
    // length byte: the server's first, then over TCP the client's and the
    // server's own view of the connection.
    if (answer[0] != isc_info_firebird_version) {
        return {};
    }
    const auto length = static_cast<unsigned char>(answer[4]);
    return std::string(answer + 5, length);
}

}  // namespace fbquery
