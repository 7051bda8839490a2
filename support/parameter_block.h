/**
 * @file parameter_block.h
 * @brief Database parameter blocks for isc_attach_database, built item by item.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace support {

/// A parameter block: isc_dpb_version1, then the items in the order added.
class ParameterBlock {
public:
    ParameterBlock();

    /// A text item such as isc_dpb_user_name: item, length byte, bytes (at most 255).
    ParameterBlock& text(unsigned char item, std::string_view value);
    /// A 4-byte integer item such as isc_dpb_sweep_interval: item, 4, the value
    /// least significant byte first, as the client reads it.
    ParameterBlock& integer(unsigned char item, std::uint32_t value);

    const std::string& bytes() const { return bytes_; }
    /// The bytes as the seam captures them (faults::lastDpb).
    std::vector<unsigned char> unsignedBytes() const;

private:
    std::string bytes_;
};

/// The block of a plain attachment: user name and password.
ParameterBlock userBlock(std::string_view user, std::string_view password);

}  // namespace support
