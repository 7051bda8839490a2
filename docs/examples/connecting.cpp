// docs/connecting.md: attach with the connection character set, after setting
// the locale so that a database path with non-ASCII characters converts.
#include <fbquery/fbquery.h>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    // [locale]
    std::setlocale(LC_ALL, "");  // before the first connect: the client converts paths from it
    // [locale]
    fbquery::Database db{};
    // [attach]
    if (db.connect("VESK", "", path, "UTF8")) {
        std::printf("cannot attach to %s:\n%s\n", path, db.errorText().c_str());
        return 1;
    }
    // [attach]
    std::printf("attached\n");
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : 0;
}
