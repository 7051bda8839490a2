// The raw client insert loop: what a parameterised insert costs the client
// library itself.
#include "insert_loops.h"
#include "insert_rows.h"
#include "status_text.h"

#include <cstring>
#include <vector>

namespace bench {

namespace {

// Inserts generated rows through one prepared statement in a single transaction, calling the
// client API directly. The parameters are described once, and bindSlots points the descriptor at
// the fields of one Slots object, so each pass only refills those fields and executes. The first
// failing call stops the work, and the cleanup then drops the statement and rolls back what was
// not committed.
constexpr short insertColumns = 5;

struct Slots {
    ISC_LONG id;
    char name[2 + 40];  // VARYING: length, then bytes
    ISC_INT64 cents;
    ISC_DATE day;
    double ratio;
};

/// Points each described parameter at its slot; false when the server
/// described something else than the table's five columns.
bool bindSlots(XSQLDA* da, Slots& slots, ISC_SHORT* indicators)
{
    const short expected[insertColumns]
        = {SQL_LONG, SQL_VARYING, SQL_INT64, SQL_TYPE_DATE, SQL_DOUBLE};
    void* const data[insertColumns]
        = {&slots.id, slots.name, &slots.cents, &slots.day, &slots.ratio};
    if (da->sqld != insertColumns) {
        return false;
    }
    for (short i = 0; i < insertColumns; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        // The low bit of sqltype only says whether NULL is allowed, so it is masked off: SQL_LONG
        // and SQL_LONG + 1 both match.
        if ((v.sqltype & ~1) != expected[i]) {
            return false;
        }
        v.sqldata = static_cast<char*>(data[i]);
        v.sqlind = &indicators[i];
        indicators[i] = 0;
    }
    // Scale -2 means the stored integer counts hundredths, so cents goes in unchanged: 1234 is
    // stored as 12.34. Length 40 matches the room for bytes in Slots::name.
    return da->sqlvar[2].sqlscale == -2 && da->sqlvar[1].sqllen == 40;
}

}  // namespace

bool rawInsert(isc_db_handle db, long rows, std::string& error)
{
    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    std::vector<char> bytes(XSQLDA_LENGTH(insertColumns));
    XSQLDA* const da = reinterpret_cast<XSQLDA*>(bytes.data());
    da->version = SQLDA_VERSION1;
    da->sqln = insertColumns;
    Slots slots{};
    ISC_SHORT indicators[insertColumns]{};
    InsertRow row;
    bool ok = isc_start_transaction(status, &tr, 1, &db, 0, nullptr) == 0
              && isc_dsql_allocate_statement(status, &db, &stmt) == 0
              && isc_dsql_prepare(status, &tr, &stmt, 0, insertSql, SQL_DIALECT_V6, nullptr) == 0
              && isc_dsql_describe_bind(status, &stmt, SQLDA_VERSION1, da) == 0;
    if (ok && !bindSlots(da, slots, indicators)) {
        error = "unexpected input descriptor";
        ok = false;
    }
    for (long i = 0; ok && i < rows; ++i) {
        makeInsertRow(i, row);
        slots.id = row.id;
        std::memcpy(slots.name, &row.nameLength, sizeof row.nameLength);
        // The bytes follow the two-byte length without a terminator; nameLength may be at most 40.
        std::memcpy(slots.name + 2, row.name, row.nameLength);
        slots.cents = row.cents;
        isc_encode_sql_date(&row.day, &slots.day);
        slots.ratio = row.ratio;
        ok = isc_dsql_execute(status, &tr, &stmt, SQLDA_VERSION1, da) == 0;
    }
    if (ok) {
        ok = isc_commit_transaction(status, &tr) == 0;
    }
    // A descriptor mismatch has already set its own text, and the status vector holds no error for
    // it.
    if (!ok && error.empty()) {
        error = support::statusText(status);
    }
    ISC_STATUS scratch[ISC_STATUS_LENGTH];
    if (stmt != 0) {
        isc_dsql_free_statement(scratch, &stmt, DSQL_drop);
    }
    // A successful commit zeroes tr, so this runs only after a failure.
    if (tr != 0) {
        isc_rollback_transaction(scratch, &tr);
    }
    return ok;
}

}  // namespace bench
