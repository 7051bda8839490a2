// Prints the first row of each select, as text and through the typed getters.
#include "result_listing.h"

#include <fbquery/fbquery.h>

#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using fbquery::Query;

const char* const textBanner
    = "\n\n::- - - - -| asString |- - - - - - - - - - - - - - - - - - -\n\n";
const char* const typedBanner
    = "\n\n::- - - - - - - - - - - - - - - - - - - - - - - - - - - - - \n\n";
// Printed in place of a value that cannot be rendered, so the listing goes on.
const char* const noValueMarker = "<no value>";

constexpr int typedColumns = 18;

// The text is an argument rather than the format, so percent signs print as they are; %s stops at
// the first zero byte.
void printText(const std::string& text) { std::printf(" %s ", text.c_str()); }

/// Prints what read() yields, or the marker when it throws.
template <typename Read>
void printSafely(Read read)
{
    try {
        // read() obtains the value before it calls printf, so a throw leaves nothing half printed.
        // Exceptions not derived from std::logic_error pass on to the caller.
        read();
    } catch (const std::logic_error&) {
        std::printf(" %s ", noValueMarker);
    }
}

void printTextRow(Query& query)
{
    std::fputs(textBanner, stdout);
    if (!query.fetch()) {
        return;
    }
    const int columns = query.columnCount();
    for (int index = 0; index < columns; ++index) {
        printSafely([&] { printText(query.asString(index)); });
    }
    std::fputs("\n", stdout);
}

void printTypedColumn(Query& query, int index)
{
    // The getter is chosen by zero-based position, not by the column's reported type, so these
    // cases must follow the select's column order. Positions 0, 1, 10 to 13 and 17 reach the
    // default and print as text.
    switch (index) {
    case 2: std::printf(" %d ", query.getShort(index)); break;
    case 3: std::printf(" %d ", query.getLong(index)); break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 16: std::printf(" %f ", query.getDouble(index)); break;
    case 14: std::printf(" %" PRId64 " ", static_cast<std::int64_t>(query.getInt64(index))); break;
    case 15: std::printf(" %f ", static_cast<double>(query.getFloat(index))); break;
    default: printText(query.getVarchar(index)); break;
    }
}

void printTypedRow(Query& query)
{
    std::fputs(typedBanner, stdout);
    if (query.fetch()) {
        const int columns = query.columnCount() < typedColumns ? query.columnCount() : typedColumns;
        for (int index = 0; index < columns; ++index) {
            printSafely([&] { printTypedColumn(query, index); });
        }
        std::fputs("\n", stdout);
    }
    // Printed with or without a row, so the section is closed even when fetch() returns false.
    std::fputs(typedBanner, stdout);
}

}  // namespace

// Takes one fetch() from each Query, so all three need their select executed beforehand.
void printResultListing(fbquery::Query& first, fbquery::Query& second, fbquery::Query& third)
{
    printTextRow(first);
    printTextRow(second);
    printTypedRow(third);
}
