// The name Firebird gives a column's or marker's type in SQL ("INT128",
// "NUMERIC(38,6)", "DECFLOAT(34)", "TIMESTAMP WITH TIME ZONE",
// "VARBINARY(8)", ...), from what the client's description of it says. Not
// installed.
#pragma once

#include <string>

namespace fbquery::detail {

/// Character set ids with a meaning of their own here.
inline constexpr int charsetOctets = 1;

/// Bytes per character of Firebird's character set `charset`
/// (RDB$CHARACTER_SETS.RDB$BYTES_PER_CHARACTER); 1 for an id it lacks.
int bytesPerCharacter(int charset);

/**
 * @brief The SQL name of a type as XSQLVAR describes it.
 *
 * @param sqltype  the sqltype code (the nullable bit is ignored)
 * @param sqlsubtype  NUMERIC (1) or DECIMAL (2) for a scaled integer; the
 *        subtype of a BLOB
 * @param scale  sqlscale: places after the point, negative
 * @param length  sqllen in bytes (the characters of CHAR and VARCHAR follow
 *        from `charset`)
 * @param charset  the character set id of a CHAR or VARCHAR
 *
 * A scaled integer is named with the most digits its storage holds
 * (NUMERIC(4,s), (9,s), (18,s), (38,s)): the description does not carry the
 * declared precision. CHAR and VARCHAR of OCTETS are BINARY and VARBINARY, as
 * Firebird 4 names them. An unknown code gives "UNKNOWN TYPE <code>".
 */
std::string firebirdTypeName(int sqltype, int sqlsubtype, int scale, int length, int charset);

}  // namespace fbquery::detail
