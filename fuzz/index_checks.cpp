// The index-taking operations against what the column's kind documents.
#include "index_checks.h"

#include "check.h"
#include "oracle.h"

#include "query_operations.h"
#include "slot.h"

#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace fbquery;

namespace fuzz {
namespace {

using support::readSlot;

// Only std::out_of_range is caught here. The handler does not take its base, std::logic_error, so
// a no-value error thrown for a bad index leaves this function uncaught instead of passing as a
// range error.
void expectOutOfRange(Query& query, const support::IndexOperation& operation, int index)
{
    bool threw = false;
    try {
        operation.call(query, index);
    } catch (const std::out_of_range&) {
        threw = true;
    }
    check(threw, "an index without a laid-out column did not throw std::out_of_range",
          operation.name);
}

// Looks an operation up by its name in the shared table. An unknown name ends in fail, which does
// not return, so no statement is needed after the loop.
const support::IndexOperation& indexOperation(const char* name)
{
    for (const support::IndexOperation& operation : support::indexOperations) {
        if (std::strcmp(operation.name, name) == 0) {
            return operation;
        }
    }
    fail("no index operation of this name", name);
}

// The message has to be compared because the type alone says too little: std::out_of_range is a
// std::logic_error as well.
bool isNoValueError(const std::logic_error& error)
{
    return std::strcmp(error.what(), support::noValueMessage) == 0;
}

/// A text getter's outcome: its text, or that it threw the no-value error.
TextOutcome textGetter(Query& query, const support::TextGetter& getter, int width)
{
    TextOutcome outcome;
    // INT_MIN is planted so that a getter which leaves lastLength untouched fails the width check
    // below.
    query.lastLength = INT_MIN;
    try {
        outcome.text = (query.*getter.get)(0);
        // Reached only when the getter returned. After a throw the outcome keeps its defaults, no
        // value and an empty text.
        outcome.value = true;
    } catch (const std::out_of_range&) {
        // This handler must stand before the one for std::logic_error, its base class, which would
        // otherwise catch the range error and judge it by its message.
        fail("a text getter threw std::out_of_range for column 0", getter.name);
    } catch (const std::logic_error& error) {
        check(isNoValueError(error), "a text getter threw another message", getter.name);
    }
    // Checked after a throw too: a getter must set the width even when it has no value to give.
    check(query.lastLength == width, "lastLength after a text getter is not the documented width",
          getter.name);
    return outcome;
}

// The pointer to member lets one body serve getters of different result types. No exception is
// accepted, whatever the column's kind, because checkNumberGetters calls them without looking at
// the kind first.
template <typename Result>
Result numberGetter(Query& query, Result (Query::*getter)(int), int width)
{
    query.lastLength = INT_MIN;
    Result result{};
    try {
        result = (query.*getter)(0);
    } catch (...) {
        fail("a numeric getter threw");
    }
    check(query.lastLength == width,
          "lastLength after a numeric getter is not the documented width");
    return result;
}

/// asString of a text kind is getVarchar's text, or the same no-value error.
void checkAsStringOfText(Query& query)
{
    std::string viaVarchar;
    bool varcharValue = true;
    try {
        viaVarchar = query.getVarchar(0);
    } catch (const std::out_of_range&) {
        fail("getVarchar threw std::out_of_range for column 0");
    } catch (const std::logic_error&) {
        // The message is not compared here. It is asString's own error that is held to the
        // no-value text below.
        varcharValue = false;
    }
    try {
        const std::string text = query.asString(0);
        // Also fails when asString returns a text although getVarchar threw, since varcharValue is
        // false then.
        check(varcharValue && text == viaVarchar, "asString differs from getVarchar");
    } catch (const std::out_of_range&) {
        fail("asString threw std::out_of_range for column 0");
    } catch (const std::logic_error& error) {
        check(!varcharValue && isNoValueError(error), "asString threw where getVarchar did not");
    }
}

}  // namespace

void checkMetadata(Query& query, const XSQLVAR& column)
{
    const support::ColumnKind& kind = kindOf(column);
    check(query.columnType(0) == kind.type, "columnType is not the code's kind");
    check(query.quoteFor(0) == kind.quote, "quoteFor is not the kind's quote");
    check(query.isNumeric(0) == kind.numeric, "isNumeric is not the kind's");
    check(query.displaySize(0) == support::documentedWidth(column),
          "displaySize is not the documented width");
    // The expected name is cut by the clamped length field: a sqlname_length of 40 counts 32
    // bytes, and -1 gives an empty name.
    check(query.columnName(0) == entryName(column.sqlname, column.sqlname_length),
          "columnName is not sqlname");
}

void checkTextGetters(Query& query, const XSQLVAR& column, const Input& input)
{
    const support::ColumnKind& kind = kindOf(column);
    const int width = support::documentedWidth(column);
    // This outcome is the reference for the loop, which calls the same first getter once more. A
    // second read of the column must therefore give the same text, or throw again.
    const TextOutcome first = textGetter(query, support::textGetters[0], width);
    for (const support::TextGetter& getter : support::textGetters) {
        const TextOutcome outcome = textGetter(query, getter, width);
        check(outcome.value == first.value && outcome.text == first.text,
              "the text getters disagree", getter.name);
    }
    if (kind.type == ColumnType::Text) {
        check(first.text.size() <= static_cast<std::size_t>(column.sqllen),
              "getText longer than sqllen");
    }
    if (kind.type == ColumnType::Varchar) {
        check(first.text.size() <= static_cast<std::size_t>(column.sqllen),
              "VARYING text longer than sqllen");
    }
    // Numbers stop here, with agreement and the presence of a value as the only demands.
    // expectedText has no branch for them and would report no value.
    if (kind.numeric) {
        check(first.value, "a text getter threw for a numeric kind");
        return;
    }
    const TextOutcome expected = expectedText(column, input);
    check(first.value == expected.value,
          "a text getter's value presence is not the documented one");
    // The text is compared only where one is expected; after an expected throw there is nothing to
    // compare.
    check(!expected.value || first.text == expected.text,
          "a text getter's text differs from the slot");
}

// Calls each numeric getter for whatever kind the column has, which checks that none throws and
// that each sets the width. The values are then compared only where the getter matches the kind.
void checkNumberGetters(Query& query, XSQLVAR* column)
{
    const ColumnType type = kindOf(*column).type;
    const int width = support::documentedWidth(*column);
    // A negative scale means that the stored integer is not the value itself, so the comparisons
    // with the raw slot are left out for it.
    const bool unscaled = column->sqlscale >= 0;
    const short shortValue = numberGetter(query, &Query::getShort, width);
    const int longValue = numberGetter(query, &Query::getLong, width);
    const ISC_INT64 int64Value = numberGetter(query, &Query::getInt64, width);
    const float floatValue = numberGetter(query, &Query::getFloat, width);
    const double doubleValue = numberGetter(query, &Query::getDouble, width);
    (void)numberGetter(query, &Query::getArray, width);
    if (type == ColumnType::Short && unscaled) {
        check(shortValue == readSlot<ISC_SHORT>(column->sqldata),
              "getShort is not the slot's value");
    }
    if (type == ColumnType::Long && unscaled) {
        check(longValue == readSlot<ISC_LONG>(column->sqldata), "getLong is not the slot's value");
    }
    if (type == ColumnType::Int64 && unscaled) {
        check(int64Value == readSlot<ISC_INT64>(column->sqldata),
              "getInt64 is not the slot's value");
    }
    if (type == ColumnType::Float) {
        // Compared by bits because a NaN in the slot is unequal to itself under ==.
        check(sameBits(floatValue, readSlot<float>(column->sqldata)),
              "getFloat is not the slot's value");
    }
    if (type == ColumnType::Double) {
        check(sameBits(doubleValue, readSlot<double>(column->sqldata)),
              "getDouble is not the slot's value");
    }
    // For example, 12345 at scale -2 stands for 123.45. getDouble must give the very bits of
    // scaledValue, with no tolerance for rounding.
    if (valueForm(type) == ValueForm::Integer && !unscaled) {
        check(sameBits(doubleValue, query.scaledValue(column)),
              "getDouble is not the scaled value");
    }
}

void checkAsString(Query& query, XSQLVAR* column)
{
    const ValueForm form = valueForm(kindOf(*column).type);
    if (form == ValueForm::Text) {
        checkAsStringOfText(query);
        return;
    }

    // A recognizable value planted in lastLength, together with a copy of convertedText, shows
    // whether asString touches state that belongs to the last getter call.
    const int lastLength = 0x5eed;
    query.lastLength = lastLength;
    const std::string converted = query.convertedText;
    std::string text;
    bool threw = false;
    try {
        text = query.asString(0);
    } catch (const std::out_of_range&) {
        fail("asString threw std::out_of_range for column 0");
    } catch (const std::logic_error& error) {
        check(isNoValueError(error), "asString threw another message");
        threw = true;
    }
    check(query.lastLength == lastLength && query.convertedText == converted,
          "asString of a non-text kind changed lastLength or the conversion storage");
    // Comparing the two booleans covers both directions: a missing throw for an array fails as
    // much as a throw for a number.
    check(threw == (form == ValueForm::None),
          "asString throws exactly for arrays and unknown codes");
    if (threw) {
        return;
    }
    check(text == expectedNumberText(*column, query.scaledValue(column)),
          "asString of a number differs from its %.21g or base-10 text");
}

void checkOutOfRange(Query& query, int index)
{
    for (const support::IndexOperation& operation : support::indexOperations) {
        expectOutOfRange(query, operation, index);
    }
}

void checkNoColumn(Query& query)
{
    // The references are static, so the table is searched by name on the first call only.
    static const support::IndexOperation& metadata = indexOperation("columnType");
    static const support::IndexOperation& getter = indexOperation("getText");
    static const support::IndexOperation& asString = indexOperation("asString");
    expectOutOfRange(query, metadata, 0);
    expectOutOfRange(query, getter, 0);
    expectOutOfRange(query, asString, 0);
}

}  // namespace fuzz
