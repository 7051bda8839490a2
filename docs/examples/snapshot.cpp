// docs/transactions.md: a Query that only reads keeps the snapshot of its first
// select until commit(), rollback() or its destruction; close() does not end it.
#include <fbquery/fbquery.h>

#include <cstdio>
#include <string>

namespace {

/// The rows of VESK as `reader` sees them now; -1 when the select fails.
int rowCount(fbquery::Query& reader)
{
    if (reader.execute("select count(*) from VESK") || !reader.fetch()) {
        return -1;
    }
    const int count = reader.getLong(0);
    reader.close();
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database readerDb{};
    fbquery::Database writerDb{};
    if (readerDb.connect("VESK", "", path) || writerDb.connect("VESK", "", path)) {
        return 1;
    }
    {
        fbquery::Query reader{};
        fbquery::Query writer{};
        fbquery::Query fresh{};
        if (reader.init(readerDb.statusVector, readerDb)
            || writer.init(writerDb.statusVector, writerDb)
            || fresh.init(readerDb.statusVector, readerDb)) {
            return 1;
        }
        // [snapshot]
        std::printf("before: %d\n", rowCount(reader));  // starts the reader's snapshot
        if (writer.execute("insert into VESK (V0) values ('second row')")) {
            return 1;  // committed at once: no output columns
        }
        std::printf("after close: %d\n", rowCount(reader));  // still the old snapshot
        if (reader.commit()) {                               // ends it
            return 1;
        }
        std::printf("after commit: %d\n", rowCount(reader));
        // [snapshot]
        // [read-committed]
        fbquery::TransactionOptions options;
        options.isolation = fbquery::TransactionOptions::Isolation::ReadCommitted;
        fresh.setTransactionOptions(options);
        std::printf("read committed: %d\n", rowCount(fresh));
        if (writer.execute("insert into VESK (V0) values ('third row')")) {
            return 1;
        }
        std::printf("read committed, later: %d\n", rowCount(fresh));  // sees the new row
        // [read-committed]
    }
    readerDb.disconnect();
    writerDb.disconnect();
    return readerDb.statusVector[1] != 0 || writerDb.statusVector[1] != 0 ? 1 : 0;
}
