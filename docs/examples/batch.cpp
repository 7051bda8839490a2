// docs/batch.md: many rows in one call, and a call that fails as a whole.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <string>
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
        if (query.init(db.statusVector, db)
            || query.execute("create table READINGS (ID integer not null primary key,"
                             " TAKEN date, READING double precision, NOTE varchar(20))")) {
            return 1;
        }
        // [batch]
        std::vector<std::vector<fbquery::Parameter>> rows;
        for (int i = 0; i < 1000; ++i) {
            rows.push_back(
                {i, "2024-03-01", i / 8.0,
                 i % 10 == 0 ? fbquery::Parameter(nullptr) : "reading " + std::to_string(i)});
        }
        // Blocks of many rows each; outside begin() the call commits once at its end.
        if (query.executeBatch("insert into READINGS values (?, ?, ?, ?)", rows)) {
            std::printf("batch failed at row %lld: %s\n", query.batchFailedRow(),
                        db.errorText().c_str());
            return 1;
        }
        std::printf("inserted %lld rows\n", query.affectedRows());
        // [batch]
        // [failure]
        // Row 600 repeats a key: none of this call's rows remain.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i][0] = i == 600 ? 5 : static_cast<int>(1000 + i);
        }
        if (query.executeBatch("insert into READINGS values (?, ?, ?, ?)", rows)) {
            std::printf("the second batch failed at row %lld\n", query.batchFailedRow());
        }
        // [failure]
        if (query.execute("select count(*) from READINGS") || !query.fetch()) {
            return 1;
        }
        std::printf("%s rows stored\n", query.asString(0).c_str());
        if (query.commit()) {
            return 1;
        }
    }
    db.disconnect();
    return 0;
}
