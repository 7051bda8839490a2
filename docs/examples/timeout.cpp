// docs/events-cancel-backup.md: a statement that outlasts its timeout fails
// with isc_cancelled, and the Query carries on.
#include <fbquery/fbquery.h>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path.c_str())) {
        return 1;
    }
    {
        // [timeout]
        fbquery::Query query{};
        if (query.init(db.statusVector, db)) {
            return 1;
        }
        query.setTimeout(std::chrono::milliseconds(100));
        const bool failed = query.execute("execute block as declare i bigint = 0; "
                                          "begin while (i < 1000000000) do i = i + 1; end");
        if (failed && db.statusVector[1] == isc_cancelled) {
            std::printf("cancelled after its 100 ms\n");
        }
        // The attachment and the Query carry on.
        if (!query.execute("select count(*) from VESK") && query.fetch()) {
            std::printf("%d row in VESK\n", query.getLong(0));
        }
        // [timeout]
    }
    db.disconnect();
    return db.statusVector[1] == 0 ? 0 : 1;
}
