// The slot in rowBuffer, on the heap and in an executed statement's row.
#include "placements.h"

#include "check.h"
#include "index_checks.h"
#include "oracle.h"
#include "reading_checks.h"
#include "reused_storage.h"
#include "snapshot.h"
#include "value_checks.h"

#include <fbquery/database.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace fbquery;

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

bool executeFails(StatementPath path)
{
    return path == StatementPath::StartFails || path == StatementPath::PrepareFails
           || path == StatementPath::ExecuteFails;
}

bool laysOutColumn(StatementPath path)
{
    return path == StatementPath::Normal || path == StatementPath::ExecuteFails;
}

/// StubbedQuery's last member, so that it goes before the Query and its
/// Database: from then on the stubs take the destructors' releases.
class QueryEnding {
public:
    explicit QueryEnding(Session& session) : session_(session) {}
    ~QueryEnding() { session_.beginEnding(); }
    QueryEnding(const QueryEnding&) = delete;
    QueryEnding& operator=(const QueryEnding&) = delete;

private:
    Session& session_;
};

/// A Query built in `storage`, with row storage lent, bound by init() to an
/// attachment that only the stubs know.
class StubbedQuery {
public:
    StubbedQuery(Session& session, unsigned char* storage)
        : query_(storage), rowBuffer_(*query_), ending_(session)
    {
        database_.dbHandle = fakeDatabase;
        session.useQuery(*query_);
        check(!query_->init(database_.statusVector, database_), "init failed");
    }

    Query& operator*() const { return *query_; }
    Query* operator->() const { return query_.get(); }

private:
    Reused<Query> query_;
    LentRowBuffer rowBuffer_;
    Database database_{};
    QueryEnding ending_;
};

/// Points the executed statement's column 0, described as the input says, at
/// a slot and an indicator of the placement's, and runs the checks there.
void checkPlacedSlot(Session& session, Query& query, char* slot, std::size_t size,
                     ISC_SHORT* indicator)
{
    XSQLVAR* const column = &query.sqlda->sqlvar[0];
    column->sqldata = slot;
    column->sqlind = indicator;
    const Snapshot snapshot(query, slot, size);
    checkRowReads(session, query, *column);
    snapshot.verify(Snapshot::noChange);
    checkSlot(session, query, column, snapshot);
    check(*indicator == session.input().indicator, "the indicator changed");
}

}  // namespace

void runSlotPlacements(Session& session)
{
    const Input& input = session.input();
    session.enterPlacement("rowBuffer offset");
    // Whatever the input's path, a statement that lays out its column, so that
    // the index-taking operations reach the entry placed below.
    session.followPath(StatementPath::Normal);
    alignas(Query) static unsigned char storage[sizeof(Query)];
    const StubbedQuery query(session, storage);
    check(!query->execute("SELECT C FROM T"), "execute failed on the normal path");
    // A block of its own, so that the sanitizer reports a read past it.
    const std::unique_ptr<ISC_SHORT> indicator(new ISC_SHORT(input.indicator));

    const std::size_t size = placedSlotSize(input);
    const std::size_t room = static_cast<std::size_t>(rowBufferSize) - size;
    const std::size_t step = input.offsetValue % (room + 1);
    const std::size_t offset = (input.offsetMode & 1) != 0 ? room - step : step;

    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    char* const slot = query->rowBuffer + offset;
    fillSlot(slot, size, input);
    checkPlacedSlot(session, *query, slot, size, indicator.get());

    session.enterPlacement("exact heap slot");
    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    const std::unique_ptr<char[]> heapSlot(new char[size]);
    fillSlot(heapSlot.get(), size, input);
    checkPlacedSlot(session, *query, heapSlot.get(), size, indicator.get());
}

void runExecutedStatement(Session& session)
{
    const Input& input = session.input();
    session.enterPlacement("executed statement");
    session.followPath(input.path);
    alignas(Query) static unsigned char storage[sizeof(Query)];
    const StubbedQuery query(session, storage);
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
    checkRowReads(session, *query, *column);
    snapshot.verify(Snapshot::noChange);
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
