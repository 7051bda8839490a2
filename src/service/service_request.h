// The parameter blocks of the service manager: the attach block and the
// request of one action, both laid out by the one block builder; not installed.
#pragma once

#include "parameter_block/block_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fbquery::detail {

/// Longest text the attach block holds, and longest service name: their
/// lengths are one byte.
inline constexpr std::size_t maxAttachText = 255;
/// Longest text an action's request holds: its lengths are two bytes.
inline constexpr std::size_t maxRequestText = 65535;

/// The attach block at its longest: its version bytes, user name, password
/// and the UTF-8 flag.
inline constexpr std::size_t longestAttachSpb
    = blockHeaderSize(BlockKind::ServiceAttach)
      + 2 * textItemSize(BlockKind::ServiceAttach, maxAttachText)
      + textItemSize(BlockKind::ServiceAttach, 0);

/// Lays out the attach block (version 2) with user name and password in
/// `block`, and isc_spb_utf8_filename (an empty value): the requests' texts
/// are UTF-8. Its length, or 0 when a text is longer than maxAttachText.
std::size_t attachBlock(const std::string& user, const std::string& password,
                        char (&block)[longestAttachSpb]);

/// An action's request: the action byte, then items appended in order; a
/// value too long for its item, or a request over 65535 bytes, refuses the
/// request (isc_bad_spb_form).
class ServiceRequest {
public:
    explicit ServiceRequest(unsigned char action);
    ServiceRequest(const ServiceRequest&) = delete;
    ServiceRequest& operator=(const ServiceRequest&) = delete;

    /// A text item with a two-byte length; false when it is too long.
    bool text(unsigned char item, const std::string& value) { return block_.text(item, value); }
    /// A four-byte number item (little-endian).
    bool number(unsigned char item, std::uint32_t value) { return block_.number(item, value); }
    /// An item without a value.
    bool flag(unsigned char item) { return block_.tag(item); }

    /// True once an item was refused: the request must not be sent.
    bool refused() const { return block_.refused(); }
    const char* data() const { return bytes_.data(); }
    unsigned short length() const { return static_cast<unsigned short>(block_.length()); }

private:
    /// The longest request isc_service_start takes: its length is 16 bits.
    static constexpr std::size_t capacity = 65535;

    std::vector<char> bytes_;
    BlockBuilder block_;
};

}  // namespace fbquery::detail
