/**
 * @file reading_oracle.h
 * @brief What docs/reading.md ("text: the value without loss") and query.h document
 *        isNull, text, getBoolean and columnLabel yield for a descriptor entry,
 *        its slot and the input's indicator and blob script, apart from the
 *        library's code.
 */
#pragma once

#include "input.h"

#include <ibase.h>

#include <string>

namespace fuzz {

/// isNull: the column may be NULL (nullable flag) and its indicator is negative.
bool documentedNull(const Input& input);

/// getBoolean: a BOOLEAN's value, a numeric kind's value != 0, else false; false for NULL.
bool documentedBoolean(const XSQLVAR& column, const Input& input);

/// columnLabel: the alias, or the name when there is none.
std::string documentedLabel(const XSQLVAR& column);

/// How text() ends.
enum class TextEnding {
    Null,        ///< std::nullopt
    Value,       ///< a text, which textFault() judges
    Unreadable,  ///< std::runtime_error: a blob not read to its end
    NoText,      ///< std::logic_error naming the type code: arrays, kinds it cannot read
};

TextEnding documentedTextEnding(const XSQLVAR& column, const Input& input);

/// Null when `text` is what text() documents for the value of a column whose
/// ending is TextEnding::Value; otherwise what is wrong with it.
const char* textFault(const XSQLVAR& column, const Input& input, const std::string& text);

/// Whether `message` names the column's type code as a number of its own.
bool namesTypeCode(const char* message, const XSQLVAR& column);

}  // namespace fuzz
