// The README's example: attach, read a select's rows exactly and NULL-aware, detach.
#include <fbquery/fbquery.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        std::printf("cannot attach: %s\n", db.errorText().c_str());
        return 1;
    }
    int failed = 0;
    try {
        fbquery::Query query{};
        fbquery::check(query.init(db.statusVector, db), db);
        fbquery::check(query.execute("select V0, V2, V4 from VESK"), query);
        while (query.fetch()) {
            // std::nullopt for NULL; a NUMERIC's text has its exact digits.
            const std::optional<std::string> name = query.get<std::string>("V0");
            std::printf("%s %d %s\n", name.value_or("NULL").c_str(),
                        query.get<std::int16_t>("V2").value_or(0),
                        query.get<std::string>("V4").value_or("NULL").c_str());
        }
        // fetch() gives false at the end and on an error: fetchFailed() tells which.
        fbquery::check(query.fetchFailed(), query);
    } catch (const fbquery::Error& error) {  // what() names the failed statement
        std::printf("%s\n", error.what());
        failed = 1;
    }  // the Query's end commits the select's transaction and drops its statement
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : failed;
}
