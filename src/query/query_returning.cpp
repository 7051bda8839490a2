// UPDATE, DELETE, UPDATE OR INSERT and MERGE with RETURNING where the server
// types them a select (Firebird 4 and later): their changed rows come through a
// cursor, not as execute2's one row.
//
// execute() reads the cursor to its end, so that the statement's work is all
// done, and committed (retaining) in automatic mode, when execute() returns, as
// on Firebird 3. fetch() then hands out the held rows without a client call.
// No changed row gives one row of NULLs, as Firebird 3's execute2 does; several
// rows are all handed out, where Firebird 3 refuses them (isc_sing_select_err).
// The cursor stays open at its end, so that affectedRows() can ask its counts;
// the next execute() or close() closes it.
#include "calls/client_calls.h"
#include "query/query_internal.h"
#include "status/status_words.h"

#include <cstring>
#include <new>

namespace fbquery {

bool Query::executeReturningCursor(const XSQLDA* input)
{
    ISC_STATUS* const vector = statusWords();
    heldRowSize_ = static_cast<std::size_t>(rowLayout(true));
    heldRows_.clear();
    heldNext_ = 0;
    if (calls().execute(vector, transactionHandle(), &stmtHandle, input) != 0) {
        return true;
    }
    cursorOpen_ = true;
    ISC_STATUS fetched = 0;
    while ((fetched = calls().fetch(vector, &stmtHandle, sqlda)) == 0) {
        if (!holdRow()) {
            return true;
        }
    }
    if (fetched != 100) {
        return true;
    }
    if (heldRows_.empty()) {
        // As execute2 gives no match: every column NULL, its slot zeroed.
        std::memset(rowBuffer, 0, heldRowSize_);
        for (short i = 0; i < numColumns; ++i) {
            *sqlda->sqlvar[i].sqlind = -1;
        }
        if (!holdRow()) {
            return true;
        }
    }
    // A full commit would make the rows' blob ids unreadable, as for execute2.
    if (commitsItsWork() && calls().commitRetaining(vector, &trHandle) != 0) {
        return true;
    }
    detail::reportCode(vector, 0);
    std::memcpy(rowBuffer, heldRows_.data(), heldRowSize_);
    laidOutColumns_ = numColumns;
    rowSource_ = RowSource::Held;
    countsReadable_ = true;
    return false;
}

bool Query::holdRow()
{
    try {
        heldRows_.insert(heldRows_.end(), rowBuffer, rowBuffer + heldRowSize_);
    } catch (const std::bad_alloc&) {
        reportFailure(isc_virmemexh);
        return false;
    }
    return true;
}

bool Query::fetchHeldRow()
{
    // Status word 1 is 0 for a row and at the end, as after execute2's row.
    detail::reportCode(statusWords(), 0);
    if (heldNext_ * heldRowSize_ >= heldRows_.size()) {
        return false;
    }
    std::memcpy(rowBuffer, heldRows_.data() + heldNext_ * heldRowSize_, heldRowSize_);
    ++heldNext_;
    return true;
}

}  // namespace fbquery
