// A program that commits POST_EVENT from a process of its own, for the test
// of a listener whose posts come from another process (over TCP: the embedded
// engine lets one process only open a database).
//
// Usage: fbquery-event-poster DATABASE USER NAME TIMES, the password on standard input.
// Prints "posted" after the commit; exits 0 then, 1 on any failure.
#include <fbquery/database.h>
#include <fbquery/query.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace fbquery;

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: fbquery-event-poster DATABASE USER NAME TIMES\n");
        return 1;
    }
    std::string password;
    std::getline(std::cin, password);
    std::string sql = "EXECUTE BLOCK AS BEGIN ";
    for (int i = std::atoi(argv[4]); i > 0; --i) {
        sql += std::string("POST_EVENT '") + argv[3] + "'; ";
    }
    sql += "END";

    Database database{};
    if (database.connect(argv[2], password.c_str(), argv[1])) {
        std::fprintf(stderr, "event poster: %s\n", database.errorText().c_str());
        return 1;
    }
    bool failed = false;
    {
        Query query{};
        failed = query.init(database.statusVector, database) || query.execute(sql);
    }
    if (failed) {
        std::fprintf(stderr, "event poster: %s\n", database.errorText().c_str());
        return 1;
    }
    std::printf("posted\n");
    return 0;
}
