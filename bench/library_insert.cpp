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
                             static_cast<double>(row.cents) / 100.0, isoDay(row.day, day),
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
            failed = query->execute(sql, {row.id, name, amount, isoDay(row.day, day), row.ratio});
        } else {
            values[0] = row.id;
            values[1] = name;
            values[2] = amount;
            values[3] = isoDay(row.day, day);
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
