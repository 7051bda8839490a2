// The slot in rowBuffer, on the heap and in an executed statement's row.
#include "placements.h"

#include "check.h"
#include "index_checks.h"
#include "oracle.h"
#include "reused_storage.h"
#include "snapshot.h"
#include "value_checks.h"

#include "connection/database.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace fuzz {
namespace {

/// Bytes the slot gets in placements 1 and 2: what the layout reserves for
/// TEXT and VARYING, and room for the widest fixed kind for the rest.
std::size_t placedSlotSize(const Input& input)
{
    const auto length = static_cast<std::size_t>(input.sqllen);
    switch (support::kindOf(input.sqltype).code) {
    case SQL_TEXT: return length;
    case SQL_VARYING: return length + 3;
    default: return std::max<std::size_t>(length, 8);
    }
}

XSQLVAR describedColumn(const Input& input, char* data)
{
    XSQLVAR column{};
    column.sqltype = input.sqltype;
    column.sqlscale = input.sqlscale;
    column.sqllen = input.sqllen;
    column.sqldata = data;
    column.sqlname_length = input.name.length;
    std::memcpy(column.sqlname, input.name.bytes, sizeof column.sqlname);
    return column;
}

bool executeFails(StatementPath path)
{
    return path == StatementPath::StartFails || path == StatementPath::PrepareFails
           || path == StatementPath::ExecuteFails;
}

bool laysOutColumn(StatementPath path)
{
    return path == StatementPath::Normal || path == StatementPath::ExecuteFails;
}

/// Declared after the Query (and its Database), so that it is destroyed before
/// them: from then on the stubs take the destructors' releases.
class QueryEnding {
public:
    explicit QueryEnding(Session& session) : session_(session) {}
    ~QueryEnding() { session_.beginEnding(); }
    QueryEnding(const QueryEnding&) = delete;
    QueryEnding& operator=(const QueryEnding&) = delete;

private:
    Session& session_;
};

}  // namespace

void runSlotPlacements(Session& session)
{
    const Input& input = session.input();
    alignas(Query) static unsigned char storage[sizeof(Query)];
    const Reused<Query> query(storage);
    const LentRowBuffer rowBuffer(*query);
    const QueryEnding ending(session);
    ISC_STATUS vector[ISC_STATUS_LENGTH] = {};
    query->statusVector = vector;
    query->dbHandle = fakeDatabase;
    query->trHandle = fakeTransaction;

    const std::size_t size = placedSlotSize(input);
    const std::size_t room = static_cast<std::size_t>(rowBufferSize) - size;
    const std::size_t step = input.offsetValue % (room + 1);
    const std::size_t offset = (input.offsetMode & 1) != 0 ? room - step : step;

    session.enterPlacement("rowBuffer offset");
    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    char* const slot = query->rowBuffer + offset;
    fillSlot(slot, size, input);
    XSQLVAR inRow = describedColumn(input, slot);
    {
        const Snapshot snapshot(*query, slot, size);
        checkSlot(session, *query, &inRow, snapshot);
    }

    session.enterPlacement("exact heap slot");
    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    const std::unique_ptr<char[]> heapSlot(new char[size]);
    fillSlot(heapSlot.get(), size, input);
    XSQLVAR onHeap = describedColumn(input, heapSlot.get());
    const Snapshot snapshot(*query, heapSlot.get(), size);
    checkSlot(session, *query, &onHeap, snapshot);
}

void runExecutedStatement(Session& session)
{
    const Input& input = session.input();
    session.enterPlacement("executed statement");
    alignas(Query) static unsigned char storage[sizeof(Query)];
    const Reused<Query> query(storage);
    const LentRowBuffer rowBuffer(*query);
    Database database{};
    database.dbHandle = fakeDatabase;
    const QueryEnding ending(session);
    session.useQuery(*query);
    check(!query->init(database.statusVector, database), "init failed");
    checkNoColumn(*query);

    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    check(query->execute("SELECT C FROM T") == executeFails(input.path), "execute result");
    check(query->columnCount() == (laysOutColumn(input.path) ? 1 : 0), "columnCount after execute");

    if (input.path != StatementPath::Normal) {
        check(!query->fetch(), "fetch delivered a row without an open cursor");
        checkNoColumn(*query);
        check(query->close(), "close reported success without an open cursor");
        return;
    }

    check(query->fetch(), "fetch delivered no row");
    XSQLVAR* const column = &query->sqlda->sqlvar[0];
    const Snapshot snapshot(*query, column->sqldata, laidOutSize(*column));
    checkSlot(session, *query, column, snapshot);
    checkMetadata(*query, *column);
    checkTextGetters(*query, *column, input);
    checkNumberGetters(*query, column);
    checkAsString(*query, column);
    snapshot.verify(writableOffset(*column));
    checkOutOfRange(*query, -1);
    checkOutOfRange(*query, 1);
    check(!query->fetch(), "fetch delivered a second row");
    check(!query->close(), "close of the open cursor failed");
    check(query->sqlda == nullptr, "close kept the descriptor");
    checkNoColumn(*query);
}

}  // namespace fuzz
