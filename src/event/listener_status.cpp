// EventListener::status(): the last failure, kept by the listener's core.
#include "event/listener_core.h"

#include <fbquery/event_listener.h>

namespace fbquery {

StatusView EventListener::status() const { return StatusView(core_->failureWords()); }

}  // namespace fbquery
