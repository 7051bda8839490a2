// The page sizes Firebird makes a database with; not installed.
#pragma once

namespace fbquery::detail {

/// True for the page sizes Firebird 3, 4 and 5 create and restore with:
/// 4096, 8192, 16384 and 32768 bytes. Firebird takes 1024 or 2048 as 4096 and
/// another value as some size near it, so the library refuses them instead.
constexpr bool isPageSize(int bytes)
{
    return bytes == 4096 || bytes == 8192 || bytes == 16384 || bytes == 32768;
}

}  // namespace fbquery::detail
