// The first keywords of a statement, past blanks and comments.
#include "coding/statement_kind.h"

#include <cstddef>

namespace fbquery {

namespace detail {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isWordCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
           || c == '$';
}

/// Keywords compare without regard to ASCII case; `keyword` is upper case.
bool is(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != keyword[i]) {
            return false;
        }
    }
    return true;
}

/// The words of a statement's text, one after another.
class Words {
public:
    explicit Words(std::string_view sql) : sql_(sql) {}

    /// The next word; empty when what follows is not one (a symbol, or the end).
    std::string_view next()
    {
        skipBlanksAndComments();
        const std::size_t start = at_;
        while (at_ < sql_.size() && isWordCharacter(sql_[at_])) {
            ++at_;
        }
        return sql_.substr(start, at_ - start);
    }

private:
    void skipBlanksAndComments()
    {
        while (at_ < sql_.size()) {
            if (isBlank(sql_[at_])) {
                ++at_;
            } else if (sql_.compare(at_, 2, "--") == 0) {
                at_ = sql_.find('\n', at_);
            } else if (sql_.compare(at_, 2, "/*") == 0) {
                const std::size_t end = sql_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? end : end + 2;
            } else {
                return;
            }
            if (at_ == std::string_view::npos) {
                at_ = sql_.size();
            }
        }
    }

    std::string_view sql_;
    std::size_t at_ = 0;
};

}  // namespace

StatementKind statementKind(std::string_view sql)
{
    Words words(sql);
    const std::string_view first = words.next();
    if (is(first, "COMMIT")) {
        return StatementKind::Commit;
    }
    if (is(first, "ROLLBACK")) {
        std::string_view next = words.next();
        if (is(next, "WORK")) {
            next = words.next();
        }
        // ROLLBACK TO SAVEPOINT undoes part of the transaction and keeps it.
        return is(next, "TO") ? StatementKind::Ordinary : StatementKind::Rollback;
    }
    if (is(first, "SET") && is(words.next(), "TRANSACTION")) {
        return StatementKind::SetTransaction;
    }
    return StatementKind::Ordinary;
}

bool changesRows(std::string_view sql)
{
    const std::string_view first = Words(sql).next();
    return is(first, "UPDATE") || is(first, "DELETE") || is(first, "INSERT") || is(first, "MERGE");
}

bool changesDefinitions(std::string_view sql)
{
    const std::string_view first = Words(sql).next();
    return is(first, "CREATE") || is(first, "ALTER") || is(first, "DROP") || is(first, "RECREATE");
}

}  // namespace detail

}  // namespace fbquery
