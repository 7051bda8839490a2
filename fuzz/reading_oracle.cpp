// The documented outcomes of the calls that read what a row really holds.
#include "reading_oracle.h"

#include "check.h"
#include "oracle.h"
#include "reference_text.h"
#include "slot.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>

using namespace fbquery;

namespace fuzz {
namespace {

using support::readSlot;

// The low bit of sqltype is the nullable flag, so 453 and 452 both give 452, SQL_TEXT. The
// switches below depend on this, as their case labels are the even codes.
int typeCode(const XSQLVAR& column) { return column.sqltype & ~1; }

/// The days from 0001-01-01 to 9999-12-31, on which docs/reading.md says text()'s
/// dates match the client's decoder.
constexpr ISC_DATE firstDecodedDay = -678575;
// Both ends are inclusive. ISC_DATE counts from 1858-11-17 as day 0, hence the negative first day.
constexpr ISC_DATE lastDecodedDay = 2973483;

/// YYYY-MM-DD of the client's decoder, for a day in its range.
std::optional<std::string> isoDate(ISC_DATE date)
{
    if (date < firstDecodedDay || date > lastDecodedDay) {
        // No expectation exists outside the range, so the callers accept whatever date part text
        // gives there.
        return std::nullopt;
    }
    std::tm fields{};
    isc_decode_sql_date(&date, &fields);
    // std::tm counts years from 1900 and months from 0: day 0 decodes to tm_year -42 and tm_mon
    // 10, which gives 1858-11-17.
    return formatted("%04d-%02d-%02d", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
}

/// HH:MM:SS.ffff of ten-thousandths of a second; hours past 99 take more digits.
std::string isoTime(ISC_TIME time)
{
    const unsigned units = time;
    // An hour is 36000000 units, a minute 600000 and a second 10000. For 452967890 that gives 12,
    // 754 % 60 = 34, 45296 % 60 = 56 and the rest 7890: 12:34:56.7890. The hours are not reduced
    // modulo 24.
    return formatted("%02u:%02u:%02u.%04u", units / 36000000, units / 600000 % 60,
                     units / 10000 % 60, units % 10000);
}

const char* sameText(const std::string& text, const std::string& expected, const char* fault)
{
    return text == expected ? nullptr : fault;
}

// Expects one of the three date and time kinds, since every code other than DATE and TIME is read
// as a TIMESTAMP.
const char* dateTimeFault(const XSQLVAR& column, const std::string& text)
{
    switch (typeCode(column)) {
    case SQL_TYPE_DATE: {
        const std::optional<std::string> date = isoDate(readSlot<ISC_DATE>(column.sqldata));
        return !date || text == *date ? nullptr : "text of a DATE is not the decoder's YYYY-MM-DD";
    }
    case SQL_TYPE_TIME:
        return sameText(text, isoTime(readSlot<ISC_TIME>(column.sqldata)),
                        "text of a TIME is not HH:MM:SS.ffff");
    default: {  // SQL_TIMESTAMP
        const auto stamp = readSlot<ISC_TIMESTAMP>(column.sqldata);
        const std::string time = " " + isoTime(stamp.timestamp_time);
        const std::optional<std::string> date = isoDate(stamp.timestamp_date);
        // The time part is checked even when the date is outside the decoder's range. The size
        // comparison comes first so that the subtraction cannot wrap on a text shorter than the
        // time. The leading space in `time` makes the separator part of the match.
        const bool endsWithTime
            = text.size() >= time.size()
              && text.compare(text.size() - time.size(), time.size(), time) == 0;
        return endsWithTime && (!date || text == *date + time)
                   ? nullptr
                   : "text of a TIMESTAMP is not YYYY-MM-DD HH:MM:SS.ffff";
    }
    }
}

/// The exact decimal of stored * 10^scale: base 10 at scale 0; for a negative
/// scale exactly -scale digits after the point and one digit at least before
/// it; for a positive one (lossless_text.h: Firebird gives none) zeros behind.
std::string exactDecimal(std::int64_t stored, int scale)
{
    // The sign is taken off the printed digits rather than by negating `stored`, which would
    // overflow for the smallest 64-bit value.
    std::string digits = support::printfInteger(stored);
    const bool negative = stored < 0;
    if (negative) {
        digits.erase(0, 1);
    }
    // Zero gets no zeros behind it: 7 at scale 2 becomes 700, while 0 stays 0.
    if (scale > 0 && stored != 0) {
        digits.append(static_cast<std::size_t>(scale), '0');
    }
    if (scale < 0) {
        const auto places = static_cast<std::size_t>(-scale);
        // Pads to one digit more than the places, so that a digit is left before the point. For -5
        // at scale -2, "5" becomes "005", then "0.05", and the sign makes it "-0.05". With equal
        // lengths, 25 at scale -2, one zero is added: "0.25".
        if (digits.size() <= places) {
            digits.insert(0, places + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - places, 1, '.');
    }
    return negative ? "-" + digits : digits;
}

/// inf, -inf and nan (any sign) as Firebird writes them; every other value
/// reads back through std::from_chars to the same bits.
template <typename Floating>
const char* floatingFault(Floating value, const std::string& text)
{
    // Tested before the round trip, because the text nan carries neither the sign nor the payload
    // bits of the value.
    if (std::isnan(value)) {
        return text == "nan" ? nullptr : "text of a NaN is not nan";
    }
    if (std::isinf(value)) {
        return text == (value < 0 ? "-inf" : "inf") ? nullptr
                                                    : "text of an infinity is not inf or -inf";
    }
    Floating back{};
    const char* const end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, back);
    // Stopping short of the end fails, so "1.5x" is refused although 1.5 was read. Comparing bits
    // instead of values keeps -0.0 apart from 0.0.
    return read.ec == std::errc{} && read.ptr == end && sameBits(back, value)
               ? nullptr
               : "text of a floating value does not read back to its bits";
}

}  // namespace

// Both conditions are needed: with indicator -1, sqltype 453 is NULL but 452 is not, as its column
// is not nullable.
bool documentedNull(const Input& input) { return (input.sqltype & 1) != 0 && input.indicator < 0; }

bool documentedBoolean(const XSQLVAR& column, const Input& input)
{
    // NULL is settled first, so whatever bytes the slot holds do not count.
    if (documentedNull(input)) {
        return false;
    }
    if (typeCode(column) == SQL_BOOLEAN) {
        return readSlot<FB_BOOLEAN>(column.sqldata) != 0;
    }
    const ColumnType type = kindOf(column).type;
    switch (valueForm(type)) {
    // The scale is not needed, as it cannot turn a nonzero number into zero: 5 at scale -2 is
    // true.
    case ValueForm::Integer: return slotInteger(column) != 0;
    // NaN is not zero.
    case ValueForm::Floating:
        return type == ColumnType::Float ? readSlot<float>(column.sqldata) != 0.0f
                                         : readSlot<double>(column.sqldata) != 0.0;
    case ValueForm::Text:
    case ValueForm::None: return false;
    }
    return false;
}

std::string documentedLabel(const XSQLVAR& column)
{
    const std::string alias = entryName(column.aliasname, column.aliasname_length);
    // Falls back when the extracted alias is empty; with both names empty the expected label is
    // empty too.
    return alias.empty() ? entryName(column.sqlname, column.sqlname_length) : alias;
}

TextEnding documentedTextEnding(const XSQLVAR& column, const Input& input)
{
    // NULL takes precedence over the kind, so a NULL column of a kind text cannot read is still
    // expected to give std::nullopt, not an exception.
    if (documentedNull(input)) {
        return TextEnding::Null;
    }
    if (typeCode(column) == SQL_BOOLEAN) {
        return TextEnding::Value;
    }
    const ColumnType type = kindOf(column).type;
    if (type == ColumnType::Blob) {
        const BlobOutcome blob = expectedBlob(input);
        // Having bytes is not enough: a nonzero status word 1 makes the blob Unreadable, so a
        // partly read text is never accepted as its value.
        return blob.value && blob.word1 == 0 ? TextEnding::Value : TextEnding::Unreadable;
    }
    return valueForm(type) == ValueForm::None ? TextEnding::NoText : TextEnding::Value;
}

// Returns a null pointer when the text is right, otherwise the message to fail with. Meant for a
// column whose expected ending is Value, because it reads the slot without looking at the
// indicator.
const char* textFault(const XSQLVAR& column, const Input& input, const std::string& text)
{
    const char* const slot = column.sqldata;
    switch (typeCode(column)) {
    case SQL_TEXT:
        // A negative sqllen counts as 0; cast directly to std::size_t it would become a huge
        // length. Trailing blanks belong to the expected text.
        return sameText(
            text, std::string(slot, static_cast<std::size_t>(std::max<int>(column.sqllen, 0))),
            "text of a CHAR is not its sqllen bytes");
    case SQL_VARYING:
        // The terminator's offset counts from the start of the slot, including the two length
        // bytes: offset 7 means 5 bytes of text from slot + 2.
        return sameText(text, std::string(slot + 2, varyingTerminator(column) - 2),
                        "text of a VARCHAR is not its bytes up to the clamped length");
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return sameText(text, exactDecimal(slotInteger(column), column.sqlscale),
                        column.sqlscale < 0 ? "text of a scaled integer is not its exact decimal "
                                              "with -scale digits after the point"
                                            : "text of an integer is not its base-10 text");
    case SQL_FLOAT: return floatingFault(readSlot<float>(slot), text);
    case SQL_DOUBLE: return floatingFault(readSlot<double>(slot), text);
    case SQL_BOOLEAN:
        return sameText(text, readSlot<FB_BOOLEAN>(slot) != 0 ? "true" : "false",
                        "text of a BOOLEAN is not true or false as stored");
    case SQL_BLOB:
        // The expectation comes from the input's blob answers, as the slot itself holds only the
        // blob's id.
        return sameText(text, expectedBlob(input).text,
                        "text of a blob is not every byte of its segments");
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: return dateTimeFault(column, text);
    default: return "text gave a value for a kind it cannot read";
    }
}

// Looks for the code as a number of its own: for 452, neither 1452, 4520 nor -452 counts.
bool namesTypeCode(const char* message, const XSQLVAR& column)
{
    const std::string code = std::to_string(typeCode(column));
    const std::string text = message;
    // Goes on after a rejected match, so "1452, 452" is still accepted for its second number.
    for (std::size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1)) {
        const std::size_t end = at + code.size();
        const bool startsNumber = at == 0
                                  || (std::isdigit(static_cast<unsigned char>(text[at - 1])) == 0
                                      && text[at - 1] != '-');
        const bool endsNumber
            = end == text.size() || std::isdigit(static_cast<unsigned char>(text[end])) == 0;
        if (startsNumber && endsNumber) {
            return true;
        }
    }
    return false;
}

}  // namespace fuzz
