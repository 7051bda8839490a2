// Parameter blocks laid out item by item, each length and the storage's end checked.
#include "parameter_block/block_builder.h"

#include <cstring>

namespace fbquery::detail {

namespace {

/// The first byte of an event block (EPB_version1).
constexpr unsigned char eventBlockVersion = 1;

/// The longest value a length of `width` bytes says.
constexpr std::size_t longestValue(int width) { return width == 1 ? 0xFF : 0xFFFF; }

}  // namespace

BlockBuilder::BlockBuilder(BlockKind kind, char* storage, std::size_t capacity)
    : BlockBuilder(kind, reinterpret_cast<unsigned char*>(storage), capacity)
{}

BlockBuilder::BlockBuilder(BlockKind kind, unsigned char* storage, std::size_t capacity)
    : kind_(kind), storage_(storage), capacity_(capacity)
{
    // A failed check leaves refused_ set, so an object built on too little storage is still
    // usable: each later item returns false and writes nothing. A ServiceRequest needs 0 bytes
    // here and passes even with no capacity.
    if (!room(blockHeaderSize(kind))) {
        return;
    }
    switch (kind) {
    case BlockKind::Database: put(isc_dpb_version1); break;
    case BlockKind::Transaction: put(isc_tpb_version3); break;
    case BlockKind::ServiceAttach:
        put(isc_spb_version);
        put(isc_spb_current_version);
        break;
    case BlockKind::ServiceRequest: break;
    case BlockKind::Events: put(eventBlockVersion); break;
    }
}

bool BlockBuilder::tag(unsigned char item)
{
    // Setting refused_ is enough, because room() below tests it first and returns false before a
    // byte is written.
    if (kind_ == BlockKind::Events) {
        refused_ = true;
    }
    if (!room(1)) {
        return false;
    }
    put(item);
    return true;
}

bool BlockBuilder::text(unsigned char item, std::string_view value)
{
    const int width = kind_ == BlockKind::ServiceRequest ? 2 : 1;
    // With width 1 a value of 255 bytes passes and one of 256 is refused; a ServiceRequest takes
    // up to 65535.
    if (kind_ == BlockKind::Events || value.size() > longestValue(width)) {
        refused_ = true;
    }
    // The whole item is checked before its first byte, so a refusal never leaves half an item
    // behind. Five bytes of text need 7 in a Database block and 8 in a ServiceRequest.
    if (!room(textItemSize(kind_, value.size()))) {
        return false;
    }
    put(item);
    putLittleEndian(static_cast<std::uint32_t>(value.size()), width);
    std::memcpy(storage_ + length_, value.data(), value.size());
    length_ += value.size();
    return true;
}

bool BlockBuilder::number(unsigned char item, std::uint32_t value)
{
    if (kind_ == BlockKind::Events) {
        refused_ = true;
    }
    if (!room(numberItemSize(kind_))) {
        return false;
    }
    put(item);
    if (kind_ != BlockKind::ServiceRequest) {
        put(4);
    }
    putLittleEndian(value, 4);
    return true;
}

bool BlockBuilder::countedName(std::string_view name, std::uint32_t count)
{
    if (kind_ != BlockKind::Events || name.size() > longestValue(1)) {
        refused_ = true;
    }
    if (!room(textItemSize(BlockKind::Events, name.size()))) {
        return false;
    }
    // The cast loses nothing, since names over 255 bytes were refused above.
    put(static_cast<unsigned char>(name.size()));
    std::memcpy(storage_ + length_, name.data(), name.size());
    length_ += name.size();
    putLittleEndian(count, 4);
    return true;
}

ISC_STATUS BlockBuilder::refusal() const
{
    switch (kind_) {
    case BlockKind::Database: return isc_bad_dpb_content;
    case BlockKind::Transaction: return isc_bad_tpb_content;
    case BlockKind::ServiceAttach:
    case BlockKind::ServiceRequest: return isc_bad_spb_form;
    case BlockKind::Events: return isc_bad_epb_form;
    }
    return isc_random;
}

bool BlockBuilder::room(std::size_t bytes)
{
    // length_ never passes capacity_, so the subtraction cannot wrap, as a sum of length_ and a
    // huge `bytes` could.
    if (refused_ || bytes > capacity_ - length_) {
        refused_ = true;
        return false;
    }
    return true;
}

// Neither this nor put() checks the storage's end; callers must have passed room() for these
// bytes.
void BlockBuilder::putLittleEndian(std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        // Lowest byte first: 0x0102 with width 2 is written as 02 01.
        put(static_cast<unsigned char>((value >> (8 * i)) & 0xFFu));
    }
}

}  // namespace fbquery::detail
