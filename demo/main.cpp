// Console demo: attaches, runs an update and a select on each of three queries,
// lists the first rows, closes, detaches and waits for a key.
//
// Usage: fbquery-demo [user [password [database]]]
#include "result_listing.h"

#include "key_wait.h"

#include <fbquery/fbquery.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using fbquery::Database;
using fbquery::Query;

// The defaults apply to whatever the command line leaves out, so a run without arguments uses this
// user, an empty password and this path.
struct Settings {
    std::string user = "VESK";
    std::string password;
    std::string path = "c:\\vesk\\vesk.fdb";
};

// Arguments are taken by position, so a database path can only follow a user and a password. With
// argc 3, user and password are replaced and path keeps its default.
Settings readSettings(int argc, char** argv)
{
    Settings settings;
    if (argc > 1) {
        settings.user = argv[1];
    }
    if (argc > 2) {
        settings.password = argv[2];
        // Keep the password out of the process list once it is copied.
        std::memset(argv[2], 'x', std::strlen(argv[2]));
    }
    if (argc > 3) {
        settings.path = argv[3];
    }
    return settings;
}

// A true result from execute means failure. It is reported on stdout and not passed to the caller,
// so the statements after it still run.
void runStatement(Query& query, const char* sql, const char* failureLine)
{
    if (query.execute(std::string(sql))) {
        std::fputs(failureLine, stdout);
    }
}

void closeQuery(Query& query, const char* failureLine)
{
    if (query.close()) {
        std::fputs(failureLine, stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const Settings settings = readSettings(argc, argv);

    Database database{};
    auto first = std::make_unique<Query>();
    auto second = std::make_unique<Query>();
    auto third = std::make_unique<Query>();

    if (database.connect(settings.user.c_str(), settings.password.c_str(), settings.path.c_str())) {
        std::fputs("\n :: error: 0\n", stdout);
    }

    // A failed init leaves its Query unbound; its statements then fail and say so.
    static_cast<void>(first->init(database.statusVector, database));
    static_cast<void>(second->init(database.statusVector, database));
    static_cast<void>(third->init(database.statusVector, database));

    runStatement(*first, "update VESK set V0='abc0'", "\n erro: 1\n");
    runStatement(*first, "select * from VESK", "\n erro: 2\n");
    runStatement(*second, "update VESK set V0='abc1'", "\n erro: 3\n");
    runStatement(*second, "select * from VESK", "\n erro: 4\n");
    runStatement(*third, "update VESK set V0='abc2'", "\n erro: 5\n");
    runStatement(*third, "select * from VESK", "\n erro: 6\n");

    printResultListing(*first, *second, *third);

    closeQuery(*first, "\n erro: 7\n");
    closeQuery(*second, "\n erro: 8\n");
    closeQuery(*third, "\n erro: 9\n");

    first.reset();
    second.reset();
    third.reset();

    database.disconnect();
    demo::waitForKeyPress();
    return 0;
}
