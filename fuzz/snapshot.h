/**
 * @file snapshot.h
 * @brief The bytes of a column's slot and of rowBuffer around it, kept before
 *        the operations run, so that a check can tell what they changed.
 */
#pragma once

#include <fbquery/query.h>

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace fbquery;

namespace fuzz {

/// One snapshot lives at a time.
class Snapshot {
public:
    /// `slot` may lie in query's rowBuffer or anywhere else.
    Snapshot(const Query& query, const char* slot, std::size_t size);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    /// Passing no offset: nothing in the slot may change.
    static constexpr std::size_t noChange = SIZE_MAX;

    /// rowBuffer outside the slot is untouched; in the slot only offset
    /// `changed` may differ (none when past the slot), and it must be zero.
    void verify(std::size_t changed) const;

private:
    const Query& query_;
    const char* slot_;
    std::size_t size_;
    std::size_t slotOffset_;   ///< where the slot starts in rowBuffer; its end for a heap slot
    std::size_t rowSlotSize_;  ///< bytes of rowBuffer that the slot takes
    std::vector<char> slotBytes_;
};

}  // namespace fuzz
