// SOCI's insert loop: use() bindings on variables refilled per row.
#include "insert_loops.h"
#include "insert_rows.h"

namespace bench {

// Inserts all rows through one prepared SOCI statement in one transaction. The use() bindings
// refer to the local variables, so each pass must refill those same objects before executing. An
// exception before the commit destroys the transaction object, which rolls back.
bool sociInsert(soci::session& session, long rows, std::string& error)
{
    try {
        InsertRow row;
        std::string name;
        double amount = 0;
        soci::transaction transaction(session);
        soci::statement insert = (session.prepare << insertSql, soci::use(row.id), soci::use(name),
                                  soci::use(amount), soci::use(row.day), soci::use(row.ratio));
        for (long i = 0; i < rows; ++i) {
            makeInsertRow(i, row);
            name.assign(row.name, row.nameLength);
            // Cents become a decimal amount: 1234 gives 12.34.
            amount = static_cast<double>(row.cents) / 100.0;
            insert.execute(true);
        }
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        error = std::string("SOCI threw: ") + e.what();
        return false;
    }
}

}  // namespace bench
