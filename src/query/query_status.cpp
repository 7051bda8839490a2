// Query::status(): the vector the Query reports into, as a StatusView.
#include <fbquery/query.h>

namespace fbquery {

StatusView Query::status() const
{
    return StatusView(statusVector != nullptr ? statusVector : unboundStatus);
}

}  // namespace fbquery
