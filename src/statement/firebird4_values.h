// Columns of the kinds new since Firebird 3 (INT128 and NUMERIC/DECIMAL of 19
// to 38 digits, DECFLOAT(16) and (34), TIME and TIMESTAMP WITH TIME ZONE and
// their EXTENDED forms) read as text and as numbers, by the value coding of
// src/coding/. Kept out of line, so that the reads of Firebird 3's kinds do
// not grow. Not installed.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>

namespace fbquery::detail {

/// True for the type codes above (the nullable bit cleared).
bool isFirebird4Code(int code);
/// True for INT128 and the two DECFLOATs.
bool isFirebird4NumberCode(int code);

/// The text of a column of such a kind whose row holds a value, as the
/// server's CAST to VARCHAR writes it: every digit of an INT128 at its scale,
/// DECFLOAT as Firebird writes it ("1.5E+300", "-0", "NaN"), a zoned value's
/// local time and its zone as stored. Throws std::runtime_error when the
/// client library has no conversions of the kind (Firebird 3's).
std::string firebird4Text(const XSQLVAR& column);

/// The nearest double of an INT128 or DECFLOAT value (infinite past the
/// range, NaN for both NaNs); false for the other kinds.
bool firebird4Double(const XSQLVAR& column, double& value);

/// The INT128 value at its scale when it is a whole number within 64 bits;
/// false otherwise and for the other kinds.
bool int128Integer(const XSQLVAR& column, std::int64_t& value);

/// Characters of the longest text firebird4Text gives for the column.
int firebird4DisplayWidth(const XSQLVAR& column);

}  // namespace fbquery::detail
