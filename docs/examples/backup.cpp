// docs/events-cancel-backup.md: a backup and its restore into a new database
// through the embedded engine's service manager.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    const std::string backupFile = path + ".fbk";
    const std::string copy = path + ".copy.fdb";
    // [backup]
    fbquery::ServiceManager service;
    // "" is this process's engine; "dbhost" or "dbhost/3051" a server's.
    if (service.connect("", "SYSDBA", "")) {
        std::printf("cannot attach: %s\n", service.errorText().c_str());
        return 1;
    }
    int lines = 0;
    const auto progress = [&lines](const std::string& line) {
        ++lines;  // e.g. "gbak:writing data for table VESK"
        static_cast<void>(line);
    };
    if (service.backup(path, backupFile, progress)) {
        std::printf("backup failed: %s\n", service.errorText().c_str());
        return 1;
    }
    fbquery::RestoreOptions options;
    options.replace = true;  // overwrite the copy if it is there
    options.pageSize = 8192;
    if (service.restore(backupFile, copy, options, progress)) {
        std::printf("restore failed: %s\n", service.errorText().c_str());
        return 1;
    }
    std::printf("backed up and restored; gbak said %s\n", lines > 0 ? "what it did" : "nothing");
    // [backup]
    service.disconnect();
    fbquery::Database restored{};
    if (restored.connect("SYSDBA", "", copy.c_str())) {
        return 1;
    }
    fbquery::Query count{};
    if (count.init(restored.statusVector, restored) || count.execute("select count(*) from VESK")
        || !count.fetch()) {
        return 1;
    }
    std::printf("the copy holds %d row\n", count.getLong(0));
    return 0;
}
