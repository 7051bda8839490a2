// docs/lifetimes.md: one Database per thread, each with Queries of its own.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Inserts `rows` rows tagged with `tag` on an attachment of the thread's own;
/// false when anything failed.
bool insertRows(const std::string& path, const std::string& tag, int rows)
{
    // The attachment is opened, used and closed inside one call, so no two threads share a handle.
    fbquery::Database db{};
    if (db.connect("VESK", "", path.c_str())) {
        return false;
    }
    bool ok = true;
    {
        fbquery::Query insert{};
        ok = !insert.init(db.statusVector, db);
        // The first failure stops the loop. Rows inserted before it stay, since without begin()
        // each insert is committed at once.
        for (int i = 0; ok && i < rows; ++i) {
            ok = !insert.execute("insert into VESK (V0, V3) values (?, ?)", {tag, i});
        }
    }
    db.disconnect();
    return ok && db.statusVector[1] == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    // [threads]
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed; a std::vector<bool> would
    // pack the flags together and make the writes collide.
    bool ok[4] = {};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back(
            [&path, &ok, t] { ok[t] = insertRows(path, "thread " + std::to_string(t), 25); });
    }
    // Joining comes before ok is read and before the count, which then sees each thread's rows: 4
    // * 25 = 100 if none were there before.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // [threads]
    for (bool done : ok) {
        if (!done) {
            return 1;
        }
    }
    fbquery::Database db{};
    if (db.connect("VESK", "", path.c_str())) {
        return 1;
    }
    {
        fbquery::Query count{};
        if (count.init(db.statusVector, db)
            || count.execute("select count(*) from VESK where V0 starting with 'thread '")
            || !count.fetch()) {
            return 1;
        }
        std::printf("%d rows from 4 threads\n", count.getLong(0));
    }
    db.disconnect();
    return db.statusVector[1] != 0 ? 1 : 0;
}
