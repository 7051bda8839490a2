// The descriptor-entry operations against what the column's kind documents.
#include "value_checks.h"

#include "check.h"
#include "oracle.h"

#include <climits>
#include <cstring>

using namespace fbquery;

namespace fuzz {
namespace {

/// The conversion storage after blobText, compared with the script's outcome.
void checkBlobResult(const Query& query, const void* value, const Input& input)
{
    const BlobOutcome blob = expectedBlob(input);
    check((value != nullptr) == blob.value, "blob value presence differs from the script");
    if (blob.value) {
        // The text must lie in convertedText itself, so the pointer is compared as well as the
        // characters.
        check(value == query.convertedText.c_str() && query.convertedText == blob.text,
              "blob text differs from the script's segments");
    }
    // Checked with or without a value, since a read that yields none must leave the expected code
    // behind too.
    check(query.statusVector[1] == blob.word1, "status word 1 after a blob read");
}

void checkRawValue(Query& query, XSQLVAR* column, const Input& input)
{
    const support::ColumnKind& kind = kindOf(*column);
    // INT_MIN is planted so that an operation that leaves lastLength alone fails the next check
    // instead of passing on a width left by an earlier call.
    query.lastLength = INT_MIN;
    const void* const value = query.rawValue(column);
    check(query.lastLength == support::documentedWidth(*column),
          "lastLength after rawValue is not the documented width");
    switch (kind.type) {
    case ColumnType::Text:
    case ColumnType::Float:
    case ColumnType::Double:
        check(value == column->sqldata, "rawValue does not yield the slot");
        break;
    case ColumnType::Varchar: {
        // The text starts behind the two-byte length. The terminator is checked before strlen,
        // which relies on it to stop; a zero byte inside the text may end it sooner, hence at most
        // sqllen.
        check(value == column->sqldata + 2, "rawValue does not yield the VARYING text");
        check(column->sqldata[varyingTerminator(*column)] == 0, "VARYING text is not terminated");
        check(std::strlen(static_cast<const char*>(value))
                  <= static_cast<std::size_t>(column->sqllen),
              "VARYING text longer than sqllen");
        break;
    }
    case ColumnType::Short:
    case ColumnType::Long:
    case ColumnType::Int64:
        // Only a negative scale needs a conversion, whose result lives in the Query; from scale 0
        // upwards the integer slot itself is handed out.
        if (column->sqlscale >= 0) {
            check(value == column->sqldata, "rawValue does not yield the integer slot");
        } else {
            check(value == &query.scaledNumber, "rawValue does not yield the scaled double");
            check(sameBits(query.scaledNumber, query.scaledValue(column)),
                  "scaled double differs from scaledValue");
        }
        break;
    case ColumnType::Timestamp:
    case ColumnType::Date:
    case ColumnType::Time:
        check(value == query.convertedText.c_str() && query.convertedText == dateTimeText(*column),
              "date or time text differs from the decoded fields");
        break;
    case ColumnType::Blob: checkBlobResult(query, value, input); break;
    case ColumnType::Array:
    case ColumnType::Unknown:
        check(value == nullptr, "rawValue yields a value for an array or an unknown code");
        break;
    }
}

void checkScaledAndArrayValue(Query& query, XSQLVAR* column)
{
    const int lastLength = query.lastLength;
    const double scaled = query.scaledValue(column);
    check(query.lastLength == lastLength, "scaledValue changed lastLength");
    if (valueForm(kindOf(*column).type) != ValueForm::Integer) {
        check(sameBits(scaled, 0.0), "scaledValue of a non-integer kind is not 0");
    } else if (column->sqlscale >= 0) {
        // A positive scale is not applied: slot 5 at scale 2 must give 5. The integer is converted
        // to double before comparing, so 9007199254740993 is expected as 9007199254740992. A
        // negative scale is not judged here.
        check(scaled == static_cast<double>(slotInteger(*column)),
              "scaledValue at scale >= 0 is not the integer");
    }
    check(query.arrayValue(column) == nullptr, "arrayValue yields a value");
}

struct DateTimeOperation {
    ColumnType type;
    const char* (Query::*call)(XSQLVAR*);
};

// Pairs each date or time kind with the member function that reads it. The kinds differ, so at
// most one entry runs for a column.
constexpr DateTimeOperation dateTimeOperations[] = {{ColumnType::Timestamp, &Query::timestampText},
                                                    {ColumnType::Date, &Query::dateText},
                                                    {ColumnType::Time, &Query::timeText}};

/// The text operation of a date, time, timestamp or blob column.
void checkTextOperation(Query& query, XSQLVAR* column, const Input& input)
{
    const ColumnType type = kindOf(*column).type;
    for (const DateTimeOperation& operation : dateTimeOperations) {
        if (operation.type != type) {
            continue;
        }
        query.lastLength = INT_MIN;
        const char* const text = (query.*operation.call)(column);
        check(query.lastLength == support::documentedWidth(*column),
              "lastLength after a date or time text");
        check(text == query.convertedText.c_str() && query.convertedText == dateTimeText(*column),
              "date or time text differs from the decoded fields");
    }
    if (type == ColumnType::Blob) {
        query.lastLength = INT_MIN;
        const char* const text = query.blobText(column);
        check(query.lastLength == column->sqllen, "lastLength after blobText is not sqllen");
        checkBlobResult(query, text, input);
    }
}

void checkOperations(Session& session, Query& query, XSQLVAR* column)
{
    // Must precede the calls below, as Session::openBlob compares the requested id with this
    // column's slot. rawValue and blobText can both read the blob, since each open restarts the
    // segment script.
    session.expectBlobOf(column);
    checkRawValue(query, column, session.input());
    checkScaledAndArrayValue(query, column);
    checkTextOperation(query, column, session.input());
}

}  // namespace

// The VARYING terminator is the one slot byte that the operations may write, so its offset goes to
// verify; for other kinds no byte may change.
std::size_t writableOffset(const XSQLVAR& column)
{
    return kindOf(column).type == ColumnType::Varchar ? varyingTerminator(column)
                                                      : Snapshot::noChange;
}

void checkSlot(Session& session, Query& query, XSQLVAR* column, const Snapshot& snapshot)
{
    checkOperations(session, query, column);
    // The second round runs on what the first one left, such as the terminator in the slot and the
    // text in convertedText, and must pass the same checks.
    checkOperations(session, query, column);
    // One comparison after both rounds covers the changes of either.
    snapshot.verify(writableOffset(*column));
}

}  // namespace fuzz
