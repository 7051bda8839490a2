// The layout of an event parameter block: a version byte, then per name its
// length byte, its bytes and a four-byte count (little-endian).
#include "event/event_block.h"

#include <algorithm>
#include <cstring>

namespace fbquery::detail {
namespace {

constexpr ISC_UCHAR blockVersion = 1;  // EPB_version1
constexpr std::size_t countBytes = 4;

std::vector<ISC_UCHAR> layOut(const std::vector<std::string>& names)
{
    std::vector<ISC_UCHAR> block{blockVersion};
    for (const std::string& name : names) {
        block.push_back(static_cast<ISC_UCHAR>(name.size()));
        const std::size_t at = block.size();
        block.resize(at + name.size() + countBytes, 0);
        std::memcpy(block.data() + at, name.data(), name.size());
    }
    return block;
}

}  // namespace

bool makeBlocks(const std::vector<std::string>& names, std::vector<EventBlock>& blocks)
{
    std::vector<std::string> distinct;
    for (const std::string& name : names) {
        if (name.empty() || name.size() > maxEventNameLength) {
            return false;
        }
        if (std::find(distinct.begin(), distinct.end(), name) == distinct.end()) {
            distinct.push_back(name);
        }
    }
    if (distinct.empty()) {
        return false;
    }
    blocks.clear();
    for (std::size_t first = 0; first < distinct.size(); first += namesPerBlock) {
        const std::size_t end = std::min(distinct.size(), first + namesPerBlock);
        EventBlock block;
        block.names.assign(distinct.begin() + static_cast<std::ptrdiff_t>(first),
                           distinct.begin() + static_cast<std::ptrdiff_t>(end));
        block.counted = layOut(block.names);
        block.delivered = block.counted;
        blocks.push_back(std::move(block));
    }
    return true;
}

void countDelivery(EventBlock& block, const std::vector<ISC_UCHAR>& delivered, EventCounts& counts)
{
    ISC_ULONG posts[namesPerBlock] = {};
    // Also copies the delivered counts over the counted ones.
    isc_event_counts(posts, static_cast<short>(block.counted.size()), block.counted.data(),
                     delivered.data());
    for (std::size_t i = 0; i < block.names.size(); ++i) {
        if (posts[i] != 0) {
            counts[block.names[i]] += posts[i];
        }
    }
}

}  // namespace fbquery::detail
