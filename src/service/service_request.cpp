// The service manager's attach block and requests.
#include "service/service_request.h"

#include <ibase.h>

namespace fbquery::detail {

std::size_t attachBlock(const std::string& user, const std::string& password,
                        char (&block)[longestAttachSpb])
{
    BlockBuilder builder(BlockKind::ServiceAttach, block, sizeof block);
    builder.text(isc_spb_user_name, user);
    builder.text(isc_spb_password, password);
    // The paths of every request are UTF-8, whatever the process's locale
    // (the client would convert them from it: "Cannot transliterate").
    builder.text(isc_spb_utf8_filename, "");
    return builder.refused() ? 0 : builder.length();
}

ServiceRequest::ServiceRequest(unsigned char action)
    : bytes_(capacity), block_(BlockKind::ServiceRequest, bytes_.data(), bytes_.size())
{
    block_.tag(action);
}

}  // namespace fbquery::detail
