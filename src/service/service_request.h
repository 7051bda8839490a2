// The parameter blocks of the service manager: the attach block and the
// request of one action; not installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fbquery::detail {

/// Longest text the attach block holds: its lengths are one byte.
inline constexpr std::size_t maxAttachText = 255;
/// Longest text an action's request holds: its lengths are two bytes.
inline constexpr std::size_t maxRequestText = 65535;

/// The attach block (version 2) with user name and password; false when one
/// is longer than maxAttachText.
bool attachBlock(const std::string& user, const std::string& password, std::vector<char>& block);

/// An action's request: the action byte, then items appended in order.
class ServiceRequest {
public:
    explicit ServiceRequest(char action) : bytes_{action} {}

    /// A text item with a two-byte length; false when it is too long.
    bool text(char item, const std::string& value);
    /// A four-byte number item (little-endian).
    void number(char item, std::uint32_t value);
    /// An item without a value.
    void flag(char item) { bytes_.push_back(item); }

    const std::vector<char>& bytes() const { return bytes_; }

private:
    std::vector<char> bytes_;
};

}  // namespace fbquery::detail
