// Where a delivery of the client finds its listener: a token per event block,
// so that one arriving after the listener has gone is dropped. Not installed.
#pragma once

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fbquery::detail {

class ListenerCore;

/// Registers block `block` of `core`; the token to hand to isc_que_events.
std::uintptr_t registerBlock(std::weak_ptr<ListenerCore> core, std::size_t block);

/// Forgets a token: its deliveries are dropped from now on.
void unregisterBlock(std::uintptr_t token);

/// The delivery function given to isc_que_events; the client calls it on its
/// own thread, once per delivery, with the token as `token`.
void onDelivery(void* token, ISC_USHORT length, const ISC_UCHAR* bytes);

}  // namespace fbquery::detail
