// Attaching and detaching: the database parameter block, with or without the
// connection character set, and its release.
#include "calls/attachment_gate.h"
#include "calls/cancel_raises.h"
#include "parameter_block/attach_items.h"
#include "parameter_block/block_builder.h"
#include "status/status_words.h"
#include <fbquery/database.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace fbquery {

namespace {

using detail::BlockKind;

constexpr ISC_LONG sweepInterval = 16384;

/// The attach block at its longest: the version, the sweep interval, the
/// connect bound, the user name, the password and the character set.
constexpr std::size_t longestAttachBlock
    = detail::blockHeaderSize(BlockKind::Database) + 2 * detail::numberItemSize(BlockKind::Database)
      + 2 * detail::textItemSize(BlockKind::Database, maxCredentialLength)
      + detail::textItemSize(BlockKind::Database, maxCharacterSetLength);

/// Frees what malloc took.
struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};

/// True when text is there and at most `longest` characters long.
bool fits(const char* text, std::size_t longest)
{
    return text != nullptr && strnlen(text, longest + 1) <= longest;
}

/// connect()'s attach; characterSet null for the block without isc_dpb_lc_ctype.
bool attach(Database& database, const char* user, const char* password, const char* path,
            const char* characterSet)
{
    if (!fits(user, maxCredentialLength) || !fits(password, maxCredentialLength)
        || !fits(path, maxPathLength)
        || (characterSet != nullptr && !fits(characterSet, maxCharacterSetLength))) {
        detail::reportCode(database.statusVector, isc_bad_dpb_content);
        return true;
    }

    // On the heap as it always was: a block that cannot be taken attaches
    // nothing and reports isc_virmemexh.
    const std::unique_ptr<char, FreeBytes> storage(
        static_cast<char*>(std::malloc(longestAttachBlock)));
    if (storage == nullptr) {
        detail::reportCode(database.statusVector, isc_virmemexh);
        return true;
    }
    detail::BlockBuilder block(BlockKind::Database, storage.get(), longestAttachBlock);
    block.number(isc_dpb_sweep_interval, sweepInterval);
    // A server that accepts the socket and never answers would otherwise
    // hold the attach for the minutes of Firebird's own bound.
    if (detail::isRemotePath(path)) {
        block.number(isc_dpb_connect_timeout, defaultConnectTimeout);
    }
    block.text(isc_dpb_user_name, user);
    block.text(isc_dpb_password, password);
    if (characterSet != nullptr) {
        block.text(isc_dpb_lc_ctype, characterSet);
    }
    if (block.refused()) {
        detail::reportCode(database.statusVector, block.refusal());
        return true;
    }
    return isc_attach_database(database.statusVector, 0, path, &database.dbHandle,
                               static_cast<short>(block.length()), storage.get())
           != 0;
}

}  // namespace

bool Database::connect(const char* user, const char* password, const char* path)
{
    const bool failed = attach(*this, user, password, path, nullptr);
    handleChanged();
    return failed;
}

bool Database::connect(const char* user, const char* password, const char* path,
                       const char* characterSet)
{
    // An empty name would attach as the three-argument form does, with no
    // character set: a silent NONE connection that the caller did not ask for.
    if (characterSet == nullptr || characterSet[0] == '\0') {
        detail::reportCode(statusVector, isc_bad_dpb_content);
        return true;
    }
    const bool failed = attach(*this, user, password, path, characterSet);
    handleChanged();
    return failed;
}

Database::~Database()
{
    endTransactions();
    detail::GateHold listeners(dbHandle);
    listeners.close();
    detail::forgetRaises(dbHandle);
    ISC_STATUS scratch[ISC_STATUS_LENGTH] = {};
    // Firebird 3 refuses a detach while transactions are open, yet shuts the
    // attachment down and keeps the handle: the second detach releases it.
    if (dbHandle != 0 && isc_detach_database(scratch, &dbHandle) != 0 && dbHandle != 0) {
        isc_detach_database(scratch, &dbHandle);
    }
}

void Database::disconnect()
{
    endTransactions();
    // A cancel() from now on finds no attachment.
    cancelHandle_.store(0);
    // Even a refused detach shuts the attachment down (see the destructor).
    detail::GateHold listeners(dbHandle);
    listeners.close();
    detail::forgetRaises(dbHandle);
    isc_detach_database(statusVector, &dbHandle);
    handleChanged();
}

}  // namespace fbquery
