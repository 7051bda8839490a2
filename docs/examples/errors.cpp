// docs/errors.md: what a failed statement leaves in the status vector.
#include <fbquery/fbquery.h>

#include <cstdio>

// Attaches, runs a select on a missing table and prints what the failure left in the status
// vector.
int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        std::printf("cannot attach: %s\n", db.errorText().c_str());
        return 1;
    }
    {
        // The inner block ends the Query before disconnect() closes the attachment it works on.
        fbquery::Query query{};
        // [report]
        if (query.init(db.statusVector, db) || query.execute("select * from NO_SUCH_TABLE")) {
            // Element 1 holds Firebird's primary error code, read here before another call on db
            // can overwrite it.
            std::printf("code %ld, SQLSTATE %s\n%s\n", static_cast<long>(db.statusVector[1]),
                        db.sqlState().c_str(), db.errorText().c_str());
        }
        // [report]
    }
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : 0;
}
