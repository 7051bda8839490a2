// ISO date and time text into ISC_DATE, ISC_TIME and ISC_TIMESTAMP.
#include "coding/iso_datetime.h"

#include "coding/calendar.h"

namespace fbquery {

namespace detail {
namespace {

/// The number the digits text[at, at + count) spell; -1 when one is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count)
{
    int number = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const auto digit = static_cast<unsigned>(text[i] - '0');
        if (digit > 9) {
            return -1;
        }
        number = number * 10 + static_cast<int>(digit);
    }
    return number;
}

/// The number two digits at `at` spell; -1 when one is not a digit.
int twoDigits(std::string_view text, std::size_t at) { return digits(text, at, 2); }

}  // namespace

bool parseIsoDate(std::string_view text, ISC_DATE& date)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    const int century = twoDigits(text, 0);
    const int yearOfCentury = twoDigits(text, 2);
    const int year = century < 0 || yearOfCentury < 0 ? -1 : century * 100 + yearOfCentury;
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > calendar::daysIn(year, month)) {
        return false;
    }
    // ISC_DATE counts days from 1858-11-17.
    date
        = static_cast<ISC_DATE>(calendar::daysFromCivil(year, month, day) + calendar::iscDateEpoch);
    return true;
}

bool parseIsoTime(std::string_view text, ISC_TIME& time)
{
    if (text.size() < 8 || text.size() == 9 || text.size() > 13 || text[2] != ':'
        || text[5] != ':') {
        return false;
    }
    const int hour = twoDigits(text, 0);
    const int minute = twoDigits(text, 3);
    const int second = twoDigits(text, 6);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return false;
    }
    // Up to four digits of a second: ISC_TIME counts ten-thousandths.
    int fraction = 0;
    if (text.size() > 8) {
        fraction = text[8] == '.' ? digits(text, 9, text.size() - 9) : -1;
        if (fraction < 0) {
            return false;
        }
        for (std::size_t places = text.size() - 9; places < 4; ++places) {
            fraction *= 10;
        }
    }
    time = static_cast<ISC_TIME>(((hour * 60 + minute) * 60 + second) * ISC_TIME_SECONDS_PRECISION
                                 + fraction);
    return true;
}

bool parseIsoTimestamp(std::string_view text, ISC_TIMESTAMP& timestamp)
{
    return text.size() > 11 && text[10] == ' '
           && parseIsoDate(text.substr(0, 10), timestamp.timestamp_date)
           && parseIsoTime(text.substr(11), timestamp.timestamp_time);
}

}  // namespace detail

}  // namespace fbquery
