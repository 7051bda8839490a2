// The README's example: attach, run a select, read its rows, close, detach.
#include <fbquery/fbquery.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        return 1;
    }
    {
        fbquery::Query query{};
        if (!query.init(db.statusVector, db) && !query.execute("select V0, V2 from VESK")) {
            while (query.fetch()) {
                std::printf("%s %d\n", query.asString(0).c_str(), query.getShort(1));
            }
        }
        query.close();
    }  // the Query commits the select's transaction and drops its statement
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : 0;
}
