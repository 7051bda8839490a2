// Creating a database file with this Database as its first attachment, and
// dropping the attached one.
#include <fbquery/database.h>

#include "calls/attachment_gate.h"
#include "calls/cancel_raises.h"
#include "parameter_block/block_builder.h"
#include "parameter_block/page_size.h"
#include "status/status_words.h"

#include <fbquery/transaction.h>

#include <cstring>

namespace fbquery {

namespace {

using detail::BlockKind;

/// The create block at its longest: the version, three texts (user name,
/// password, the database's character set) and three numbers (dialect, page
/// size, forced writes).
constexpr std::size_t longestCreateBlock
    = detail::blockHeaderSize(BlockKind::Database)
      + 2 * detail::textItemSize(BlockKind::Database, maxCredentialLength)
      + detail::textItemSize(BlockKind::Database, maxCharacterSetLength)
      + 3 * detail::numberItemSize(BlockKind::Database);

/// Appends a text item; false when the text is absent or longer than `longest`.
bool boundedText(detail::BlockBuilder& block, unsigned char item, const char* value,
                 std::size_t longest)
{
    if (value == nullptr || strnlen(value, longest + 1) > longest) {
        return false;
    }
    return block.text(item, value);
}

/// The block of create(), without the connection character set (see
/// create()); false when a text is too long or absent.
bool createBlock(const char* user, const char* password, const CreateOptions& options,
                 detail::BlockBuilder& block)
{
    if (!boundedText(block, isc_dpb_user_name, user, maxCredentialLength)
        || !boundedText(block, isc_dpb_password, password, maxCredentialLength)) {
        return false;
    }
    // Every statement of the library runs in dialect 3; without this item
    // Firebird would make a dialect 1 database.
    block.number(isc_dpb_sql_dialect, SQL_DIALECT_V6);
    if (options.pageSize != 0) {
        block.number(isc_dpb_page_size, static_cast<std::uint32_t>(options.pageSize));
    }
    if (!options.characterSet.empty()
        && !boundedText(block, isc_dpb_set_db_charset, options.characterSet.c_str(),
                        maxCharacterSetLength)) {
        return false;
    }
    if (options.connectionCharacterSet.size() > maxCharacterSetLength) {
        return false;
    }
    if (!options.forcedWrites) {
        block.number(isc_dpb_force_write, 0);
    }
    return !block.refused();
}

/// The page size of the attached database; 0 when the call failed.
int pageSize(isc_db_handle& database)
{
    const char items[] = {isc_info_page_size, isc_info_end};
    char answer[16] = {};
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (isc_database_info(scratch, &database, sizeof items, items, sizeof answer, answer) != 0
        || answer[0] != isc_info_page_size) {
        return 0;
    }
    // The item, a two-byte length, then the value, all little-endian.
    const auto length = static_cast<short>(isc_vax_integer(answer + 1, 2));
    return length > 0 && length <= 4 ? static_cast<int>(isc_vax_integer(answer + 3, length)) : 0;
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
    if (options.pageSize != 0 && !detail::isPageSize(options.pageSize)) {
        detail::report(statusVector, isc_bad_dpb_content, detail::refusedCreatePageSize);
        return true;
    }
    char bytes[longestCreateBlock];
    detail::BlockBuilder block(BlockKind::Database, bytes, sizeof bytes);
    if (!createBlock(user, password, options, block) || path == nullptr
        || strnlen(path, maxPathLength + 1) > maxPathLength) {
        detail::reportCode(statusVector, isc_bad_dpb_content);
        return true;
    }
    const bool failed = isc_create_database(statusVector, 0, path, &dbHandle,
                                            static_cast<short>(block.length()), bytes, 0)
                        != 0;
    handleChanged();
    if (failed) {
        return true;
    }
    if (options.pageSize != 0 && pageSize(dbHandle) != options.pageSize) {
        // Firebird 3 makes 16384-byte pages when asked for 32768.
        ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
        cancelHandle_.store(0);
        isc_drop_database(scratch, &dbHandle);
        handleChanged();
        detail::report(statusVector, isc_bad_dpb_content, detail::refusedServerPageSize);
        return true;
    }
    if (options.connectionCharacterSet.empty()) {
        return false;
    }
    // Firebird makes the file before it looks the connection's character set
    // up, and keeps it when the name is unknown: the set is taken by a second
    // attachment, and the database this call made is dropped when that fails.
    isc_db_handle created = dbHandle;
    dbHandle = 0;
    handleChanged();
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    if (connect(user, password, path, options.connectionCharacterSet.c_str())) {
        isc_drop_database(scratch, &created);
        return true;
    }
    isc_detach_database(scratch, &created);
    return false;
}

bool Database::drop()
{
    // Firebird refuses a drop (another attachment, no attachment) before it
    // ends this attachment's transactions, and a successful drop ends them:
    // the Transactions are told afterwards. One that runs on other Databases
    // too is rolled back first: Firebird 3's client hangs ending it once one
    // of its attachments is gone.
    if (transactions_.anySpansOthers()) {
        endTransactions();
    }
    // A cancel() from now on finds no attachment; a refused drop leaves the
    // attachment as it was, and its listeners go on.
    cancelHandle_.store(0);
    detail::GateHold listeners(dbHandle);
    const isc_db_handle dropped = dbHandle;
    const bool failed = isc_drop_database(statusVector, &dbHandle) != 0;
    handleChanged();
    if (failed) {
        return true;
    }
    listeners.close();
    detail::forgetRaises(dropped);
    endTransactions();
    return false;
}

}  // namespace fbquery
