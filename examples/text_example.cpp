// docs/reading.md: a nullable column read with text(), and the
// client's own words for whatever fails.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path, "UTF8")) {
        std::printf("cannot attach: %s\n", db.errorText().c_str());
        return 1;
    }
    fbquery::Query query{};
    // V2 is -5 in the sample row, so the second column is NULL there.
    if (query.init(db.statusVector, db)
        || query.execute("select V5, nullif(V2, -5) as V2 from VESK")) {
        std::printf("%s [%s]\n", db.errorText().c_str(), db.sqlState().c_str());
    } else {
        while (query.fetch()) {
            for (int i = 0; i < query.columnCount(); ++i) {
                const std::optional<std::string> value = query.text(i);
                std::printf("%s: %s\n", query.columnLabel(i).c_str(),
                            value ? value->c_str() : "NULL");
            }
        }
    }
    query.close();
    db.disconnect();
    return 0;
}
