// Event parameter blocks, laid out by the one block builder: a version byte,
// then per name its length byte, its bytes and a four-byte count.
#include "event/event_block.h"

#include "parameter_block/block_builder.h"

#include <algorithm>

namespace fbquery::detail {
namespace {

std::vector<ISC_UCHAR> layOut(const std::vector<std::string>& names)
{
    std::size_t capacity = blockHeaderSize(BlockKind::Events);
    for (const std::string& name : names) {
        capacity += textItemSize(BlockKind::Events, name.size());
    }
    std::vector<ISC_UCHAR> block(capacity);
    BlockBuilder builder(BlockKind::Events, block.data(), block.size());
    for (const std::string& name : names) {
        // Every count starts at 0; makeBlocks() has bounded each name.
        builder.countedName(name, 0);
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
