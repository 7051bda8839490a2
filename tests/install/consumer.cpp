// A program of another project, built against an installed fbquery twice by
// scripts/check-install.sh: by cmake-consumer/ (find_package) and by one plain
// c++ line with pkg-config. Updates the sample row, reads it back and prints
// "<V0> <V2>".
#include <fbquery/fbquery.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer DATABASE\n");
        return 2;
    }
    fbquery::Database db{};
    if (db.connect("VESK", "", argv[1])) {
        std::fprintf(stderr, "consumer: cannot attach %s: code %ld\n", argv[1],
                     static_cast<long>(db.statusVector[1]));
        return 1;
    }
    fbquery::Query query{};
    int rows = 0;
    if (!query.init(db.statusVector, db) && !query.execute("update VESK set V2 = V2 + 12")
        && !query.execute("select V0, V2 from VESK")) {
        while (query.fetch()) {
            std::printf("%s %d\n", query.asString(0).c_str(), query.getShort(1));
            ++rows;
        }
    }
    const long code = db.statusVector[1];
    query.close();
    db.disconnect();
    if (rows != 1 || code != 0) {
        std::fprintf(stderr, "consumer: %d rows, code %ld\n", rows, code);
        return 1;
    }
    return 0;
}
