// Snapshots of a slot and the row around it.
#include "snapshot.h"

#include "check.h"

#include <algorithm>
#include <cstring>

using namespace fbquery;

namespace fuzz {
namespace {

// Kept between inputs, as reused_storage.h explains.
char savedRow[rowBufferSize];
// All snapshots share savedRow, so a second live one would overwrite the row that the first one
// kept.
bool inUse = false;

}  // namespace

Snapshot::Snapshot(const Query& query, const char* slot, std::size_t size)
    : query_(query), slot_(slot), size_(size), slotBytes_(slot, slot + size)
{
    check(!inUse, "two snapshots at once");
    inUse = true;
    std::memcpy(savedRow, query.rowBuffer, sizeof savedRow);
    // Compared as integers, because the slot may lie outside rowBuffer and the order of pointers
    // into different objects is unspecified.
    const auto row = reinterpret_cast<std::uintptr_t>(query.rowBuffer);
    const auto at = reinterpret_cast<std::uintptr_t>(slot);
    const bool inRow = at >= row && at < row + static_cast<std::uintptr_t>(rowBufferSize);
    // For a slot elsewhere the offset is rowBufferSize and the size 0, so verify compares the
    // whole row and nothing behind it.
    slotOffset_
        = inRow ? static_cast<std::size_t>(at - row) : static_cast<std::size_t>(rowBufferSize);
    rowSlotSize_ = inRow ? size : 0;
}

Snapshot::~Snapshot() { inUse = false; }

void Snapshot::verify(std::size_t changed) const
{
    const char* const row = query_.rowBuffer;
    const std::size_t behind = slotOffset_ + rowSlotSize_;
    check(sameBytes(row, savedRow, slotOffset_)
              && sameBytes(row + behind, savedRow + behind, sizeof savedRow - behind),
          "a rowBuffer byte outside the slot changed");
    // noChange exceeds size_, so the whole slot is compared. With size 10 and `changed` 6, bytes 0
    // to 5 and 7 to 9 must match and byte 6 must be 0.
    const std::size_t kept = std::min(changed, size_);
    check(sameBytes(slot_, slotBytes_.data(), kept), "a slot byte changed");
    if (kept < size_) {
        check(slot_[kept] == 0, "the VARYING terminator is not zero");
        check(sameBytes(slot_ + kept + 1, slotBytes_.data() + kept + 1, size_ - kept - 1),
              "a slot byte changed");
    }
}

}  // namespace fuzz
