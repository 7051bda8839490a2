// The documented outcomes of a column's operations.
#include "oracle.h"

#include "reference_text.h"
#include "slot.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace fbquery;

namespace fuzz {
namespace {

using support::readSlot;

// The search stops at the bound, so bytes without a zero are taken whole and nothing behind them
// is read: "ab", a zero and "c" with bound 4 give "ab".
std::string cutAtZero(const char* bytes, std::size_t bound)
{
    const void* const zero = std::memchr(bytes, 0, bound);
    return std::string(bytes, zero != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
                                  : bound);
}

// A negative sqllen counts as 0. Cast directly, it would become a huge size.
std::size_t declaredLength(const XSQLVAR& column)
{
    return static_cast<std::size_t>(std::max<int>(column.sqllen, 0));
}

}  // namespace

std::string formatted(const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, or a negative number on error. A
    // result of 200 is cut to the 127 characters stored, and an error gives an empty string.
    return std::string(
        text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
}

std::string entryName(const char* bytes, short length)
{
    // One constant serves both names, which holds only while the two arrays have the same size.
    static_assert(sizeof XSQLVAR::sqlname == sizeof XSQLVAR::aliasname, "names of one size");
    constexpr int size = sizeof XSQLVAR::sqlname;
    return std::string(bytes, static_cast<std::size_t>(std::clamp<int>(length, 0, size)));
}

ValueForm valueForm(ColumnType type)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a kind added later. The return behind the switch answers values outside the enumeration.
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Varchar:
    case ColumnType::Timestamp:
    case ColumnType::Date:
    case ColumnType::Time:
    case ColumnType::Blob: return ValueForm::Text;
    case ColumnType::Short:
    case ColumnType::Long:
    case ColumnType::Int64: return ValueForm::Integer;
    case ColumnType::Float:
    case ColumnType::Double: return ValueForm::Floating;
    case ColumnType::Array:
    case ColumnType::Unknown: return ValueForm::None;
    }
    return ValueForm::None;
}

std::size_t laidOutSize(const XSQLVAR& column)
{
    const std::size_t length = declaredLength(column);
    // The 3 is the two-byte length word and one terminator: a VARYING column of sqllen 10 takes 13
    // bytes.
    return kindOf(column).type == ColumnType::Varchar ? length + 3 : length;
}

std::size_t varyingTerminator(const XSQLVAR& column)
{
    // With sqllen 10, a length word of 4 puts the terminator at offset 6, and one of 65535 at
    // offset 12, the last of the 13 bytes laid out. The word is read as unsigned, so large values
    // are cut rather than taken as negative.
    return 2
           + std::min<std::size_t>(readSlot<unsigned short>(column.sqldata),
                                   declaredLength(column));
}

std::int64_t slotInteger(const XSQLVAR& column)
{
    // Meant for integer kinds only: the default reads eight bytes for any code other than
    // SQL_SHORT and SQL_LONG.
    switch (kindOf(column).code) {
    case SQL_SHORT: return readSlot<ISC_SHORT>(column.sqldata);
    case SQL_LONG: return readSlot<ISC_LONG>(column.sqldata);
    default: return readSlot<ISC_INT64>(column.sqldata);
    }
}

std::string dateTimeText(const XSQLVAR& column)
{
    const ColumnType type = kindOf(column).type;
    std::tm fields{};
    if (type == ColumnType::Timestamp) {
        const auto stamp = readSlot<ISC_TIMESTAMP>(column.sqldata);
        isc_decode_timestamp(&stamp, &fields);
    } else if (type == ColumnType::Date) {
        const auto date = readSlot<ISC_DATE>(column.sqldata);
        isc_decode_sql_date(&date, &fields);
    } else {
        const auto time = readSlot<ISC_TIME>(column.sqldata);
        isc_decode_sql_time(&time, &fields);
    }
    // The fields are widened before 1 and 1900 are added, so the sums cannot overflow an int
    // whatever the decoder returned.
    const std::string date = formatted("%lld/%lld/%lld", static_cast<long long>(fields.tm_mday),
                                       static_cast<long long>(fields.tm_mon) + 1,
                                       static_cast<long long>(fields.tm_year) + 1900);
    const std::string time = formatted("%d:%d:%d", fields.tm_hour, fields.tm_min, fields.tm_sec);
    if (type == ColumnType::Timestamp) {
        return date + " " + time;
    }
    return type == ColumnType::Date ? date : time;
}

BlobOutcome expectedBlob(const Input& input)
{
    BlobOutcome outcome;
    if (input.openResult != 0) {
        outcome.word1 = input.openResult;
        return outcome;
    }
    for (const Segment& segment : input.segments) {
        // isc_segment reports that only a part of a segment was delivered. Its bytes count like a
        // full one's and are joined without a separator.
        if (segment.result == 0 || segment.result == isc_segment) {
            outcome.text += segment.bytes;
            continue;
        }
        if (segment.result != isc_segstr_eof) {
            // A failed read still yields what arrived before it.
            outcome.value = true;
            outcome.word1 = segment.result;
            return outcome;
        }
        // Running out of segments has the same effect as an explicit end of blob, and both go on
        // to the close.
        break;
    }
    // A failing close takes the value away although every byte was read, and its code ends up in
    // status word 1.
    outcome.value = input.closeResult == 0;
    outcome.word1 = input.closeResult;
    return outcome;
}

TextOutcome expectedText(const XSQLVAR& column, const Input& input)
{
    const ColumnType type = kindOf(column).type;
    TextOutcome outcome;
    if (type == ColumnType::Text) {
        outcome.value = true;
        outcome.text = cutAtZero(column.sqldata, declaredLength(column));
    } else if (type == ColumnType::Varchar) {
        outcome.value = true;
        // The 2 skips the length word, and taking it off the terminator's offset leaves the text's
        // length.
        outcome.text = cutAtZero(column.sqldata + 2, varyingTerminator(column) - 2);
    } else if (type == ColumnType::Timestamp || type == ColumnType::Date
               || type == ColumnType::Time) {
        outcome.value = true;
        outcome.text = dateTimeText(column);
    } else if (type == ColumnType::Blob) {
        const BlobOutcome blob = expectedBlob(input);
        outcome.value = blob.value;
        // A blob with a zero byte inside is expected only up to that byte, like the other texts.
        outcome.text = cutAtZero(blob.text.data(), blob.text.size());
    }
    return outcome;
}

std::string expectedNumberText(const XSQLVAR& column, double scaled)
{
    const ColumnType type = kindOf(column).type;
    if (type == ColumnType::Float) {
        // The float is widened exactly, so 21 digits show its stored value: 0.1f gives
        // 0.100000001490116119385.
        return support::printfFloating(static_cast<double>(readSlot<float>(column.sqldata)));
    }
    if (type == ColumnType::Double) {
        return support::printfFloating(readSlot<double>(column.sqldata));
    }
    return column.sqlscale >= 0 ? support::printfInteger(slotInteger(column))
                                : support::printfFloating(scaled);
}

}  // namespace fuzz
