// Day-first date, time and timestamp text through the client's decoders.
#include "query/query_internal.h"

#include "coding/number_text.h"

#include <ctime>

namespace fbquery {

using detail::readSlot;

namespace {

// Six numbers of at most 11 characters and five separators.
constexpr std::size_t dateTimeTextRoom = 6 * 11 + 5;

/// integerText() of number, with a short path for the one or two digits that
/// every field but the year has in a real date or time.
char* appendNumber(char* out, int number, char separator)
{
    if (number >= 0 && number < 10) {
        *out++ = static_cast<char>('0' + number);
    } else if (number >= 10 && number < 100) {
        out[0] = static_cast<char>('0' + number / 10);
        out[1] = static_cast<char>('0' + number % 10);
        out += 2;
    } else {
        out = detail::integerText(number, out);
    }
    if (separator != '\0') {
        *out++ = separator;
    }
    return out;
}

char* appendDate(char* out, const std::tm& fields, char separator)
{
    out = appendNumber(out, fields.tm_mday, '/');
    out = appendNumber(out, fields.tm_mon + 1, '/');
    return appendNumber(out, fields.tm_year + 1900, separator);
}

char* appendTime(char* out, const std::tm& fields)
{
    out = appendNumber(out, fields.tm_hour, ':');
    out = appendNumber(out, fields.tm_min, ':');
    return appendNumber(out, fields.tm_sec, '\0');
}

}  // namespace

const char* Query::timestampText(XSQLVAR* column)
{
    lastLength = 24;
    auto stamp = readSlot<ISC_TIMESTAMP>(column->sqldata);
    std::tm fields{};
    isc_decode_timestamp(&stamp, &fields);
    char text[dateTimeTextRoom];
    char* end = appendDate(text, fields, ' ');
    end = appendTime(end, fields);
    convertedText.assign(text, end);
    return convertedText.c_str();
}

const char* Query::dateText(XSQLVAR* column)
{
    lastLength = 10;
    auto date = readSlot<ISC_DATE>(column->sqldata);
    std::tm fields{};
    isc_decode_sql_date(&date, &fields);
    char text[dateTimeTextRoom];
    char* const end = appendDate(text, fields, '\0');
    convertedText.assign(text, end);
    return convertedText.c_str();
}

const char* Query::timeText(XSQLVAR* column)
{
    lastLength = 13;
    auto time = readSlot<ISC_TIME>(column->sqldata);
    std::tm fields{};
    isc_decode_sql_time(&time, &fields);
    char text[dateTimeTextRoom];
    char* const end = appendTime(text, fields);
    convertedText.assign(text, end);
    return convertedText.c_str();
}

}  // namespace fbquery
