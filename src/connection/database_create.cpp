// Creating a database file with this Database as its first attachment, and
// dropping the attached one.
#include <fbquery/database.h>

#include "calls/attachment_gate.h"
#include "status/status_words.h"

#include <cstring>

namespace fbquery {

namespace {

/// The parameter block of isc_create_database, built in place: its texts are
/// bounded, so no allocation is needed.
class CreateBlock {
public:
    CreateBlock() { put(isc_dpb_version1); }

    /// Appends a text item; false when the text is absent or longer than `longest`.
    bool text(int item, const char* value, std::size_t longest)
    {
        if (value == nullptr) {
            return false;
        }
        const std::size_t length = strnlen(value, longest + 1);
        if (length > longest) {
            return false;
        }
        put(item);
        put(static_cast<int>(length));
        std::memcpy(bytes + size, value, length);
        size += length;
        return true;
    }

    /// Appends a four-byte integer item, least significant byte first.
    void number(int item, ISC_LONG value)
    {
        put(item);
        put(4);
        const auto bits = static_cast<unsigned long>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            put(static_cast<int>((bits >> shift) & 0xFFu));
        }
    }

    const char* data() const { return bytes; }
    short length() const { return static_cast<short>(size); }

private:
    void put(int byte) { bytes[size++] = static_cast<char>(byte); }

    /// The version byte, four texts of at most 31 bytes and three integers.
    char bytes[1 + 4 * (2 + maxCredentialLength) + 3 * (2 + 4)];
    std::size_t size = 0;

    static_assert(maxCharacterSetLength == maxCredentialLength);
};

/// The block of create(); false when a text is too long or absent.
bool createBlock(const char* user, const char* password, const CreateOptions& options,
                 CreateBlock& block)
{
    if (!block.text(isc_dpb_user_name, user, maxCredentialLength)
        || !block.text(isc_dpb_password, password, maxCredentialLength)) {
        return false;
    }
    // Every statement of the library runs in dialect 3; without this item
    // Firebird would make a dialect 1 database.
    block.number(isc_dpb_sql_dialect, SQL_DIALECT_V6);
    if (options.pageSize != 0) {
        block.number(isc_dpb_page_size, options.pageSize);
    }
    if (!options.characterSet.empty()
        && !block.text(isc_dpb_set_db_charset, options.characterSet.c_str(),
                       maxCharacterSetLength)) {
        return false;
    }
    if (!options.connectionCharacterSet.empty()
        && !block.text(isc_dpb_lc_ctype, options.connectionCharacterSet.c_str(),
                       maxCharacterSetLength)) {
        return false;
    }
    if (!options.forcedWrites) {
        block.number(isc_dpb_force_write, 0);
    }
    return true;
}

}  // namespace

bool Database::create(const char* user, const char* password, const char* path,
                      const CreateOptions& options)
{
    if (dbHandle != 0) {
        detail::report(statusVector, isc_random,
                       "the Database is attached already: disconnect first");
        return true;
    }
    CreateBlock block;
    if (!createBlock(user, password, options, block) || path == nullptr
        || strnlen(path, maxPathLength + 1) > maxPathLength) {
        detail::reportCode(statusVector, isc_bad_dpb_content);
        return true;
    }
    return isc_create_database(statusVector, 0, path, &dbHandle, block.length(), block.data(), 0)
           != 0;
}

bool Database::drop()
{
    // A drop leaves the handle of a transaction still open on it invalid.
    endTransactions();
    // A refused drop leaves the attachment as it was: its listeners go on.
    detail::GateHold listeners(dbHandle);
    const bool failed = isc_drop_database(statusVector, &dbHandle) != 0;
    if (!failed) {
        listeners.close();
    }
    return failed;
}

}  // namespace fbquery
