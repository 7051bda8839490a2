// The library's insert loop: the values handed to execute as a user would.
#include "insert_loops.h"
#include "insert_rows.h"
#include "status_text.h"

#include <fbquery/query.h>

#include <memory>
#include <string_view>
#include <vector>

using namespace fbquery;

namespace bench {

namespace {

/// "YYYY-MM-DD" of a day between the years 1000 and 9999.
std::string_view dayText(const std::tm& day, char (&out)[10])
{
    const auto digit = [](int value) { return static_cast<char>('0' + value); };
    const int year = day.tm_year + 1900;
    const int month = day.tm_mon + 1;
    out[0] = digit(year / 1000);
    out[1] = digit(year / 100 % 10);
    out[2] = digit(year / 10 % 10);
    out[3] = digit(year % 10);
    out[4] = '-';
    out[5] = digit(month / 10);
    out[6] = digit(month % 10);
    out[7] = '-';
    out[8] = digit(day.tm_mday / 10);
    out[9] = digit(day.tm_mday % 10);
    return std::string_view(out, sizeof out);
}

}  // namespace

bool libraryInsert(Database& db, long rows, ValueForm form, std::string& error)
{
    static const std::string sql = insertSql;
    // Destroyed inside its transaction when a call failed: that rolls it back.
    const auto query = std::make_unique<Query>();
    bool failed = query->init(db.statusVector, db) || query->begin();
    InsertRow row;
    char day[10];
    if (form == ValueForm::Batch) {
        std::vector<std::vector<Parameter>> batch;
        batch.reserve(static_cast<std::size_t>(rows));
        for (long i = 0; i < rows; ++i) {
            makeInsertRow(i, row);
            batch.push_back({row.id, std::string_view(row.name, row.nameLength),
                             static_cast<double>(row.cents) / 100.0, dayText(row.day, day),
                             row.ratio});
        }
        failed = failed || query->executeBatch(sql, batch);
    }
    // Kept from row to row, as the raw loop keeps its slots and SOCI its variables.
    std::vector<Parameter> values(5, nullptr);
    for (long i = 0; !failed && form != ValueForm::Batch && i < rows; ++i) {
        makeInsertRow(i, row);
        const std::string_view name(row.name, row.nameLength);
        const double amount = static_cast<double>(row.cents) / 100.0;
        if (form == ValueForm::BracedList) {
            failed = query->execute(sql, {row.id, name, amount, dayText(row.day, day), row.ratio});
        } else {
            values[0] = row.id;
            values[1] = name;
            values[2] = amount;
            values[3] = dayText(row.day, day);
            values[4] = row.ratio;
            failed = query->execute(sql, values);
        }
    }
    if (failed || query->commit()) {
        error = support::statusText(db.statusVector);
        return false;
    }
    return true;
}

}  // namespace bench
