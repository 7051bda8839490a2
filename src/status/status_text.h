// A status vector as the client library words it: messages and SQLSTATE.
#pragma once

#include <ibase.h>

#include <string>

namespace fbquery::detail {

/// The client's messages (fb_interpret), one per line without a final line
/// break; empty when word 1 is 0. Leaves the vector as it is.
std::string messages(const ISC_STATUS* vector);

/// The five-character SQLSTATE (fb_sqlstate) and its terminator; "00000" when
/// word 1 is 0. Leaves the vector as it is.
void sqlState(const ISC_STATUS* vector, char (&state)[6]);

}  // namespace fbquery::detail
