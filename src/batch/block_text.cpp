// EXECUTE BLOCK text: a header declaring each row's values, one statement per row.
#include "batch/block_text.h"

namespace fbquery::detail {
namespace {

/// Digits of the largest parameter number: 32767 parameters at most.
constexpr std::size_t numberDigits = 5;

void appendName(std::string& text, std::size_t number)
{
    text += 'P';
    text += std::to_string(number);
}

}  // namespace

std::string blockText(const RowStatement& statement, const std::vector<std::string>& types,
                      int rows)
{
    const std::size_t markers = statement.markers();
    const auto count = static_cast<std::size_t>(rows);
    std::string text;
    text.reserve(32 + count * blockBytesPerRow(statement, types));
    text += "EXECUTE BLOCK";
    if (markers > 0) {
        text += " (";
        for (std::size_t i = 0; i < count * markers; ++i) {
            if (i > 0) {
                text += ", ";
            }
            appendName(text, i);
            text += ' ';
            text += types[i % markers];
            text += " = ?";
        }
        text += ')';
    }
    text += " AS BEGIN\n";
    for (std::size_t row = 0; row < count; ++row) {
        text += statement.pieces[0];
        for (std::size_t k = 0; k < markers; ++k) {
            text += ':';
            appendName(text, row * markers + k);
            text += statement.pieces[k + 1];
        }
        text += ";\n";
    }
    text += "END";
    return text;
}

std::size_t blockBytesPerRow(const RowStatement& statement, const std::vector<std::string>& types)
{
    std::size_t bytes = 2;  // ";\n"
    for (const std::string& piece : statement.pieces) {
        bytes += piece.size();
    }
    for (const std::string& type : types) {
        // ":P" and the number in the row; ", P", the number, " ", the type and " = ?" in the header.
        bytes += 2 + numberDigits + 3 + numberDigits + 1 + type.size() + 4;
    }
    return bytes;
}

long long rowAtLine(const RowStatement& statement, int rows, long line)
{
    const long first = 2;
    if (line < first || statement.lines < 1) {
        return -1;
    }
    const long offset = line - first;
    if (offset / statement.lines >= rows) {
        return -1;
    }
    return offset / statement.lines;
}

}  // namespace fbquery::detail
