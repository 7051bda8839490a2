// Type names from XSQLVAR's fields, Firebird 3's kinds and those Firebird 4
// added (coding/firebird4_interface.h).
#include "coding/firebird_type_name.h"

#include "coding/firebird4_interface.h"

#include <ibase.h>

namespace fbquery::detail {

// Builds a column's SQL type name from the numeric fields of its description. firebirdTypeName
// picks the case by type code and hands scaled integers to integerName and character types to
// sized, which turns a byte length into characters through bytesPerCharacter. Nothing is kept
// between calls, and an unknown code or character set gets a fallback instead of an error.
int bytesPerCharacter(int charset)
{
    switch (charset) {
    case 3:  // UNICODE_FSS
        return 3;
    case 4:   // UTF8
    case 69:  // GB18030
        return 4;
    case 5:   // SJIS_0208
    case 6:   // EUCJ_0208
    case 44:  // KSC_5601
    case 56:  // GB_2312
    case 57:  // BIG_5
    case 67:  // GBK
    case 68:  // CP943C
        return 2;
    default: return 1;
    }
}

namespace {

/// The integer's own name at scale 0 with no NUMERIC/DECIMAL subtype, else
/// NUMERIC(digits,places) or DECIMAL(digits,places).
std::string integerName(const char* name, int digits, int sqlsubtype, int scale)
{
    // A nonzero scale alone is enough for the NUMERIC form: subtype 0 with scale -2 on an INTEGER
    // gives NUMERIC(9,2). Subtype 1 at scale 0 gives NUMERIC(9,0).
    if (scale == 0 && sqlsubtype != 1 && sqlsubtype != 2) {
        return name;
    }
    return std::string(sqlsubtype == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(digits) + ","
           + std::to_string(-scale) + ")";
}

std::string sized(const char* name, int length, int charset)
{
    // The division undoes the per-character room in the byte length: 40 bytes in character set 4
    // give 40 / 4 = 10 characters.
    return std::string(name) + "(" + std::to_string(length / bytesPerCharacter(charset)) + ")";
}

}  // namespace

std::string firebirdTypeName(int sqltype, int sqlsubtype, int scale, int length, int charset)
{
    // The low bit only marks a nullable column, so it is cleared first; otherwise no case label
    // would match a nullable type.
    const int code = sqltype & ~1;
    switch (code) {
    case SQL_TEXT:
        // OCTETS counts one byte per character, so the size shown for BINARY is the byte length
        // itself.
        return charset == charsetOctets ? sized("BINARY", length, charset)
                                        : sized("CHAR", length, charset);
    case SQL_VARYING:
        return charset == charsetOctets ? sized("VARBINARY", length, charset)
                                        : sized("VARCHAR", length, charset);
    case SQL_SHORT: return integerName("SMALLINT", 4, sqlsubtype, scale);
    case SQL_LONG: return integerName("INTEGER", 9, sqlsubtype, scale);
    case SQL_INT64: return integerName("BIGINT", 18, sqlsubtype, scale);
    case sqlInt128: return integerName("INT128", 38, sqlsubtype, scale);
    case SQL_FLOAT: return "FLOAT";
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return "DOUBLE PRECISION";
    case sqlDecFloat16: return "DECFLOAT(16)";
    case sqlDecFloat34: return "DECFLOAT(34)";
    case SQL_TYPE_DATE: return "DATE";
    case SQL_TYPE_TIME: return "TIME";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case sqlTimeTz: return "TIME WITH TIME ZONE";
    case sqlTimestampTz: return "TIMESTAMP WITH TIME ZONE";
    case sqlTimeTzEx: return "EXTENDED TIME WITH TIME ZONE";
    case sqlTimestampTzEx: return "EXTENDED TIMESTAMP WITH TIME ZONE";
    case SQL_BOOLEAN: return "BOOLEAN";
    case SQL_BLOB:
        // Subtypes other than 0 and 1 are shown by number, negative ones with their sign.
        return sqlsubtype == 0   ? "BLOB SUB_TYPE BINARY"
               : sqlsubtype == 1 ? "BLOB SUB_TYPE TEXT"
                                 : "BLOB SUB_TYPE " + std::to_string(sqlsubtype);
    case SQL_ARRAY: return "ARRAY";
    case SQL_NULL: return "NULL";
    default: return "UNKNOWN TYPE " + std::to_string(code);
    }
}

}  // namespace fbquery::detail
