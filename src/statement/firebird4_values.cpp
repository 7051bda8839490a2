// Text and numbers of the Firebird 4 and 5 kinds, by src/coding/'s conversions.
#include "statement/firebird4_values.h"

#include "coding/decfloat_text.h"
#include "coding/firebird4_interface.h"
#include "coding/int128_text.h"
#include "coding/zoned_time_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace fbquery::detail {

namespace {

// Turns the raw bytes of an INT128, DECFLOAT or zoned time column into text, a double or a 64-bit
// integer. The functions that take a column clear bit 0 of sqltype, the nullable flag, and choose
// by the code that is left. None of them looks at the null indicator, so the caller must rule out
// NULL first. Doubles are read back from the text firebird4Text gives, except for an INT128 of
// scale 0, while int128Integer works on the binary value. Other kinds yield false, an empty string
// or width 0.
__extension__ using Signed128 = __int128;

/// The most characters of a zone's name in Firebird's time-zone database.
constexpr int longestZoneName = 32;

const unsigned char* bytesOf(const XSQLVAR& column)
{
    return reinterpret_cast<const unsigned char*>(column.sqldata);
}

Signed128 int128Value(const XSQLVAR& column)
{
    Signed128 value = 0;
    // Copied, since sqldata need not have the alignment that reading through a 16-byte integer
    // pointer requires.
    std::memcpy(&value, column.sqldata, sizeof value);
    return value;
}

/// The nearest double of Firebird's text of a number.
double nearestOfText(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view magnitude = negative ? text.substr(1) : text;
    if (magnitude == "NaN" || magnitude == "sNaN") {
        return std::numeric_limits<double>::quiet_NaN();
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Past the range, or below the least subnormal.
        const bool tiny = magnitude.find("E-") != std::string_view::npos;
        // On a range error from_chars leaves the value at 0, so the exponent's sign has to tell
        // the two cases apart: "1E+400" becomes infinity, "-1E-400" becomes -0.0.
        const double result = tiny ? 0.0 : HUGE_VAL;
        return negative ? -result : result;
    }
    return value;
}

}  // namespace

bool isFirebird4Code(int code)
{
    switch (code) {
    case sqlInt128:
    case sqlDecFloat16:
    case sqlDecFloat34:
    case sqlTimestampTz:
    case sqlTimeTz:
    case sqlTimestampTzEx:
    case sqlTimeTzEx: return true;
    default: return false;
    }
}

bool isFirebird4NumberCode(int code)
{
    return code == sqlInt128 || code == sqlDecFloat16 || code == sqlDecFloat34;
}

std::string firebird4Text(const XSQLVAR& column)
{
    const unsigned char* const value = bytesOf(column);
    switch (column.sqltype & ~1) {
    case sqlInt128: return int128Text(value, column.sqlscale);
    case sqlDecFloat16: return decFloat16Text(value);
    case sqlDecFloat34: return decFloat34Text(value);
    case sqlTimestampTz:
    case sqlTimestampTzEx: return zonedTimestampText(decodeZonedTimestamp(value));
    case sqlTimeTz:
    case sqlTimeTzEx: return zonedTimeText(decodeZonedTime(value));
    default: return std::string();
    }
}

bool firebird4Double(const XSQLVAR& column, double& value)
{
    const int code = column.sqltype & ~1;
    if (code == sqlInt128 && column.sqlscale == 0) {
        // Rounded once, to nearest.
        value = static_cast<double>(int128Value(column));
        return true;
    }
    if (!isFirebird4NumberCode(code)) {
        return false;
    }
    // A scaled INT128 goes through its text as well: 12345 at scale -2 is parsed from "123.45" and
    // rounded once, where converting and then dividing could round twice.
    value = nearestOfText(firebird4Text(column));
    return true;
}

bool int128Integer(const XSQLVAR& column, std::int64_t& value)
{
    if ((column.sqltype & ~1) != sqlInt128 || column.sqlscale > 0) {
        return false;
    }
    Signed128 whole = int128Value(column);
    // Drops one decimal place per turn, and only a zero: at scale -2, 1200 gives 12, while 1250
    // fails on its second digit. Negative values work too, as their remainder is merely non-zero.
    for (int place = 0; place > column.sqlscale; --place) {
        if (whole % 10 != 0) {
            return false;
        }
        whole /= 10;
    }
    // Checked before the cast, which would wrap 9223372036854775808 to a negative number.
    if (whole < std::numeric_limits<std::int64_t>::min()
        || whole > std::numeric_limits<std::int64_t>::max()) {
        return false;
    }
    value = static_cast<std::int64_t>(whole);
    return true;
}

int firebird4DisplayWidth(const XSQLVAR& column)
{
    switch (column.sqltype & ~1) {
    // A sign and 39 digits; with places, a point and a leading zero too
    // ("-0.<38 digits>"); a positive scale's zeros.
    case sqlInt128: return column.sqlscale < 0 ? 42 : 40 + column.sqlscale;
    // "-1.234567890123456E-383", "-1.<33 digits>E-6143".
    case sqlDecFloat16: return 23;
    case sqlDecFloat34: return 42;
    case sqlTimestampTz:
    // Local date and time, one separator and the zone: 57 characters, against 46 for a time alone.
    case sqlTimestampTzEx: return 24 + 1 + longestZoneName;
    case sqlTimeTz:
    case sqlTimeTzEx: return 13 + 1 + longestZoneName;
    default: return 0;
    }
}

}  // namespace fbquery::detail
