// docs/parameters.md: insert rows with parameters in one transaction.
#include <fbquery/fbquery.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        return 1;
    }
    fbquery::Query insert{};
    if (insert.init(db.statusVector, db) || insert.begin()) {
        return 1;
    }
    const char* const names[] = {"O'Brien", "D'Arcy"};
    for (int i = 0; i < 2; ++i) {
        // Firebird converts each value as it would a literal of the column's type.
        if (insert.execute("insert into VESK (V0, V3, V8, V11) values (?, ?, ?, ?)",
                           {names[i], 1000 + i, "1234.56", "2024-02-29"})) {
            return 1;  // the destructor rolls the transaction back
        }
    }
    if (insert.commit()) {
        return 1;
    }
    if (!insert.execute("select count(*) from VESK where V11 = ?", {"2024-02-29"})
        && insert.fetch()) {
        std::printf("%d rows of 29/2/2024\n", insert.getLong(0));
    }
    return 0;
}
