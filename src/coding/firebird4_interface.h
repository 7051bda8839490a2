// What Firebird 4 and 5 added that this library codes, written down here
// because their headers are not available (ibase.h here is Firebird 3's):
// the type codes of the new kinds, their byte layouts, and the few entries of
// the client's object interface (reached through fb_get_master_interface) that
// convert them. Facts of Firebird 4.0 and later; tests/test_fb5_values.cpp
// checks them against Firebird 5.0.4. Not installed.
#pragma once

#include <cstdint>

namespace fbquery::detail {

// sqltype codes, as XSQLVAR carries them (the low bit is the nullable flag).
/// INT128, and NUMERIC/DECIMAL of 19 to 38 digits (sqlscale as for the other
/// integers): 16 bytes, two's complement, in the machine's byte order.
inline constexpr int sqlInt128 = 32752;
/// DECFLOAT(16): 8 bytes, IEEE 754 decimal64 as Firebird stores it.
inline constexpr int sqlDecFloat16 = 32760;
/// DECFLOAT(34): 16 bytes, IEEE 754 decimal128 as Firebird stores it.
inline constexpr int sqlDecFloat34 = 32762;
/// TIMESTAMP WITH TIME ZONE: ZonedTimestampBytes.
inline constexpr int sqlTimestampTz = 32754;
/// TIME WITH TIME ZONE: ZonedTimeBytes.
inline constexpr int sqlTimeTz = 32756;
/// The EXTENDED forms (SET BIND OF TIME ZONE TO EXTENDED): as above, then the
/// zone's offset from UTC at that moment, in minutes, where the plain forms
/// have their padding (sqllen 12 and 8 as well).
inline constexpr int sqlTimestampTzEx = 32748;
inline constexpr int sqlTimeTzEx = 32750;

/// TIMESTAMP WITH TIME ZONE (ISC_TIMESTAMP_TZ): the UTC date and time, then
/// the zone's id. The EXTENDED form appends the offset (ISC_TIMESTAMP_TZ_EX).
struct ZonedTimestampBytes {
    std::int32_t utcDate;        ///< days since 1858-11-17, as ISC_DATE
    std::uint32_t utcTime;       ///< ten-thousandths of a second, as ISC_TIME
    std::uint16_t zone;          ///< a zone id: a region's, or an offset's
    std::int16_t offsetMinutes;  ///< the EXTENDED form only; padding otherwise
};
/// TIME WITH TIME ZONE (ISC_TIME_TZ), and its EXTENDED form (ISC_TIME_TZ_EX).
struct ZonedTimeBytes {
    std::uint32_t utcTime;       ///< ten-thousandths of a second, as ISC_TIME
    std::uint16_t zone;          ///< a zone id
    std::int16_t offsetMinutes;  ///< the EXTENDED form only; padding otherwise
};
static_assert(sizeof(ZonedTimestampBytes) == 12 && sizeof(ZonedTimeBytes) == 8);

/// The client's object interface ("cloop"): an interface pointer points at an
/// object whose second word is its table of functions; the table starts with
/// an unused word and the interface's version, then the functions in the order
/// Firebird declares them, each taking the interface pointer first. Later
/// versions only append. Only the functions used here are named; the others
/// stand as placeholders in their places.
struct ClientInterface {
    void* unused;
    const void* const* table;
};
/// The index of a function in a table: words before it, the two leading ones
/// included.
using TableIndex = unsigned;

// IMaster (fb_get_master_interface(), Firebird 3 and later).
/// IStatus* getStatus(IMaster*): a new status object, disposed by its user.
inline constexpr TableIndex masterGetStatus = 2;
/// IUtil* getUtilInterface(IMaster*): the process's utilities, never released.
inline constexpr TableIndex masterGetUtilInterface = 11;

// IStatus: a status object (errors and warnings of a call).
/// void dispose(IStatus*): frees it.
inline constexpr TableIndex statusDispose = 2;
/// unsigned getState(const IStatus*): bit statusStateErrors when a call failed.
inline constexpr TableIndex statusGetState = 4;
/// const intptr_t* getErrors(const IStatus*): the error vector, as ISC_STATUS.
inline constexpr TableIndex statusGetErrors = 9;
/// The bit of getState() that says a call failed.
inline constexpr unsigned statusStateErrors = 0x02;

// IUtil (IMaster::getUtilInterface). The functions from getDecFloat16 on
// exist in the client of Firebird 4.0 and later only: getClientVersion
// (major * 256 + minor, Firebird 3 too) says whether they do.
/// unsigned getClientVersion(IUtil*).
inline constexpr TableIndex utilGetClientVersion = 12;
/// IDecFloat16* getDecFloat16(IUtil*, IStatus*).
inline constexpr TableIndex utilGetDecFloat16 = 15;
/// IDecFloat34* getDecFloat34(IUtil*, IStatus*).
inline constexpr TableIndex utilGetDecFloat34 = 16;
/// void decodeTimeTz(IUtil*, IStatus*, const ISC_TIME_TZ*, unsigned* hours,
///     unsigned* minutes, unsigned* seconds, unsigned* fractions,
///     unsigned zoneBufferLength, char* zoneBuffer): the local time in the
///     value's zone, and the zone's name (or "+hh:mm").
inline constexpr TableIndex utilDecodeTimeTz = 17;
/// void decodeTimeStampTz(IUtil*, IStatus*, const ISC_TIMESTAMP_TZ*,
///     unsigned* year, unsigned* month, unsigned* day, then as decodeTimeTz).
inline constexpr TableIndex utilDecodeTimeStampTz = 18;
/// void encodeTimeTz(IUtil*, IStatus*, ISC_TIME_TZ*, unsigned hours,
///     unsigned minutes, unsigned seconds, unsigned fractions, const char* zone):
///     a local time in that zone.
inline constexpr TableIndex utilEncodeTimeTz = 19;
/// void encodeTimeStampTz(IUtil*, IStatus*, ISC_TIMESTAMP_TZ*, unsigned year,
///     unsigned month, unsigned day, then as encodeTimeTz).
inline constexpr TableIndex utilEncodeTimeStampTz = 20;
/// The first client version with the functions above: 4.0.
inline constexpr unsigned utilFirstVersion = 4 * 256;

// IDecFloat16 and IDecFloat34 (IUtil::getDecFloat16/34): the client's own
// conversions of DECFLOAT values, the engine's code.
/// void toString(IDecFloat*, IStatus*, const FB_DEC16/34* value,
///     unsigned bufferLength, char* buffer): the text as Firebird writes it.
inline constexpr TableIndex decFloatToString = 3;
/// void fromString(IDecFloat*, IStatus*, const char* text, FB_DEC16/34* value).
inline constexpr TableIndex decFloatFromString = 5;
/// Room of toString's text, its closing zero included.
inline constexpr unsigned decFloatTextRoom16 = 24;
inline constexpr unsigned decFloatTextRoom34 = 43;

}  // namespace fbquery::detail
