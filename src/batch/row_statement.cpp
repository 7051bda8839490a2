// The statement text of a batch: where its markers are and what contexts it takes.
#include "batch/row_statement.h"

#include <algorithm>
#include <cctype>

namespace fbquery::detail {
namespace {

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool isWordPart(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$';
}

std::string upper(std::string word)
{
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return word;
}

/// Where the closing quote of a Q'x…x' string ends, or the text's end.
std::size_t endOfAlternativeString(const std::string& sql, std::size_t open)
{
    // open is the position of the character after Q' : the delimiter.
    if (open >= sql.size()) {
        return sql.size();
    }
    char close = sql[open];
    switch (close) {
    case '(': close = ')'; break;
    case '{': close = '}'; break;
    case '[': close = ']'; break;
    case '<': close = '>'; break;
    default: break;
    }
    for (std::size_t i = open + 1; i + 1 < sql.size(); ++i) {
        if (sql[i] == close && sql[i + 1] == '\'') {
            return i + 2;
        }
    }
    return sql.size();
}

/// Where a quoted run ('…' or "…", the quote doubled inside) ends.
std::size_t endOfQuoted(const std::string& sql, std::size_t open)
{
    const char quote = sql[open];
    std::size_t i = open + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

/// Counts the contexts of the statement's words: the table it changes (two for
/// an UPDATE, whose new and old record each take one), each further source
/// (FROM, JOIN, USING), each action of a MERGE or an UPDATE OR INSERT, and each
/// aggregate, which the server gives a context of its own. Words in names and
/// strings never arrive here.
class ContextCount {
public:
    void word(const std::string& text, bool callFollows)
    {
        const std::string name = upper(text);
        ++words_;
        if (words_ == 1) {
            leading_ = name;
            count_ = name == "UPDATE" ? 2 : 1;
            return;
        }
        if (words_ == 2 && leading_ == "DELETE" && name == "FROM") {
            return;
        }
        if (name == "FROM" || name == "JOIN" || name == "USING" || name == "UPDATE"
            || name == "INSERT") {
            ++count_;
        } else if (callFollows
                   && (name == "COUNT" || name == "SUM" || name == "AVG" || name == "MIN"
                       || name == "MAX" || name == "LIST")) {
            ++count_;
        }
    }

    int count() const { return count_; }

private:
    std::string leading_;
    int words_ = 0;
    int count_ = 1;
};

/// The next character that is not blank, from i on.
char nextNonBlank(const std::string& sql, std::size_t i)
{
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])) != 0) {
        ++i;
    }
    return i < sql.size() ? sql[i] : '\0';
}

void trimPieces(std::vector<std::string>& pieces)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0 || c == ';'; };
    std::string& first = pieces.front();
    first.erase(first.begin(), std::find_if_not(first.begin(), first.end(), blank));
    std::string& last = pieces.back();
    last.erase(std::find_if_not(last.rbegin(), last.rend(), blank).base(), last.end());
}

}  // namespace

RowStatement rowStatement(const std::string& sql)
{
    RowStatement statement;
    statement.pieces.emplace_back();
    ContextCount contexts;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        std::string& piece = statement.pieces.back();
        if (c == '?') {
            statement.pieces.emplace_back();
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // Up to the line feed, which stays: it ends a line of the block.
            i = std::min(sql.find('\n', i), sql.size());
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string::npos ? sql.size() : close + 2;
            piece += ' ';
        } else if ((c == 'q' || c == 'Q') && i + 1 < sql.size() && sql[i + 1] == '\''
                   && (i == 0 || !isWordPart(sql[i - 1]))) {
            const std::size_t end = endOfAlternativeString(sql, i + 2);
            piece.append(sql, i, end - i);
            i = end;
        } else if (c == '\'' || c == '"') {
            const std::size_t end = endOfQuoted(sql, i);
            piece.append(sql, i, end - i);
            i = end;
        } else if (isWordStart(c)) {
            std::size_t end = i + 1;
            while (end < sql.size() && isWordPart(sql[end])) {
                ++end;
            }
            contexts.word(sql.substr(i, end - i), nextNonBlank(sql, end) == '(');
            piece.append(sql, i, end - i);
            i = end;
        } else {
            piece += c;
            ++i;
        }
    }
    trimPieces(statement.pieces);
    for (const std::string& piece : statement.pieces) {
        statement.lines += static_cast<int>(std::count(piece.begin(), piece.end(), '\n'));
    }
    statement.contexts = contexts.count();
    return statement;
}

}  // namespace fbquery::detail
