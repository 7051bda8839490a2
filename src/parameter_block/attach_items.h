// Attach items (DPB) of Firebird 4 and later that Firebird 3's ibase.h lacks,
// with their numbers as Firebird 4's and 5's public constants give them, and
// which connection strings go through a server; not installed.
#pragma once

namespace fbquery::detail {

/// isc_dpb_session_time_zone: the session's time zone, a region name
/// ("America/Sao_Paulo") or an offset ("+05:30"), as text. Firebird 4 and later.
inline constexpr unsigned char dpbSessionTimeZone = 91;

/// isc_dpb_set_bind: data-type bindings as SET BIND takes them, as text
/// ("int128 to varchar; decfloat to varchar"). Firebird 4 and later.
inline constexpr unsigned char dpbSetBind = 93;

/// True for a connection string that goes through a server ("host:path",
/// "host/port:path", "inet://…"), false for a file path of the embedded engine
/// (also "C:\…", a drive letter).
bool isRemotePath(const char* path);

}  // namespace fbquery::detail
