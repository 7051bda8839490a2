// A copy of a status vector that stays readable after the vector's strings are
// gone (the client keeps them in storage of the failing thread).
#pragma once

#include <ibase.h>

#include <string>

namespace fbquery::detail {

/// The words of a status vector, each string argument pointing into text of
/// its own. Neither copyable nor movable: its words point into itself.
class KeptStatus {
public:
    /// Holds {isc_arg_gds, 0, isc_arg_end}: no failure.
    KeptStatus() = default;
    KeptStatus(const KeptStatus&) = delete;
    KeptStatus& operator=(const KeptStatus&) = delete;

    /// Copies `vector` up to its end, and the strings it points to; stays as
    /// it was when that throws std::bad_alloc.
    void keep(const ISC_STATUS* vector);

    /// The kept words: ISC_STATUS_LENGTH of them.
    const ISC_STATUS* words() const { return words_; }

private:
    ISC_STATUS words_[ISC_STATUS_LENGTH]{isc_arg_gds, 0, isc_arg_end};
    std::string strings_;
};

}  // namespace fbquery::detail
