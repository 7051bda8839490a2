// docs/transactions.md: two statements, each prepared once on a Query of its
// own, in one Transaction; and a database created and dropped.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/// Rows of a table as a Query of its own sees them committed.
int committedRows(fbquery::Database& db, const char* table)
{
    fbquery::Query count{};
    if (count.init(db.statusVector, db)
        || count.execute(std::string("select count(*) from ") + table) || !count.fetch()) {
        return -1;
    }
    return count.getLong(0);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        return 1;
    }
    {
        fbquery::Query ddl{};
        if (ddl.init(db.statusVector, db)
            || ddl.execute("create table ORDERS (ID integer, CUSTOMER varchar(20))")
            || ddl.execute("create table ORDER_LINES (ORDER_ID integer, ITEM varchar(20))")) {
            return 1;
        }
    }
    // [shared]
    fbquery::Transaction transaction;  // declared first: it outlives its Queries
    fbquery::Query orders{};
    fbquery::Query lines{};
    if (orders.init(db.statusVector, db, transaction)
        || lines.init(db.statusVector, db, transaction) || transaction.start(db)) {
        return 1;
    }
    std::vector<fbquery::Parameter> order{0, ""};
    std::vector<fbquery::Parameter> line{0, ""};
    for (int id = 1; id <= 3; ++id) {
        order[0] = id;
        order[1] = "customer " + std::to_string(id);
        // Each Query keeps its own prepared insert: no prepare after the first row.
        if (orders.execute("insert into ORDERS values (?, ?)", order)) {
            return 1;  // the Transaction's destructor rolls everything back
        }
        for (const char* item : {"pen", "ink"}) {
            line[0] = id;
            line[1] = item;
            if (lines.execute("insert into ORDER_LINES values (?, ?)", line)) {
                return 1;
            }
        }
    }
    std::printf("before commit: %d orders, %d lines\n", committedRows(db, "ORDERS"),
                committedRows(db, "ORDER_LINES"));
    if (transaction.commit()) {
        std::printf("commit failed: %s\n", db.errorText().c_str());
        return 1;
    }
    std::printf("after commit: %d orders, %d lines\n", committedRows(db, "ORDERS"),
                committedRows(db, "ORDER_LINES"));
    // [shared]
    // [refused]
    if (transaction.start(db)) {
        return 1;
    }
    if (orders.execute("commit")) {  // only the Transaction ends itself
        std::printf("refused: %s\n", db.errorText().c_str());
    }
    if (transaction.rollback()) {
        return 1;
    }
    // [refused]

    // [create]
    const std::string newPath = std::string(path) + ".new.fdb";
    fbquery::Database created{};
    fbquery::CreateOptions options;
    options.pageSize = 16384;
    options.characterSet = "UTF8";
    options.connectionCharacterSet = "UTF8";  // as the four-argument connect()
    options.forcedWrites = false;             // faster; a machine stop may lose commits
    if (created.create("VESK", "", newPath.c_str(), options)) {
        std::printf("create failed: %s\n", created.errorText().c_str());
        return 1;
    }
    // The new database is attached: use it, then drop it.
    std::printf("created, attached: %s\n", created.dbHandle != 0 ? "yes" : "no");
    fbquery::Database again{};
    if (again.create("VESK", "", newPath.c_str())) {  // the file is there, and in use
        std::printf("second create refused: %s\n", again.errorText().c_str());
    }
    if (created.drop()) {
        std::printf("drop failed: %s\n", created.errorText().c_str());
        return 1;
    }
    std::printf("dropped, attached: %s\n", created.dbHandle != 0 ? "yes" : "no");
    // [create]
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : 0;
}
