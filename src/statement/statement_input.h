// The input side of a prepared statement: its descriptor, what the server
// described for each marker and the storage the values are bound into;
// shared by a Query's own statement and a batch's blocks. Not installed.
#pragma once

#include "statement/parameter_binding.h"

#include <ibase.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fbquery::detail {

/// Frees a descriptor taken with std::calloc or std::malloc.
struct FreeDescriptor {
    void operator()(XSQLDA* descriptor) const noexcept { std::free(descriptor); }
};

/// An XSQLDA owned as a block of the C heap, as the client's examples take one.
using OwnedDescriptor = std::unique_ptr<XSQLDA, FreeDescriptor>;

/**
 * @brief The input descriptor of one statement handle, its markers and the
 *        storage behind each bound entry.
 *
 * describe() fills it for the statement last prepared on the handle; the
 * binding (parameter_binding.h) re-points its entries at each run's values.
 */
class StatementInput {
public:
    /// Describes the markers of the statement prepared on `statement`, with
    /// room for `wanted` entries first, so that one describe does when the
    /// statement has no more; keeps each marker in its slot and lays out the
    /// VARCHAR storage. True when a call or an allocation failed (reported).
    bool describe(ISC_STATUS* vector, isc_stmt_handle* statement, short wanted);

    /// Room for `entries` entries at least, the old ones kept; false when the
    /// memory could not be taken (reported as isc_virmemexh).
    bool reserve(ISC_STATUS* vector, short entries);

    /// Markers of the described statement.
    short markers() const { return descriptor_ != nullptr ? descriptor_->sqld : 0; }
    XSQLDA& descriptor() { return *descriptor_; }
    /// The descriptor as an execute takes it: null without markers.
    const XSQLDA* forExecute() const { return markers() > 0 ? descriptor_.get() : nullptr; }
    ParameterSlot* slots() { return slots_.data(); }
    std::string& varyingText() { return varyingText_; }

private:
    OwnedDescriptor descriptor_;
    std::vector<ParameterSlot> slots_;
    std::string varyingText_;
};

}  // namespace fbquery::detail
