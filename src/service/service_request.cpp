#include "service/service_request.h"

#include <ibase.h>

namespace fbquery::detail {
namespace {

void appendLittleEndian(std::vector<char>& bytes, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

}  // namespace

bool attachBlock(const std::string& user, const std::string& password, std::vector<char>& block)
{
    if (user.size() > maxAttachText || password.size() > maxAttachText) {
        return false;
    }
    block = {isc_spb_version, isc_spb_current_version};
    const auto append = [&block](char item, const std::string& value) {
        block.push_back(item);
        block.push_back(static_cast<char>(value.size()));
        block.insert(block.end(), value.begin(), value.end());
    };
    append(isc_spb_user_name, user);
    append(isc_spb_password, password);
    return true;
}

bool ServiceRequest::text(char item, const std::string& value)
{
    if (value.size() > maxRequestText) {
        return false;
    }
    bytes_.push_back(item);
    appendLittleEndian(bytes_, static_cast<std::uint32_t>(value.size()), 2);
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return true;
}

void ServiceRequest::number(char item, std::uint32_t value)
{
    bytes_.push_back(item);
    appendLittleEndian(bytes_, value, 4);
}

}  // namespace fbquery::detail
