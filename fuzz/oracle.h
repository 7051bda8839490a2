/**
 * @file oracle.h
 * @brief What docs/reading.md and query.h document a column's operations yield,
 *        worked out from the slot's bytes and the input's blob script, apart
 *        from the library's code. Kinds, quotes, numeric nature and widths come
 *        from support/column_kinds.h.
 */
#pragma once

#include "input.h"

#include "column_kinds.h"
#include <fbquery/query.h>

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace fbquery;

namespace fuzz {

/// How a kind's value is handed out (docs/reading.md, Query::rawValue).
enum class ValueForm {
    Text,      ///< text: in rowBuffer, or converted (dates, times, blobs)
    Integer,   ///< the integer in rowBuffer, or a double when scaled
    Floating,  ///< the float or double in rowBuffer
    None,      ///< no value: arrays and unknown kinds
};

ValueForm valueForm(ColumnType type);

/// printf's text, cut to 127 bytes.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The bytes of a 32-byte sqlname or aliasname that its length field, clamped
/// to 0..32, counts.
std::string entryName(const char* bytes, short length);

/// The kind of the column's sqltype, nullable flag ignored.
inline const support::ColumnKind& kindOf(const XSQLVAR& column)
{
    return support::kindOf(column.sqltype);
}

/// Bytes that execute's row layout gives the column's data: sqllen, and for a
/// VARYING column its length word and a terminator besides.
std::size_t laidOutSize(const XSQLVAR& column);

/// Where rawValue puts the VARYING terminator: behind the text, cut to sqllen.
std::size_t varyingTerminator(const XSQLVAR& column);

/// The slot's integer at the kind's width.
std::int64_t slotInteger(const XSQLVAR& column);

/// Day-first unpadded text of the fields the client's decoder gives for the
/// slot: "d/m/yyyy h:m:s", "d/m/yyyy" or "h:m:s" by the column's kind.
std::string dateTimeText(const XSQLVAR& column);

/// What blobText must yield for the input's blob script.
struct BlobOutcome {
    bool value = false;
    std::string text;
    ISC_STATUS word1 = 0;  ///< status word 1 after the call
};

BlobOutcome expectedBlob(const Input& input);

/// The text a text getter must yield, or that it must throw (no value).
struct TextOutcome {
    bool value = false;
    std::string text;
};

/// For the text kinds, arrays and unknown kinds; numbers take expectedNumberText.
TextOutcome expectedText(const XSQLVAR& column, const Input& input);

/// asString of a number: an unscaled integer in base 10, the rest "%.21g" of
/// `scaled` (the column's scaled value) or of the floating value.
std::string expectedNumberText(const XSQLVAR& column, double scaled);

}  // namespace fuzz
