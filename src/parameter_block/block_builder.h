// The one builder of the parameter blocks the library hands the client: the
// attach and create blocks (DPB), the transaction block (TPB), the service
// attach block and requests (SPB) and the event blocks (EPB).
#pragma once

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fbquery::detail {

/// A kind of parameter block: it fixes the block's first bytes, the width of a
/// text's length, how a number is written and the code that refuses a value.
enum class BlockKind : unsigned char {
    /// isc_attach_database, isc_create_database: isc_dpb_version1; texts with a
    /// 1-byte length, numbers as a length byte 4 and 4 bytes; isc_bad_dpb_content.
    Database,
    /// isc_start_transaction, isc_start_multiple: isc_tpb_version3; as Database,
    /// refused with isc_bad_tpb_content.
    Transaction,
    /// isc_service_attach: isc_spb_version, isc_spb_current_version; as
    /// Database, refused with isc_bad_spb_form.
    ServiceAttach,
    /// isc_service_start: no first bytes (the action is the first tag); texts
    /// with a 2-byte length, numbers as 4 bytes alone; isc_bad_spb_form.
    ServiceRequest,
    /// isc_que_events: version 1, then counted names (no tags); isc_bad_epb_form.
    Events,
};

/// Bytes a block of `kind` starts with.
constexpr std::size_t blockHeaderSize(BlockKind kind)
{
    return kind == BlockKind::ServiceAttach ? 2 : kind == BlockKind::ServiceRequest ? 0 : 1;
}

/// Bytes of a text item of `length` bytes in a block of `kind` (of a counted
/// name and its count in an event block).
constexpr std::size_t textItemSize(BlockKind kind, std::size_t length)
{
    return kind == BlockKind::ServiceRequest ? 1 + 2 + length
           : kind == BlockKind::Events       ? 1 + length + 4
                                             : 1 + 1 + length;
}

/// Bytes of a four-byte number item in a block of `kind`.
constexpr std::size_t numberItemSize(BlockKind kind)
{
    return kind == BlockKind::ServiceRequest ? 1 + 4 : 1 + 1 + 4;
}

/**
 * @brief Lays a parameter block out item by item in storage it does not own,
 *        little-endian numbers and lengths, every length and the storage's end
 *        checked.
 *
 * A value its length cannot say, an item past the storage's end or an item the
 * kind has no room for refuses the block: nothing is cut short, nothing more is
 * written, every later call returns false and refused() tells the caller, who
 * reports refusal().
 */
class BlockBuilder {
public:
    /// Starts the block of `kind` in `capacity` bytes at `storage`; refused at
    /// once when its first bytes do not fit.
    BlockBuilder(BlockKind kind, char* storage, std::size_t capacity);
    /// As above, for the unsigned bytes of an event block.
    BlockBuilder(BlockKind kind, unsigned char* storage, std::size_t capacity);

    /// An item without a value: a transaction option, isc_spb_verbose, a
    /// service action. Not in an event block.
    bool tag(unsigned char item);
    /// The item, the value's length (1 byte; 2 in a ServiceRequest) and its
    /// bytes. Not in an event block.
    bool text(unsigned char item, std::string_view value);
    /// The item, a length byte 4 (not in a ServiceRequest) and the value's
    /// four bytes. Not in an event block.
    bool number(unsigned char item, std::uint32_t value);
    /// An event block's entry: the name's length byte, its bytes and the
    /// count's four bytes. Only in an event block.
    bool countedName(std::string_view name, std::uint32_t count);

    /// True once a value or an item was refused.
    bool refused() const { return refused_; }
    /// The code that reports a refused block of this kind.
    ISC_STATUS refusal() const;
    /// Bytes laid out so far.
    std::size_t length() const { return length_; }

private:
    /// False, and the block refused, when `bytes` more do not fit or it is
    /// refused already.
    bool room(std::size_t bytes);
    void put(unsigned char byte) { storage_[length_++] = byte; }
    void putLittleEndian(std::uint32_t value, int width);

    BlockKind kind_;
    unsigned char* storage_;
    std::size_t capacity_;
    std::size_t length_ = 0;
    bool refused_ = false;
};

}  // namespace fbquery::detail
