// A program that leaves a Database and a Query with an open cursor for the
// process exit to end, as application code does when an exception escapes
// between execute and close. test_lifetime runs it as a child process and
// looks at how it exits and what work of it was committed.
//
// Usage: fbquery-lifetime-probe ORDER DATABASE USER KEY, the password on standard input.
//   cursor-left-open  objects local to a block, left by an exception caught in main
//   static-objects    objects at namespace scope, constructed before main
//   function-statics  a Database constructed before it attaches, its Query after
// Each runs `SELECT ID FROM ADD_ROW(KEY)` (a selectable procedure that inserts
// row KEY), fetches its row and leaves the cursor open. Exits 0 when the work ran,
// 1 otherwise.
#include <fbquery/database.h>
#include <fbquery/query.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace fbquery;

namespace {

Database staticDatabase{};
Query staticQuery{};

struct Settings {
    const char* path;
    const char* user;
    std::string password;
    std::string workSql;
};

bool failed(const Database& database)
{
    std::fprintf(stderr, "lifetime probe: client error %ld\n",
                 static_cast<long>(database.statusVector[1]));
    return false;
}

bool attach(Database& database, const Settings& settings)
{
    return !database.connect(settings.user, settings.password.c_str(), settings.path)
           || failed(database);
}

/// Runs the work and fetches its row, leaving the cursor open.
bool startWork(Database& database, Query& query, const Settings& settings)
{
    return (!query.init(database.statusVector, database) && !query.execute(settings.workSql)
            && query.fetch())
           || failed(database);
}

bool cursorLeftOpen(const Settings& settings)
{
    try {
        Database database{};
        Query query{};
        if (!attach(database, settings) || !startWork(database, query, settings)) {
            return false;
        }
        // A getter that throws between execute and close.
        (void)query.getLong(query.columnCount());
        query.close();
    } catch (const std::out_of_range&) {
        return true;
    }
    std::fputs("lifetime probe: the getter did not throw\n", stderr);
    return false;
}

bool staticObjects(const Settings& settings)
{
    return attach(staticDatabase, settings) && startWork(staticDatabase, staticQuery, settings);
}

bool functionStatics(const Settings& settings)
{
    static Database database{};
    if (!attach(database, settings)) {
        return false;
    }
    static Query query{};
    return startWork(database, query, settings);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fputs("usage: fbquery-lifetime-probe ORDER DATABASE USER KEY < password\n", stderr);
        return 2;
    }
    Settings settings{argv[2], argv[3], {}, std::string("SELECT ID FROM ADD_ROW(") + argv[4] + ")"};
    std::getline(std::cin, settings.password);
    const std::string order = argv[1];
    bool ran = false;
    if (order == "cursor-left-open") {
        ran = cursorLeftOpen(settings);
    } else if (order == "static-objects") {
        ran = staticObjects(settings);
    } else if (order == "function-statics") {
        ran = functionStatics(settings);
    } else {
        std::fprintf(stderr, "lifetime probe: no order %s\n", order.c_str());
        return 2;
    }
    return ran ? 0 : 1;
}
