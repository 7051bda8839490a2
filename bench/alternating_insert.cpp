// The library's loop over two statements in one transaction: a header row and
// a detail row in turn, each statement on a Query of its own bound to one
// Transaction, as an importer writes them.
#include "insert_loops.h"
#include "insert_rows.h"
#include "status_text.h"

#include <fbquery/query.h>
#include <fbquery/transaction.h>

#include <memory>
#include <string_view>
#include <vector>

namespace bench {

bool alternatingInsert(Database& db, long rows, std::string& error)
{
    static const std::string headerSql = insertSql;
    static const std::string detailSql = detailInsertSql;
    // Destroyed before it commits when a call failed: that rolls it back.
    const auto transaction = std::make_unique<Transaction>();
    const auto header = std::make_unique<Query>();
    const auto detail = std::make_unique<Query>();
    bool failed = header->init(db.statusVector, db, *transaction)
                  || detail->init(db.statusVector, db, *transaction) || transaction->start(db);
    InsertRow row;
    char day[10];
    std::vector<Parameter> values(5, nullptr);
    for (long i = 0; !failed && i < rows; ++i) {
        makeInsertRow(i, row);
        values[0] = row.id;
        values[1] = std::string_view(row.name, row.nameLength);
        values[2] = static_cast<double>(row.cents) / 100.0;
        values[3] = isoDay(row.day, day);
        values[4] = row.ratio;
        failed
            = i % 2 == 0 ? header->execute(headerSql, values) : detail->execute(detailSql, values);
    }
    if (failed || transaction->commit()) {
        error = support::statusText(db.statusVector);
        return false;
    }
    return true;
}

}  // namespace bench
