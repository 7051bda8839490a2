// A Parameter's text: inline when short, in a block of its own otherwise.
#include <fbquery/parameter.h>

#include <cstring>

namespace fbquery {

Parameter::Parameter(const char* text) : kind_(text != nullptr ? Kind::Text : Kind::Null)
{
    if (text != nullptr) {
        holdText(text);
    }
}

Parameter::Parameter(std::string_view text) : kind_(Kind::Text) { holdText(text); }

Parameter::Parameter(const Parameter& other)
    : kind_(other.kind_), integer_(other.integer_), real_(other.real_), source_(other.source_)
{
    if (other.text_ == other.inline_) {
        // The whole array at once, which compiles to a few moves.
        size_ = other.size_;
        std::memcpy(inline_, other.inline_, inlineText);
    } else {
        holdText(std::string_view(other.text_, other.size_));
    }
}

Parameter::Parameter(Parameter&& other) noexcept
    : kind_(other.kind_), integer_(other.integer_), real_(other.real_), source_(other.source_)
{
    takeText(other);
}

Parameter& Parameter::operator=(const Parameter& other)
{
    if (this == &other) {
        return *this;
    }
    // Taken before anything changes, so that a failing new leaves this one as it was.
    char* const storage = other.size_ <= inlineText ? inline_ : new char[other.size_];
    releaseText();
    text_ = storage;
    size_ = other.size_;
    if (size_ > 0) {
        std::memcpy(text_, other.text_, size_);
    }
    kind_ = other.kind_;
    integer_ = other.integer_;
    real_ = other.real_;
    source_ = other.source_;
    return *this;
}

Parameter& Parameter::operator=(Parameter&& other) noexcept
{
    if (this != &other) {
        releaseText();
        takeText(other);
        kind_ = other.kind_;
        integer_ = other.integer_;
        real_ = other.real_;
        source_ = other.source_;
    }
    return *this;
}

Parameter::~Parameter() { releaseText(); }

void Parameter::holdText(std::string_view text)
{
    text_ = text.size() <= inlineText ? inline_ : new char[text.size()];
    size_ = text.size();
    if (size_ > 0) {
        std::memcpy(text_, text.data(), size_);
    }
}

void Parameter::takeText(Parameter& other) noexcept
{
    if (other.text_ == other.inline_) {
        text_ = inline_;
        size_ = other.size_;
        std::memcpy(inline_, other.inline_, inlineText);
    } else {
        // A block of its own changes hands.
        text_ = other.text_;
        size_ = other.size_;
        other.text_ = other.inline_;
        other.size_ = 0;
    }
}

void Parameter::releaseText() noexcept
{
    if (text_ != inline_) {
        delete[] text_;
    }
    text_ = inline_;
    size_ = 0;
}

}  // namespace fbquery
