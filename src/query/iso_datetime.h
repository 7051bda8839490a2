// The ISO text forms of dates and times, read into Firebird's own encodings;
// not installed. The binding sends such text in the marker's own type, which
// saves the engine parsing a literal (its costliest conversion): the value is
// the one Firebird's conversion of that literal gives. Any other form, and any
// value out of range, is left to the server.
#pragma once

#include <ibase.h>

#include <string_view>

namespace fbquery {

namespace query_internal {

/// "YYYY-MM-DD", year 0001 to 9999, a day the month has.
bool isoDate(std::string_view text, ISC_DATE& date);

/// "HH:MM:SS" with up to four digits of a second after a '.'.
bool isoTime(std::string_view text, ISC_TIME& time);

/// An isoDate, one blank, an isoTime.
bool isoTimestamp(std::string_view text, ISC_TIMESTAMP& timestamp);

}  // namespace query_internal

}  // namespace fbquery
