// One event parameter block: the names it asks for, the counts last reported
// and the buffer the client's delivery is copied into; not installed.
#pragma once

#include <fbquery/event_listener.h>

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fbquery::detail {

/// Names in one block at most: the limit of the client's isc_event_block, kept
/// for the blocks built here so that every server and client takes them.
inline constexpr std::size_t namesPerBlock = 15;

/// One block queued with isc_que_events, and its state between deliveries.
struct EventBlock {
    std::vector<std::string> names;
    /// The block sent with each queue: the names and the counts last reported.
    std::vector<ISC_UCHAR> counted;
    /// The block as the last delivery left it (written on the client's thread).
    std::vector<ISC_UCHAR> delivered;
    /// The client's id of the queued request; valid while `queued`.
    ISC_LONG id{};
    /// What the client's thread hands to the delivery function to find this block.
    std::uintptr_t token{};
    bool queued{};
    /// A delivery arrived and has not been counted yet.
    bool arrived{};
    /// The first delivery, which only sets the starting counts, has been counted.
    bool armed{};
};

/// Splits names (duplicates dropped, order kept) into blocks of at most
/// namesPerBlock, each laid out with every count 0. False when a name is
/// empty or longer than maxEventNameLength, or when there is none.
bool makeBlocks(const std::vector<std::string>& names, std::vector<EventBlock>& blocks);

/// Adds the posts of `delivered`, a delivery of the block, to `counts` (names
/// posted at least once) and makes it the counted state.
void countDelivery(EventBlock& block, const std::vector<ISC_UCHAR>& delivered, EventCounts& counts);

}  // namespace fbquery::detail
