// Zoned times through the client's decodeTimeTz/decodeTimeStampTz and
// encodeTimeTz/encodeTimeStampTz.
#include "coding/zoned_time_text.h"

#include "coding/client_utilities.h"
#include "coding/lossless_text.h"

#include <cstring>
#include <stdexcept>

namespace fbquery::detail {

namespace {

/// Room for a zone's name: the longest of Firebird's is far shorter.
constexpr unsigned zoneRoom = 64;

// The length is bounded by the buffer, so a name that fills it without a terminator is not read
// past its end.
std::string zoneOf(const char* buffer) { return std::string(buffer, strnlen(buffer, zoneRoom)); }

/// "HH:MM:SS.ffff".
char* writeTime(const ZonedFields& fields, char* out)
{
    // Each field takes a fixed width, so the time is 13 characters whatever its values, and the
    // callers can size their buffers by that.
    out = padded(fields.hour, 2, out);
    *out++ = ':';
    out = padded(fields.minute, 2, out);
    *out++ = ':';
    out = padded(fields.second, 2, out);
    *out++ = '.';
    return padded(fields.fraction, 4, out);
}

void checkZone(const std::string& zone)
{
    // The name goes to the client as a C string, which ends at its first zero byte: without this
    // test the rest of the name would be dropped silently and another zone might be encoded.
    if (zone.find('\0') != std::string::npos) {
        throw std::invalid_argument("a time zone's name holds a zero byte");
    }
}

}  // namespace

ZonedFields decodeZonedTimestamp(const unsigned char* value)
{
    ZonedTimestampBytes bytes;
    // The bytes are copied into the struct rather than read in place, so value needs no particular
    // alignment.
    std::memcpy(&bytes, value, zonedTimestampSize);
    ZonedFields fields;
    char zone[zoneRoom] = {};
    // The client fills the fields through these pointers in the order the call lists them, then
    // the zone's name, for which it is told the room.
    ClientUtilities::instance().callUtil(utilDecodeTimeStampTz, "a TIMESTAMP WITH TIME ZONE",
                                         static_cast<const void*>(&bytes), &fields.year,
                                         &fields.month, &fields.day, &fields.hour, &fields.minute,
                                         &fields.second, &fields.fraction, zoneRoom, &zone[0]);
    fields.zone = zoneOf(zone);
    return fields;
}

ZonedFields decodeZonedTime(const unsigned char* value)
{
    ZonedTimeBytes bytes;
    std::memcpy(&bytes, value, zonedTimeSize);
    ZonedFields fields;
    char zone[zoneRoom] = {};
    // No date is asked for, so year, month and day keep the 0 that ZonedFields starts them with.
    ClientUtilities::instance().callUtil(
        utilDecodeTimeTz, "a TIME WITH TIME ZONE", static_cast<const void*>(&bytes), &fields.hour,
        &fields.minute, &fields.second, &fields.fraction, zoneRoom, &zone[0]);
    fields.zone = zoneOf(zone);
    return fields;
}

void encodeZonedTimestamp(const ZonedFields& fields, unsigned char* value)
{
    checkZone(fields.zone);
    // The result is built in a zeroed local and copied out last; when the zone check or the client
    // call throws, the caller's bytes at value stay as they were.
    ZonedTimestampBytes bytes{};
    ClientUtilities::instance().callUtil(
        utilEncodeTimeStampTz, "fields to a TIMESTAMP WITH TIME ZONE", static_cast<void*>(&bytes),
        fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second,
        fields.fraction, fields.zone.c_str());
    std::memcpy(value, &bytes, zonedTimestampSize);
}

void encodeZonedTime(const ZonedFields& fields, unsigned char* value)
{
    checkZone(fields.zone);
    ZonedTimeBytes bytes{};
    ClientUtilities::instance().callUtil(utilEncodeTimeTz, "fields to a TIME WITH TIME ZONE",
                                         static_cast<void*>(&bytes), fields.hour, fields.minute,
                                         fields.second, fields.fraction, fields.zone.c_str());
    // As with the timestamp, value is written only once the conversion has succeeded.
    std::memcpy(value, &bytes, zonedTimeSize);
}

std::string zonedTimestampText(const ZonedFields& fields)
{
    char text[textRoom];
    char* out = padded(fields.year, 4, text);
    *out++ = '-';
    out = padded(fields.month, 2, out);
    *out++ = '-';
    out = padded(fields.day, 2, out);
    *out++ = ' ';
    out = writeTime(fields, out);
    *out++ = ' ';
    // The buffer holds just the fixed part, 25 characters with both blanks. The zone is appended
    // to the string instead, so its length does not matter to textRoom.
    return std::string(text, out) + fields.zone;
}

std::string zonedTimeText(const ZonedFields& fields)
{
    char text[textRoom];
    char* out = writeTime(fields, text);
    *out++ = ' ';
    // Here the fixed part is 14 characters: the time and one blank.
    return std::string(text, out) + fields.zone;
}

int extendedTimestampOffset(const unsigned char* value)
{
    ZonedTimestampBytes bytes;
    std::memcpy(&bytes, value, zonedTimestampSize);
    // The offset is read straight from the stored bytes without a client call, so this needs no
    // time-zone conversions in the client library. It has meaning only for an EXTENDED value; the
    // plain form has the same size, and nothing here can tell the two apart.
    return bytes.offsetMinutes;
}

int extendedTimeOffset(const unsigned char* value)
{
    ZonedTimeBytes bytes;
    std::memcpy(&bytes, value, zonedTimeSize);
    // The caller must likewise know that the value is of the EXTENDED kind.
    return bytes.offsetMinutes;
}

}  // namespace fbquery::detail
