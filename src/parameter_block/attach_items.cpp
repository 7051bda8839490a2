// Which connection strings go through a server.
#include "parameter_block/attach_items.h"

#include <cstring>

namespace fbquery::detail {

bool isRemotePath(const char* path)
{
    if (std::strncmp(path, "inet://", 7) == 0 || std::strncmp(path, "inet4://", 8) == 0
        || std::strncmp(path, "inet6://", 8) == 0) {
        return true;
    }
    // As the client reads "host:path": a host before the first colon; one
    // letter is a drive, and a path separator before it makes a file path.
    const char* const colon = std::strchr(path, ':');
    if (colon == nullptr || colon - path < 2) {
        return false;
    }
    for (const char* c = path; c != colon; ++c) {
        if (*c == '/' && c == path) {
            return false;
        }
        if (*c == '\\') {
            return false;
        }
    }
    return true;
}

}  // namespace fbquery::detail
