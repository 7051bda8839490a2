// docs/parameters.md: values bound to markers, the rows a statement changed,
// and a statement that returns its row at execute.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        return 1;
    }
    {
        fbquery::Query query{};
        if (query.init(db.statusVector, db)) {
            return 1;
        }
        // [many-rows]
        // One vector kept across the rows: the same text reuses its prepared statement.
        std::vector<fbquery::Parameter> row{0, ""};
        const char* const names[] = {"one", "two", "three"};
        for (int i = 0; i < 3; ++i) {
            row[0] = 100 + i;
            row[1] = names[i];
            if (query.execute("insert into VESK (V3, V0) values (?, ?)", row)) {
                std::printf("insert failed: %s\n", db.errorText().c_str());
                return 1;
            }
        }
        // [many-rows]
        // [affected]
        if (query.execute("update VESK set V2 = ? where V3 between ? and ?", {7, 100, 102})) {
            return 1;
        }
        std::printf("updated %lld rows\n", query.affectedRows());
        // [affected]
        // [returning]
        if (query.execute("insert into VESK (V3, V0) values (?, ?) returning V3, V0",
                          {200, "returned"})
            || !query.fetch()) {
            return 1;
        }
        std::printf("returned %d %s\n", query.getLong(0), query.getVarchar(1).c_str());
        // [returning]
        // [refused]
        if (query.execute("insert into VESK (V2) values (?)", {"not a number"})) {
            std::printf("refused: %s\n", db.errorText().c_str());
        }
        // [refused]
    }
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : 0;
}
