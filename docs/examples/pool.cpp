// docs/pool.md: eight threads serve requests from a pool of four attachments.
#include <fbquery/fbquery.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    // An owned string, because the threads' pool options keep a path of their own rather than a
    // pointer into argv.
    const std::string path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    try {
        // [pool]
        fbquery::PoolOptions options;
        options.path = path;
        options.user = "VESK";
        options.maxAttachments = 4;
        fbquery::Pool pool(options);

        {
            // This lease lives in its own block so that its attachment is back in the pool before
            // the threads start; held longer, it would leave them three of the four.
            fbquery::Lease lease = pool.acquire();
            fbquery::Database& db = lease.database();
            fbquery::Query setup{};
            fbquery::check(setup.init(db.statusVector, db), db);
            // A plain create, so a second run on the same database fails here and ends in the
            // outer catch.
            fbquery::check(setup.execute("create table ITEM (ID integer primary key, "
                                         "NAME varchar(20))"),
                           db);
            // Fills IDs 0 to 99 with 'item 0' to 'item 99', the range and the text that the
            // threads check against.
            fbquery::check(setup.execute("execute block as declare i integer = 0; begin "
                                         "while (i < 100) do begin "
                                         "insert into ITEM values (:i, 'item ' || :i); "
                                         "i = i + 1; end end"),
                           db);
        }

        // One request: a lease, the kept statement, one row by key.
        const std::string byKey = "select NAME from ITEM where ID = ?";
        // The captured pool and SQL text are shared by reference, which holds because the threads
        // are joined before either goes out of scope.
        auto request = [&pool, &byKey](int id) {
            fbquery::Lease lease = pool.acquire();
            fbquery::Query& q = lease.query(byKey);
            // A missing row throws just as a failed execute does, so a caller gets either a name
            // or an Error.
            fbquery::check(q.execute(byKey, {id}) || !q.fetch(), lease.database());
            return q.getVarchar(0);
        };

        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&request, &wrong, t] {
                for (int i = 0; i < 100; ++i) {
                    // The offset makes threads start on different rows: thread 7 at i = 20 asks
                    // for (91 + 20) % 100 = 11. Over its 100 steps each thread asks for each ID
                    // once.
                    const int id = (t * 13 + i) % 100;
                    try {
                        wrong += request(id) == "item " + std::to_string(id) ? 0 : 1;
                    } catch (const fbquery::Error&) {
                        // Caught inside the thread, since an exception that leaves a thread's
                        // function ends the whole program.
                        ++wrong;
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const fbquery::PoolCounters counts = pool.counters();
        // The setup lease is subtracted, which leaves 8 * 100 = 800 requests.
        std::printf("%lld requests, %d wrong\n", counts.acquired - 1, wrong.load());
        std::printf("prepared at most once per attachment: %s\n",
                    counts.statementMisses <= counts.open ? "yes" : "no");
        // [pool]

        // [rollback]
        fbquery::Lease lease = pool.acquire();
        const std::string rename = "update ITEM set NAME = 'renamed' where ID = 1";
        fbquery::Query& update = lease.query(rename);
        // begin() keeps the update from being committed at once, so its transaction is still open
        // when the lease is released.
        fbquery::check(update.begin() || update.execute(rename), lease.database());
        // Returned without commit(): the pool rolls the update back.
        const bool rolledBack = lease.release() == fbquery::LeaseEnd::RolledBack;
        std::printf("left open, rolled back: %s\n", rolledBack ? "yes" : "no");
        std::printf("item 1 is still: %s\n", request(1).c_str());
        // [rollback]
    } catch (const fbquery::Error& error) {
        std::printf("failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
