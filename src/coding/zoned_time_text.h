// TIME and TIMESTAMP WITH TIME ZONE (and their EXTENDED forms) as the local
// time in the value's zone and the zone's name, from the client's own
// conversions (ClientUtilities: Firebird's time-zone database, not one of
// ours), and the text the server writes of them:
// "2024-06-01 12:34:56.7890 America/New_York", "12:34:56.7890 +05:30".
// Not installed.
#pragma once

#include "coding/firebird4_interface.h"

#include <string>

namespace fbquery::detail {

/// Bytes of the zoned kinds, their EXTENDED forms being the same size
/// (ZonedTimestampBytes, ZonedTimeBytes).
inline constexpr unsigned zonedTimestampSize = 12;
inline constexpr unsigned zonedTimeSize = 8;

/// A zoned value's local fields in its zone; the date fields are 0 for a time.
struct ZonedFields {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned fraction = 0;  ///< ten-thousandths of a second
    std::string zone;       ///< a region's name ("Europe/Prague") or "+05:30"
};

/// The local fields of the zonedTimestampSize bytes at `value` (the EXTENDED
/// form too: its offset is the zone's own). Throws std::runtime_error when the
/// client library has no time-zone conversions (Firebird 3).
ZonedFields decodeZonedTimestamp(const unsigned char* value);
/// The local fields of the zonedTimeSize bytes at `value`; throws likewise.
ZonedFields decodeZonedTime(const unsigned char* value);

/// The zoned value of local fields in `fields.zone`, written as
/// zonedTimestampSize (zonedTimeSize) bytes at `value`; the EXTENDED form's
/// offset is not written. Throws std::invalid_argument for a zone or field
/// Firebird refuses, std::runtime_error as decodeZonedTimestamp.
void encodeZonedTimestamp(const ZonedFields& fields, unsigned char* value);
void encodeZonedTime(const ZonedFields& fields, unsigned char* value);

/// "YYYY-MM-DD HH:MM:SS.ffff ZONE", as the server's CAST to VARCHAR writes.
std::string zonedTimestampText(const ZonedFields& fields);
/// "HH:MM:SS.ffff ZONE", as the server's CAST to VARCHAR writes.
std::string zonedTimeText(const ZonedFields& fields);

/// The offset in minutes that an EXTENDED form carries at `value`.
int extendedTimestampOffset(const unsigned char* value);
int extendedTimeOffset(const unsigned char* value);

}  // namespace fbquery::detail
