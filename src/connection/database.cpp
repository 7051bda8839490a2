// Attaching and detaching: the database parameter block, with or without the
// connection character set, and its release.
#include "calls/attachment_gate.h"
#include "status/status_words.h"
#include <fbquery/database.h>

#include <cstdlib>
#include <cstring>

namespace fbquery {

namespace {

constexpr short sweepBlockLength = 7;
constexpr ISC_LONG sweepInterval = 16384;

/// The version byte and the sweep-interval item; null when malloc fails.
char* newSweepBlock()
{
    auto* block = static_cast<char*>(std::malloc(sweepBlockLength));
    if (block == nullptr) {
        return nullptr;
    }
    block[0] = isc_dpb_version1;
    block[1] = isc_dpb_sweep_interval;
    block[2] = 4;
    const ISC_LONG host = sweepInterval;
    char hostBytes[sizeof host];
    std::memcpy(hostBytes, &host, sizeof host);
    const ISC_LONG portable = isc_vax_integer(hostBytes, sizeof host);
    std::memcpy(block + 3, &portable, 4);
    return block;
}

/// Copies text into a buffer of Size bytes; false when it is absent or does not fit.
template <std::size_t Size>
bool copyBounded(char (&buffer)[Size], const char* text)
{
    if (text == nullptr) {
        return false;
    }
    const std::size_t length = strnlen(text, Size);
    if (length >= Size) {
        return false;
    }
    std::memcpy(buffer, text, length + 1);
    return true;
}

/// connect()'s attach; characterSet null for the block without isc_dpb_lc_ctype.
bool attach(Database& database, const char* user, const char* password, const char* path,
            const char* characterSet)
{
    char userCopy[maxCredentialLength + 1];
    char passwordCopy[maxCredentialLength + 1];
    char pathCopy[maxPathLength + 1];
    char characterSetCopy[maxCharacterSetLength + 1];
    if (!copyBounded(userCopy, user) || !copyBounded(passwordCopy, password)
        || !copyBounded(pathCopy, path)
        || (characterSet != nullptr && !copyBounded(characterSetCopy, characterSet))) {
        detail::reportCode(database.statusVector, isc_bad_dpb_content);
        return true;
    }

    char* const sweepBlock = newSweepBlock();
    if (sweepBlock == nullptr) {
        detail::reportCode(database.statusVector, isc_virmemexh);
        return true;
    }
    char* block = sweepBlock;
    short blockLength = sweepBlockLength;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (characterSet == nullptr) {
        isc_expand_dpb(&block, &blockLength, isc_dpb_user_name, userCopy, isc_dpb_password,
                       passwordCopy, 0);
    } else {
        isc_expand_dpb(&block, &blockLength, isc_dpb_user_name, userCopy, isc_dpb_password,
                       passwordCopy, isc_dpb_lc_ctype, characterSetCopy, 0);
    }
#pragma GCC diagnostic pop

    const ISC_STATUS result = isc_attach_database(database.statusVector, 0, pathCopy,
                                                  &database.dbHandle, blockLength, block);

    // The expander may have replaced our block with one of the client library's own.
    if (block != sweepBlock) {
        isc_free(block);
    }
    std::free(sweepBlock);
    return result != 0;
}

}  // namespace

bool Database::connect(const char* user, const char* password, const char* path)
{
    return attach(*this, user, password, path, nullptr);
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
    return attach(*this, user, password, path, characterSet);
}

Database::~Database()
{
    endTransactions();
    detail::GateHold listeners(dbHandle);
    listeners.close();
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
    // Even a refused detach shuts the attachment down (see the destructor).
    detail::GateHold listeners(dbHandle);
    listeners.close();
    isc_detach_database(statusVector, &dbHandle);
}

}  // namespace fbquery
