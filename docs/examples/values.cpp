// docs/values.md: values as C++ types, columns by label, rows in a range-for,
// the value types as parameters, and failures as exceptions.
#include <fbquery/fbquery.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    // The path may come from the command line, and the run needs a database that has VESK but no
    // EVENTS table yet.
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        return 1;
    }
    // Kept outside the try so that success and failure both go on to disconnect() and one exit
    // code.
    int status = 0;
    try {
        // Declared inside the try, so the Query is destroyed before disconnect() even when an
        // exception ends the block early.
        fbquery::Query query{};
        // [rows]
        fbquery::check(query.init(db.statusVector, db), db);
        fbquery::check(query.execute("select V0 as NAME, V4, V11, V13, nullif(V2, -5) as NO_V2"
                                     " from VESK"),
                       db);
        // Look the columns up once, outside the loop.
        const int name = query.columnIndex("name");
        // An index found once is good for each row of this select; V13 and NO_V2 are read by label
        // in the loop instead.
        const int amount = query.columnIndex("V4");
        const int day = query.columnIndex("V11");
        for (fbquery::Query& row : query.rows()) {
            const std::optional<std::string> who = row.get<std::string>(name);
            const std::optional<fbquery::Decimal> sum = row.get<fbquery::Decimal>(amount);
            const std::optional<fbquery::Date> date = row.get<fbquery::Date>(day);
            const std::optional<fbquery::Timestamp> stamp = row.get<fbquery::Timestamp>("V13");
            // nullif() gives NULL when V2 is -5, and the optional is then empty rather than
            // holding a zero.
            const std::optional<std::int16_t> missing = row.get<std::int16_t>("NO_V2");
            std::printf("%s: %s (scale %d) on %s, stamped %s, NO_V2 %s\n", who->c_str(),
                        fbquery::toText(*sum).c_str(), query.columnScale(amount),
                        fbquery::toText(*date).c_str(), fbquery::toText(*stamp).c_str(),
                        missing ? "present" : "NULL");
            // Going through a time point leaves month ends and leap days to the conversion:
            // 2024-02-28 plus 24 hours comes back as 2024-02-29.
            const fbquery::TimePoint midnight = fbquery::toTimePoint(*date);
            std::printf(
                "as a double: %.2f; the next day: %s\n", *row.get<double>(amount),
                fbquery::toText(fbquery::toDate(midnight + std::chrono::hours(24))).c_str());
            // The exact NUMERIC is asked for as an integer. A value that does not fit throws, and
            // the catch here lets the loop carry on instead of ending in the outer one.
            try {
                (void)row.get<std::int32_t>(amount);
            } catch (const std::range_error& e) {
                std::printf("%s\n", e.what());
            }
            // A date asked for as an integer is a mismatch of kinds, not of range, hence the
            // different exception type.
            try {
                (void)row.get<std::int32_t>(day);
            } catch (const std::invalid_argument& e) {
                std::printf("%s\n", e.what());
            }
        }
        // [rows]

        // [parameters]
        fbquery::check(
            query.execute("create table EVENTS (ID integer, ON_DAY date, STAMPED timestamp,"
                          " AMOUNT numeric(9,2), NOTE varchar(20))"),
            db);
        const fbquery::TimePoint at{std::chrono::seconds(1709211909)};
        // An empty optional is bound as NULL, which the select below reads back as an empty
        // optional and prints as NULL.
        const std::optional<std::string> noNote;
        const std::size_t id = 1;
        // The five values match the markers by position. Decimal{1999, 2} is 1999 with two
        // decimals, so AMOUNT gets 19.99 without passing through a double.
        fbquery::check(query.execute("insert into EVENTS values (?, ?, ?, ?, ?)",
                                     {id, fbquery::Date{2024, 2, 29}, fbquery::toTimestamp(at),
                                      fbquery::Decimal{1999, 2}, noNote}),
                       db);
        fbquery::check(query.execute("select ON_DAY, STAMPED, AMOUNT, NOTE from EVENTS"), db);
        for (fbquery::Query& row : query.rows()) {
            std::printf("%s | %s | %s | %s\n", fbquery::toText(*row.get<fbquery::Date>(0)).c_str(),
                        fbquery::toText(*row.get<fbquery::Timestamp>(1)).c_str(),
                        row.get<std::string>(2)->c_str(),
                        row.get<std::string>(3).value_or("NULL").c_str());
        }
        // [parameters]

        // [error]
        try {
            // Where V2 is -5 the divisor is 0 and Firebird raises an error; with V2 = 0 the result
            // would be 2. The try covers the loop too, as the error may come only when the row is
            // fetched.
            fbquery::check(query.execute("select 10 / (V2 + 5) from VESK"), db);
            for (fbquery::Query& row : query.rows()) {
                std::printf("%lld\n", static_cast<long long>(*row.get<std::int64_t>(0)));
            }
        } catch (const fbquery::Error& e) {
            std::printf("Error %ld, SQLSTATE %s:\n%s\n", static_cast<long>(e.code()),
                        e.sqlState().c_str(), e.what());
        }
        // [error]
        fbquery::check(query.close(), db);
    } catch (const std::exception& e) {
        // No return here: the attachment still has to be closed below.
        std::printf("failed: %s\n", e.what());
        status = 1;
    }
    db.disconnect();
    return status != 0 || db.statusVector[1] != 0 ? 1 : 0;
}
