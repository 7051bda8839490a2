// A status vector as the client library words it; not installed.
#pragma once

#include <ibase.h>

#include <string>

namespace fbquery {

/// The client's messages for a status vector (fb_interpret), one per line
/// without a final line break; empty when word 1 is 0.
std::string clientMessages(const ISC_STATUS* status);

}  // namespace fbquery
