// The characters a CHAR(n) value was declared with, out of the bytes the
// client hands out: it pads a multi-byte character set's value with blanks to
// n times the set's longest character.
#pragma once

#include <cstddef>

namespace fbquery::detail {

/// How many of the `length` bytes of a CHAR slot of `characterSet` hold its
/// declared characters (length / the set's longest character of them, the
/// server's own blanks among them): the client's padding past them is cut.
/// `length` for a one-byte set.
std::size_t declaredCharactersBytes(const char* bytes, std::size_t length, int characterSet);

}  // namespace fbquery::detail
