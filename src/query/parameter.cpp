// A Parameter's value: text inline when short, in a block of its own otherwise;
// dates, times and decimals checked and kept in Firebird's encodings.
#include <fbquery/parameter.h>

#include "coding/value_encoding.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace fbquery {

// Builds, copies and moves a parameter value held as a kind, a few numeric fields and a text. Text
// of up to inlineText bytes sits inside the object and longer text in a heap block it owns; text_
// pointing at inline_ tells which, so the pointer is never copied blindly between objects.
// Constructors fill the text through holdText() or takeText(), and assignments release the old
// text first.
Parameter::Parameter(const char* text) : kind_(text != nullptr ? Kind::Text : Kind::Null)
{
    if (text != nullptr) {
        holdText(text);
    }
}

Parameter::Parameter(std::string_view text) : kind_(Kind::Text) { holdText(text); }

Parameter::Parameter(unsigned long long value) : kind_(Kind::Integer)
{
    // One past the limit, 9223372036854775808, would turn negative in the conversion below.
    if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
        throw std::range_error("the parameter " + std::to_string(value)
                               + " is past the 64-bit signed range of Firebird's integers");
    }
    integer_ = static_cast<long long>(value);
}

Parameter::Parameter(const Date& value) : kind_(Kind::Date), integer_(detail::encodeDate(value)) {}

Parameter::Parameter(const Time& value) : kind_(Kind::Time), integer_(detail::encodeTime(value)) {}

Parameter::Parameter(const Timestamp& value) : kind_(Kind::Timestamp)
{
    const ISC_TIMESTAMP stamp = detail::encodeTimestamp(value);
    integer_ = stamp.timestamp_date;
    // The time counts ten-thousandths of a second, under 864000000 for a day, so it fits a signed
    // 32-bit field.
    scaleOrTime_ = static_cast<std::int32_t>(stamp.timestamp_time);
}

Parameter::Parameter(const Decimal& value) : kind_(Kind::Decimal), integer_(value.units)
{
    detail::checkDecimal(value);
    // Trailing zeros past the most places Firebird's numbers have change nothing.
    int scale = value.scale;
    // With units 1500 and a scale two past the limit, two divisions leave 15 at the limit; 1501
    // keeps its last digit and is refused. Zero divides at every step and ends with scale 0.
    while (scale > detail::maxDecimalScale && integer_ % 10 == 0) {
        integer_ /= 10;
        --scale;
    }
    if (scale > detail::maxDecimalScale && integer_ != 0) {
        throw std::range_error("the parameter " + toText(value) + " has more than "
                               + std::to_string(detail::maxDecimalScale)
                               + " places, the most that Firebird's numbers have");
    }
    scaleOrTime_ = integer_ == 0 ? 0 : scale;
}

Parameter::Parameter(const Parameter& other)
    : kind_(other.kind_), scaleOrTime_(other.scaleOrTime_), integer_(other.integer_),
      real_(other.real_), source_(other.source_)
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
    : kind_(other.kind_), scaleOrTime_(other.scaleOrTime_), integer_(other.integer_),
      real_(other.real_), source_(other.source_)
{
    // A source with a heap block is left with empty text, one with inline text keeps it; its kind
    // and numbers stay in both cases.
    takeText(other);
}

Parameter& Parameter::operator=(const Parameter& other)
{
    // Without this, releasing the old text would destroy the source before it is copied.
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
    copyValue(other);
    return *this;
}

// Leaves out the text, whose pointer may lead into the other object or to a block that it owns.
void Parameter::copyValue(const Parameter& other) noexcept
{
    kind_ = other.kind_;
    scaleOrTime_ = other.scaleOrTime_;
    integer_ = other.integer_;
    real_ = other.real_;
    source_ = other.source_;
}

Parameter& Parameter::operator=(Parameter&& other) noexcept
{
    if (this != &other) {
        releaseText();
        takeText(other);
        copyValue(other);
    }
    return *this;
}

Parameter::~Parameter() { releaseText(); }

// Releases nothing, so it may only be called while no block is owned, as in the constructors. Text
// of exactly inlineText bytes still stays inline, and no terminator is added.
void Parameter::holdText(std::string_view text)
{
    text_ = text.size() <= inlineText ? inline_ : new char[text.size()];
    size_ = text.size();
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (size_ > 0) {
        std::memcpy(text_, text.data(), size_);
    }
}

// Expects this object to own no block, or that block would leak.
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
        // Pointed back at its own array, so that only one of the two destructors frees the block.
        other.text_ = other.inline_;
        other.size_ = 0;
    }
}

void Parameter::releaseText() noexcept
{
    if (text_ != inline_) {
        delete[] text_;
    }
    // Back to the empty inline state, so that a repeated call frees nothing twice.
    text_ = inline_;
    size_ = 0;
}

}  // namespace fbquery
