// The lookup of Firebird 4's value utilities in the client library, by name at
// run time (dlsym), so that the library still loads with a Firebird 3 client.
#include "coding/client_utilities.h"

#include <ibase.h>

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace fbquery::detail {

namespace {

using GetMaster = ClientInterface* (*)();

ClientInterface* masterInterface()
{
    // Searches the libraries the process has already loaded; a null result leaves master_ null,
    // and the constructor then stops at once.
    void* const symbol = dlsym(RTLD_DEFAULT, "fb_get_master_interface");
    if (symbol == nullptr) {
        return nullptr;
    }
    GetMaster getMaster = nullptr;
    static_assert(sizeof getMaster == sizeof symbol);
    // The bytes are copied because dlsym returns an object pointer, which C++ does not promise to
    // convert to a function pointer.
    std::memcpy(&getMaster, &symbol, sizeof getMaster);
    return getMaster();
}

}  // namespace

const ClientUtilities& ClientUtilities::instance()
{
    static const ClientUtilities utilities;
    return utilities;
}

ClientUtilities::ClientUtilities() : master_(masterInterface())
{
    if (master_ == nullptr) {
        return;
    }
    ClientInterface* const util = tableEntry<ClientInterface* (*)(ClientInterface*)>(
        master_, masterGetUtilInterface)(master_);
    const unsigned version
        = tableEntry<unsigned (*)(ClientInterface*)>(util, utilGetClientVersion)(util);
    // Kept before the check below, so that requireFound() can name the version of a client that is
    // too old.
    clientVersion_ = version;
    if (version < utilFirstVersion) {
        return;
    }
    // Each lookup gets its own status object, disposed on return; a failed one yields null instead
    // of throwing.
    const auto decFloat = [&](TableIndex index) {
        const Status status(master_);
        ClientInterface* const object
            = tableEntry<ClientInterface* (*)(ClientInterface*, ClientInterface*)>(util, index)(
                util, status.get());
        return status.failed() ? nullptr : object;
    };
    decFloat16_ = decFloat(utilGetDecFloat16);
    decFloat34_ = decFloat(utilGetDecFloat34);
    // Set last, and only with both DECFLOAT interfaces: requireFound() tests util_ alone, and
    // callDecFloat() then uses either pointer unchecked.
    if (decFloat16_ != nullptr && decFloat34_ != nullptr) {
        util_ = util;
    }
}

void ClientUtilities::requireFound() const
{
    if (util_ == nullptr) {
        // The version is split into its bytes: 768 reads "3.0", and 0, when there was no master
        // interface, reads "0.0".
        throw std::runtime_error(
            "the Firebird client library has no conversions of INT128, DECFLOAT and time zones "
            "(a Firebird 4 or later client is needed; this one is version "
            + std::to_string(clientVersion_ / 256) + "." + std::to_string(clientVersion_ % 256)
            + ")");
    }
}

void ClientUtilities::refused(const char* what, const ClientInterface* status)
{
    const ISC_STATUS* cursor = static_cast<const ISC_STATUS*>(
        tableEntry<const void* (*)(const ClientInterface*)>(status, statusGetErrors)(status));
    std::string text = std::string("Firebird's client cannot convert ") + what;
    const char* separator = ": ";
    char line[512];
    // fb_interpret moves the cursor on by one message and returns 0 after the last, so two
    // messages read "...: first; second". They are copied into `text` before the throw, whose
    // unwinding disposes the status object in call().
    while (fb_interpret(line, sizeof line, &cursor) > 0) {
        text += separator;
        text += line;
        separator = "; ";
    }
    throw std::invalid_argument(text);
}

}  // namespace fbquery::detail
