// The ISO text forms of dates and times, read into Firebird's own encodings;
// not installed. The binding sends such text in the marker's own type, which
// saves the engine parsing a literal (its costliest conversion): the value is
// the one Firebird's conversion of that literal gives. Any other form, and any
// value out of range, is left to the server.
#pragma once

#include <ibase.h>

#include <string_view>

namespace fbquery {

namespace detail {

/// "YYYY-MM-DD", year 0001 to 9999, a day the month has.
bool parseIsoDate(std::string_view text, ISC_DATE& date);

/// "HH:MM:SS" with up to four digits of a second after a '.'.
bool parseIsoTime(std::string_view text, ISC_TIME& time);

/// A parseIsoDate text, one blank, a parseIsoTime text.
bool parseIsoTimestamp(std::string_view text, ISC_TIMESTAMP& timestamp);

}  // namespace detail

}  // namespace fbquery
