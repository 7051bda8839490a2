// The library's insert loop: the values handed to execute as a user would.
#include "insert_loops.h"
#include "insert_rows.h"
#include "status_text.h"

#include "query/query.h"

#include <memory>
#include <string_view>

namespace bench {

namespace {

/// "YYYY-MM-DD" of a day between the years 1000 and 9999.
std::string_view dayText(const std::tm& day, char (&out)[10])
{
    const int year = day.tm_year + 1900;
    const int month = day.tm_mon + 1;
    const int digits[] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10, -1,
                          month / 10,  month % 10,      -1,             day.tm_mday / 10,
                          day.tm_mday % 10};
    for (std::size_t i = 0; i < sizeof out; ++i) {
        out[i] = digits[i] < 0 ? '-' : static_cast<char>('0' + digits[i]);
    }
    return std::string_view(out, sizeof out);
}

}  // namespace

bool libraryInsert(Database& db, long rows, std::string& error)
{
    static const std::string sql = insertSql;
    // Destroyed inside its transaction when a call failed: that rolls it back.
    const auto query = std::make_unique<Query>();
    bool failed = query->init(db.statusVector, db) || query->begin();
    InsertRow row;
    char day[10];
    for (long i = 0; !failed && i < rows; ++i) {
        makeInsertRow(i, row);
        failed = query->execute(sql, {row.id, std::string_view(row.name, row.nameLength),
                                      static_cast<double>(row.cents) / 100.0,
                                      dayText(row.day, day), row.ratio});
    }
    if (failed || query->commit()) {
        error = support::statusText(db.statusVector);
        return false;
    }
    return true;
}

}  // namespace bench
