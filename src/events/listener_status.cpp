// EventListener::status(): the last failure, kept by the listener's core.
#include "events/listener_core.h"

#include <fbquery/events.h>

namespace fbquery {

StatusView EventListener::status() const { return StatusView(core_->failureWords()); }

}  // namespace fbquery
