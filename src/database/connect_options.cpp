// Database::connect with ConnectOptions: each option's check, then one attach
// block with the items chosen.
#include "parameter_block/attach_items.h"
#include "parameter_block/block_builder.h"
#include "status/status_words.h"

#include <fbquery/database.h>

#include <cstring>

namespace fbquery {

namespace {

using detail::BlockKind;

/// Longest value of one attach item: its length is one byte.
constexpr std::size_t longestItem = 255;

/// The attach block at its longest: the version, the user name and password,
/// six texts of at most longestItem bytes and three numbers.
constexpr std::size_t longestOptionsBlock
    = detail::blockHeaderSize(BlockKind::Database)
      + 2 * detail::textItemSize(BlockKind::Database, maxCredentialLength)
      + 6 * detail::textItemSize(BlockKind::Database, longestItem)
      + 3 * detail::numberItemSize(BlockKind::Database) + 2;

/// Why an option is refused; null when every option is within its limits.
const char* refusal(const ConnectOptions& options)
{
    if (options.characterSet.size() > maxCharacterSetLength) {
        return "ConnectOptions::characterSet takes at most 31 characters";
    }
    if (options.role.size() > 63) {
        return "ConnectOptions::role takes at most 63 characters";
    }
    if (options.sessionTimeZone.size() > 63) {
        return "ConnectOptions::sessionTimeZone takes at most 63 characters";
    }
    if (options.dataTypeBindings.size() > longestItem) {
        return "ConnectOptions::dataTypeBindings takes at most 255 bytes";
    }
    if (options.processName.size() > longestItem) {
        return "ConnectOptions::processName takes at most 255 bytes";
    }
    if (options.connectTimeout < 0 || options.connectTimeout > 3600) {
        return "ConnectOptions::connectTimeout must be 0 (the default bound) or 1 to 3600 seconds";
    }
    if (options.processId < 0) {
        return "ConnectOptions::processId must be 0 (the client's own) or a process id";
    }
    return nullptr;
}

/// A text item when `value` is not empty.
void optionalText(detail::BlockBuilder& block, unsigned char item, const std::string& value)
{
    if (!value.empty()) {
        block.text(item, value);
    }
}

}  // namespace

bool Database::connect(const char* user, const char* password, const char* path,
                       const ConnectOptions& options)
{
    const auto fits = [](const char* text, std::size_t longest) {
        return text != nullptr && strnlen(text, longest + 1) <= longest;
    };
    if (!fits(user, maxCredentialLength) || !fits(password, maxCredentialLength)
        || !fits(path, maxPathLength)) {
        detail::reportCode(statusVector, isc_bad_dpb_content);
        return true;
    }
    if (const char* why = refusal(options)) {
        detail::report(statusVector, isc_bad_dpb_content, why);
        return true;
    }
    char bytes[longestOptionsBlock];
    detail::BlockBuilder block(BlockKind::Database, bytes, sizeof bytes);
    block.text(isc_dpb_user_name, user);
    block.text(isc_dpb_password, password);
    optionalText(block, isc_dpb_lc_ctype, options.characterSet);
    optionalText(block, isc_dpb_sql_role_name, options.role);
    optionalText(block, detail::dpbSessionTimeZone, options.sessionTimeZone);
    optionalText(block, detail::dpbSetBind, options.dataTypeBindings);
    optionalText(block, isc_dpb_process_name, options.processName);
    if (options.processId != 0) {
        block.number(isc_dpb_process_id, static_cast<std::uint32_t>(options.processId));
    }
    if (options.noGarbageCollect) {
        block.text(isc_dpb_no_garbage_collect, "");
    }
    if (detail::isRemotePath(path)) {
        const int bound
            = options.connectTimeout != 0 ? options.connectTimeout : defaultConnectTimeout;
        block.number(isc_dpb_connect_timeout, static_cast<std::uint32_t>(bound));
    }
    if (block.refused()) {
        detail::reportCode(statusVector, block.refusal());
        return true;
    }
    const bool failed = isc_attach_database(statusVector, 0, path, &dbHandle,
                                            static_cast<short>(block.length()), bytes)
                        != 0;
    handleChanged();
    return failed;
}

}  // namespace fbquery
