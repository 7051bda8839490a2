// isNull, text, getBoolean and columnLabel against what the row holds.
#include "reading_checks.h"

#include "check.h"
#include "oracle.h"
#include "reading_oracle.h"

#include <climits>
#include <optional>
#include <stdexcept>
#include <string>

using namespace fbquery;

namespace fuzz {
namespace {

/// The call's result; it must not throw for column 0.
template <typename Call>
auto noThrow(Call call, const char* name)
{
    // The call's result comes back untouched. Catching everything, not just std::exception, means
    // a throw of any type is reported under the call's name.
    try {
        return call();
    } catch (...) {
        fail("a call threw for column 0", name);
    }
}

// Sorts what text(0) did into value, std::nullopt or exception, and compares that with the ending
// documentedTextEnding derives. Only a value goes on to textFault.
void checkText(Query& query, const XSQLVAR& column, const Input& input)
{
    const TextEnding ending = documentedTextEnding(column, input);
    std::optional<std::string> text;
    try {
        // The order of the handlers matters: std::out_of_range derives from std::logic_error, so
        // caught later it would pass for the refusal of an unreadable kind.
        text = query.text(0);
    } catch (const std::out_of_range&) {
        fail("text threw std::out_of_range for column 0");
    } catch (const std::logic_error& error) {
        check(ending == TextEnding::NoText, "text threw std::logic_error for a kind it reads");
        check(namesTypeCode(error.what(), column), "text's std::logic_error does not name the code",
              error.what());
        return;
    } catch (const std::runtime_error&) {
        check(ending == TextEnding::Unreadable, "text threw std::runtime_error");
        // Read straight after the throw, before another call on the query can overwrite the status
        // vector.
        check(query.statusVector[1] == expectedBlob(input).word1,
              "status word 1 after text of a blob not read to its end");
        return;
    }
    check(ending != TextEnding::NoText && ending != TextEnding::Unreadable,
          "text gave a value where it must throw");
    // Only Value and Null are left here, so one comparison covers both directions: a NULL read as
    // text and a value read as std::nullopt.
    check(text.has_value() == (ending == TextEnding::Value),
          "text gave std::nullopt exactly where the column is not NULL");
    if (!text) {
        return;
    }
    if (const char* const fault = textFault(column, input, *text)) {
        fail(fault);
    }
}

}  // namespace

void checkRowReads(Session& session, Query& query, const XSQLVAR& column)
{
    const Input& input = session.input();
    session.expectBlobOf(&column);
    // A marker set before the four calls; together with the copy of convertedText it lets the last
    // check notice a write by any of them.
    const int lastLength = 0x5eed;
    query.lastLength = lastLength;
    const std::string converted = query.convertedText;

    const bool isNull = noThrow([&] { return query.isNull(0); }, "isNull");
    check(isNull == documentedNull(input),
          "isNull is not the nullable flag and a negative indicator");
    const bool boolean = noThrow([&] { return query.getBoolean(0); }, "getBoolean");
    check(boolean == documentedBoolean(column, input),
          "getBoolean is not the BOOLEAN's value, a number's != 0 or false");
    const std::string label = noThrow([&] { return query.columnLabel(0); }, "columnLabel");
    check(label == documentedLabel(column),
          "columnLabel is not the alias, or the name without one");
    // Runs outside noThrow because for some kinds and blobs an exception is the expected outcome.
    checkText(query, column, input);

    check(query.lastLength == lastLength && query.convertedText == converted,
          "isNull, text, getBoolean or columnLabel changed lastLength or the conversion storage");
}

}  // namespace fuzz
