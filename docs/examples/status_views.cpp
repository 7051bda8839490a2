// docs/errors.md: every class that reports hands out its outcome as a StatusView.
#include <fbquery/fbquery.h>

#include <cstdio>

namespace {

// [print]
void print(const char* who, fbquery::StatusView status)
{
    // The strings returned by sqlState() and text() are temporaries that live until printf()
    // returns, so their c_str() pointers hold for the call.
    std::printf("%s: code %ld, SQLSTATE %s\n%s\n", who, static_cast<long>(status.code()),
                status.sqlState().c_str(), status.text().c_str());
}
// [print]

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "sample/vesk.fdb";
    fbquery::Database db{};
    if (db.connect("VESK", "", path)) {
        print("connect", db.status());
        return 1;
    }
    // Declared outside the block because the exit code needs it after the Query and the listener
    // are gone. It turns false if the select's code is not isc_dsql_error or the listener's view
    // disagrees with errorCode().
    bool asShown = true;
    {
        fbquery::Query query{};
        // [views]
        if (query.init(db.statusVector, db) || query.execute("select * from NO_SUCH_TABLE")) {
            print("query", query.status());
        }
        fbquery::EventListener listener;
        if (listener.listen(db, {""})) {
            print("listener", listener.status());
        }
        // [views]
        asShown = query.status().code() == isc_dsql_error
                  && listener.status().code() == listener.errorCode();

        fbquery::Transaction transaction;
        // [check]
        try {
            // start() was not called on this Transaction. When commit() returns true, check()
            // throws an Error that carries the code, SQLSTATE and text.
            fbquery::check(transaction.commit(), transaction.status());
        } catch (const fbquery::Error& error) {
            std::printf("transaction: code %ld, SQLSTATE %s\n%s\n", static_cast<long>(error.code()),
                        error.sqlState().c_str(), error.what());
        }
        // [check]
    }
    db.disconnect();
    return asShown && !db.status().failed() ? 0 : 1;
}
