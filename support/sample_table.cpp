// The sample table, read from the built-in sample.sql.
#include "sample_table.h"

#include "sample_sql.h"

#include <sstream>
#include <stdexcept>

namespace support {
namespace {

// Turns the built-in SQL script into a table description and back into statements. parseSampleSql
// walks the script line by line through a fixed sequence of parts, filling the columns first and
// then giving each its literal by position. sampleTable parses the built-in text on first use and
// keeps the result; sampleStatements takes only the table name from it and the columns from its
// caller.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

/// The text between `prefix` and `suffix` when `line` is exactly that.
bool between(const std::string& line, const std::string& prefix, const std::string& suffix,
             std::string& inner)
{
    // The size check keeps prefix and suffix from overlapping in a short line and keeps the suffix
    // position from wrapping below zero.
    if (line.size() < prefix.size() + suffix.size() || line.compare(0, prefix.size(), prefix) != 0
        || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    inner = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    return !inner.empty();
}

std::string withoutComma(const std::string& item)
{
    // Only a comma at the very end goes; those inside an item stay, so "V4 numeric(9,2)," becomes
    // "V4 numeric(9,2)".
    return !item.empty() && item.back() == ',' ? trimmed(item.substr(0, item.size() - 1)) : item;
}

}  // namespace

bool parseSampleSql(const std::string& sql, SampleTable& table, std::string& error)
{
    // The parts are passed in this order and never re-entered, so a second table or a second row
    // is an unexpected line.
    enum class Part { Before, Columns, BetweenParts, Values, After };
    Part part = Part::Before;
    std::size_t values = 0;
    std::istringstream in(sql);
    table = SampleTable{};
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        std::string inner;
        if (line.empty() || line.compare(0, 2, "--") == 0 || line == "commit;") {
            continue;
        }
        if (part == Part::Before && between(line, "create table ", " (", inner)) {
            table.name = inner;
            part = Part::Columns;
        } else if ((part == Part::Columns || part == Part::Values) && line == ");") {
            // This test stands before the column and value branches, which would otherwise take
            // ");" for an item.
            part = part == Part::Columns ? Part::BetweenParts : Part::After;
        } else if (part == Part::Columns) {
            const std::string item = withoutComma(line);
            const auto blank = item.find(' ');
            if (blank == std::string::npos) {
                error = "a column without a type: " + line;
                return false;
            }
            // The first blank splits name from type, so a type may hold blanks itself. The literal
            // stays empty until the values are read.
            table.columns.push_back({item.substr(0, blank), trimmed(item.substr(blank)), ""});
        } else if (part == Part::BetweenParts
                   && line == "insert into " + table.name + " values (") {
            part = Part::Values;
        } else if (part == Part::Values && values < table.columns.size()) {
            // Values go to columns in order. One value more than there are columns fails the
            // branch's condition and ends up as an unexpected line.
            table.columns[values++].literal = withoutComma(line);
        } else {
            error = "unexpected line: " + line;
            return false;
        }
    }
    // Catches a script that stops early, such as one without its closing ");", and a row with too
    // few values.
    if (part != Part::After || table.columns.empty() || values != table.columns.size()) {
        error = "expected a table and one row of " + std::to_string(table.columns.size())
                + " values, read " + std::to_string(values);
        return false;
    }
    return true;
}

const SampleTable& sampleTable()
{
    // Parsed once, on the first call. If the lambda throws, the static stays uninitialised and the
    // next call parses again.
    static const SampleTable table = [] {
        SampleTable parsed;
        std::string error;
        if (!parseSampleSql(sampleSql, parsed, error)) {
            throw std::logic_error("support/sample.sql: " + error);
        }
        return parsed;
    }();
    return table;
}

std::vector<std::string> sampleStatements(const std::vector<SampleColumn>& columns)
{
    const std::string& name = sampleTable().name;
    std::string create = "create table " + name + " (";
    std::string insert = "insert into " + name + " values (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        create += (i == 0 ? "" : ", ") + columns[i].name + " " + columns[i].type;
        insert += (i == 0 ? "" : ", ") + columns[i].literal;
    }
    return {create + ")", insert + ")"};
}

}  // namespace support
