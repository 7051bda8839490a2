// Database parameter blocks.
#include "parameter_block.h"

#include <ibase.h>

namespace support {

// Builds a parameter block as one growing byte string: the version byte comes first, each item is
// appended behind it, and the returned reference lets calls be chained, as userBlock does.
ParameterBlock::ParameterBlock() : bytes_(1, static_cast<char>(isc_dpb_version1)) {}

ParameterBlock& ParameterBlock::text(unsigned char item, std::string_view value)
{
    bytes_ += static_cast<char>(item);
    // The length has a single byte, hence the limit of 255: a size of 256 would be written as 0.
    bytes_ += static_cast<char>(static_cast<unsigned char>(value.size()));
    bytes_ += value;
    return *this;
}

ParameterBlock& ParameterBlock::integer(unsigned char item, std::uint32_t value)
{
    bytes_ += static_cast<char>(item);
    bytes_ += static_cast<char>(4);
    // Shifting makes the byte order independent of the host's: 0x01020304 is appended as 04 03 02
    // 01.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_ += static_cast<char>(static_cast<unsigned char>((value >> shift) & 0xFFu));
    }
    return *this;
}

std::vector<unsigned char> ParameterBlock::unsignedBytes() const
{
    return std::vector<unsigned char>(bytes_.begin(), bytes_.end());
}

ParameterBlock userBlock(std::string_view user, std::string_view password)
{
    ParameterBlock block;
    block.text(isc_dpb_user_name, user).text(isc_dpb_password, password);
    return block;
}

}  // namespace support
