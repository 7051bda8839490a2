// The stubbed client calls' answers, taken from the input.
#include "session.h"

#include "check.h"
#include "oracle.h"

#include <algorithm>
#include <cstring>

using namespace fbquery;

namespace fuzz {
namespace {

Session* activeSession = nullptr;

// Fills a three-element vector that carries one code, or success when `code` is 0. The return
// value equals vector[1], so a caller may test either and get the same answer.
ISC_STATUS report(ISC_STATUS* vector, ISC_STATUS code)
{
    vector[0] = isc_arg_gds;
    vector[1] = code;
    vector[2] = isc_arg_end;
    return code;
}

}  // namespace

// Keeps a reference to the input, which must outlive the Session, but a copy of its path, so that
// followPath can switch the path and leave the input as it was.
Session::Session(const Input& input) : input_(input), path_(input.path)
{
    check(activeSession == nullptr, "two sessions at once");
    activeSession = this;
}

Session::~Session() { activeSession = nullptr; }

Session& Session::active()
{
    check(activeSession != nullptr, "a stubbed client call outside a session");
    return *activeSession;
}

const Session* Session::current() { return activeSession; }

// Starts the statement state over, so that one Session can run several queries in turn. Because
// ending_ goes back to false, beginEnding must come after this call. The path, the open blobs and
// the written blobs stay as they are.
void Session::useQuery(Query& query)
{
    query_ = &query;
    cursorOpen_ = false;
    fetches_ = 0;
    ending_ = false;
    dropped_ = false;
    committed_ = false;
}

void Session::describeInto(XSQLDA* sqlda) const
{
    sqlda->sqld = path_ == StatementPath::NoColumns ? 0 : 1;
    // A descriptor without room for an entry still learns the column count through sqld; the entry
    // itself is left alone, as sqln declares no space for it.
    if (sqlda->sqld == 0 || sqlda->sqln < 1) {
        return;
    }
    XSQLVAR& column = sqlda->sqlvar[0];
    column.sqltype = input_.sqltype;
    column.sqlscale = input_.sqlscale;
    column.sqlsubtype = 0;
    column.sqllen = input_.sqllen;
    column.sqlname_length = input_.name.length;
    std::memcpy(column.sqlname, input_.name.bytes, sizeof column.sqlname);
    column.aliasname_length = input_.alias.length;
    std::memcpy(column.aliasname, input_.alias.bytes, sizeof column.aliasname);
}

bool Session::isOpenBlob(isc_blob_handle handle) const
{
    return handle != 0
           && std::find(openBlobs_.begin(), openBlobs_.end(), handle) != openBlobs_.end();
}

// The handle must be in openBlobs_, since erasing the end iterator is undefined; closeBlob and
// cancelBlob check that first. A blob opened for reading has no record in written_, so only its
// handle is dropped.
void Session::releaseBlob(isc_blob_handle* handle, bool closed)
{
    openBlobs_.erase(std::find(openBlobs_.begin(), openBlobs_.end(), *handle));
    if (WrittenBlob* const blob = writtenBlob(*handle)) {
        blob->closed = closed;
    }
    *handle = 0;
}

// Points into written_, so the result holds only until createBlob adds a record or beginWriting
// clears them.
Session::WrittenBlob* Session::writtenBlob(isc_blob_handle handle)
{
    for (WrittenBlob& blob : written_) {
        if (blob.handle == handle) {
            return &blob;
        }
    }
    return nullptr;
}

void Session::beginWriting()
{
    written_.clear();
    nextWrite_ = 0;
}

// --- Transaction and statement ------------------------------------------------

ISC_STATUS Session::startTransaction(ISC_STATUS* vector, isc_tr_handle* transaction, short count,
                                     const isc_db_handle* database, int parameterLength)
{
    check(*transaction == 0, "transaction started into a handle in use");
    check(count == 1 && *database == fakeDatabase && parameterLength == 0,
          "transaction start arguments");
    if (path_ == StatementPath::StartFails) {
        return report(vector, isc_network_error);
    }
    *transaction = fakeTransaction;
    return report(vector, 0);
}

ISC_STATUS Session::commit(ISC_STATUS* vector, isc_tr_handle* transaction)
{
    check(*transaction == fakeTransaction, "commit of another transaction");
    check(path_ == StatementPath::NoColumns || ending_,
          "commit after a statement with output columns");
    // Stays false for a commit made during the run, so committedAtEnd reports only one that came
    // after beginEnding.
    committed_ = ending_;
    *transaction = 0;
    return report(vector, 0);
}

ISC_STATUS Session::detach(ISC_STATUS* vector, isc_db_handle* database)
{
    check(*database == fakeDatabase, "detach of another attachment");
    *database = 0;
    return report(vector, 0);
}

ISC_STATUS Session::allocateStatement(ISC_STATUS* vector, const isc_db_handle* database,
                                      isc_stmt_handle* statement)
{
    check(*database == fakeDatabase, "statement allocated on another attachment");
    check(*statement == 0, "statement allocated into a handle in use");
    *statement = fakeStatement;
    return report(vector, 0);
}

ISC_STATUS Session::freeStatement(ISC_STATUS* vector, isc_stmt_handle* statement,
                                  unsigned short option)
{
    check(*statement == fakeStatement, "free of another statement");
    // After beginEnding the only option taken is DSQL_drop, which gives up the handle; before it
    // only DSQL_close, which ends the cursor and leaves the statement usable.
    if (ending_) {
        check(option == DSQL_drop, "the destroyed Query did not drop its statement");
        *statement = 0;
        cursorOpen_ = false;
        dropped_ = true;
        return report(vector, 0);
    }
    check(option == DSQL_close, "statement freed with an option other than DSQL_close");
    // Closing with no cursor open, as in a second close in a row, is answered with an error code
    // instead of failing the run.
    if (!cursorOpen_) {
        return report(vector, isc_dsql_cursor_close_err);
    }
    cursorOpen_ = false;
    return report(vector, 0);
}

ISC_STATUS Session::prepare(ISC_STATUS* vector, const isc_tr_handle* transaction,
                            const isc_stmt_handle* statement, unsigned short length,
                            const char* sql, unsigned short dialect, XSQLDA* sqlda)
{
    check(*transaction == fakeTransaction && *statement == fakeStatement,
          "prepare on other handles");
    // A length of 0 tells the client API that the SQL text ends at its null character.
    check(length == 0 && sql != nullptr && dialect == SQL_DIALECT_V6, "prepare arguments");
    check(sqlda != nullptr && sqlda->version == SQLDA_VERSION1 && sqlda->sqln >= 1,
          "prepare descriptor");
    if (path_ == StatementPath::PrepareFails) {
        return report(vector, isc_network_error);
    }
    describeInto(sqlda);
    return report(vector, 0);
}

ISC_STATUS Session::describe(ISC_STATUS* vector, const isc_stmt_handle* statement,
                             unsigned short version, XSQLDA* sqlda)
{
    check(*statement == fakeStatement && version == 3 && sqlda != nullptr, "describe arguments");
    describeInto(sqlda);
    return report(vector, 0);
}

// Every statement here is a select: its row comes through the cursor.
ISC_STATUS Session::statementInfo(ISC_STATUS* vector, const isc_stmt_handle* statement,
                                  short itemsLength, const char* items, short bufferLength,
                                  char* buffer)
{
    check(*statement == fakeStatement, "statement information of another statement");
    check(itemsLength == 1 && items[0] == isc_info_sql_stmt_type && bufferLength >= 8,
          "statement information arguments");
    // The item code, a two-byte length with the low byte first (4), a four-byte value and the end
    // marker make 1 + 2 + 4 + 1 = 8 bytes, which is why the buffer must hold at least 8.
    const char answer[]
        = {isc_info_sql_stmt_type, 4, 0, isc_info_sql_stmt_select, 0, 0, 0, isc_info_end};
    std::memcpy(buffer, answer, sizeof answer);
    return report(vector, 0);
}

ISC_STATUS Session::execute(ISC_STATUS* vector, const isc_tr_handle* transaction,
                            const isc_stmt_handle* statement, unsigned short version,
                            const XSQLDA* input)
{
    check(*transaction == fakeTransaction && *statement == fakeStatement,
          "execute on other handles");
    check(version == 3 && input == nullptr, "execute arguments");
    if (path_ == StatementPath::ExecuteFails) {
        return report(vector, isc_network_error);
    }
    // Resetting fetches_ along with the cursor lets a statement executed again deliver its row
    // again. A failed execute returns earlier and leaves both fields alone.
    cursorOpen_ = path_ != StatementPath::NoColumns;
    fetches_ = 0;
    return report(vector, 0);
}

ISC_STATUS Session::fetch(ISC_STATUS* vector, const isc_stmt_handle* statement,
                          unsigned short version, const XSQLDA* sqlda)
{
    check(*statement == fakeStatement && version == 3 && sqlda != nullptr, "fetch arguments");
    if (!cursorOpen_) {
        return report(vector, isc_dsql_cursor_close_err);
    }
    // The first fetch sees 0 and delivers the row; a later one sees more than 0 and returns 100,
    // the API's code for no more rows, with a status vector that reports success.
    if (fetches_++ > 0) {
        report(vector, 0);
        return 100;
    }
    check(query_ != nullptr, "fetch on a statement no Query runs");
    const XSQLVAR& column = sqlda->sqlvar[0];
    char* const rowBuffer = query_->rowBuffer;
    const std::size_t size = laidOutSize(column);
    // Rounds the size up to an even offset, so that the two-byte indicator is aligned: size 5
    // gives (5 + 1) & ~1 = 6, size 4 gives 5 & ~1 = 4.
    const auto indicatorOffset
        = static_cast<std::ptrdiff_t>((size + 1) & ~static_cast<std::size_t>(1));
    // A single column starts the row, with its indicator right behind it.
    check(column.sqldata == rowBuffer, "first column's data is not at the start of rowBuffer");
    check(reinterpret_cast<char*>(column.sqlind) == rowBuffer + indicatorOffset,
          "first column's indicator is not behind its data");
    check(indicatorOffset + 2 <= rowBufferSize, "slot does not fit in rowBuffer");
    fillSlot(column.sqldata, size, input_);
    std::memcpy(column.sqlind, &input_.indicator, sizeof input_.indicator);
    return report(vector, 0);
}

// --- Blobs --------------------------------------------------------------------

ISC_STATUS Session::openBlob(ISC_STATUS* vector, const isc_db_handle* database,
                             const isc_tr_handle* transaction, isc_blob_handle* blob,
                             const ISC_QUAD* id)
{
    check(*database == fakeDatabase && *transaction == fakeTransaction,
          "blob opened on other handles");
    check(*blob == 0, "blob opened into a handle in use");
    check(blobColumn_ != nullptr && std::memcmp(id, blobColumn_->sqldata, sizeof *id) == 0,
          "blob id is not the slot's");
    // Reset before the open can fail, so each open starts the segment script over and the same
    // blob can be read several times with the same outcome. The position belongs to the session,
    // not to a handle.
    nextSegment_ = 0;
    if (input_.openResult != 0) {
        return report(vector, input_.openResult);
    }
    *blob = nextBlobHandle_++;
    openBlobs_.push_back(*blob);
    return report(vector, 0);
}

ISC_STATUS Session::getSegment(ISC_STATUS* vector, const isc_blob_handle* blob,
                               unsigned short* length, unsigned short bufferLength, char* buffer)
{
    check(isOpenBlob(*blob), "segment read on a blob that is not open");
    // firstUnknownBlobRead is accepted only while nothing has been taken from the script; later
    // reads must use one of the other two sizes.
    check(bufferLength == blobSegmentSize || bufferLength == largestBlobRead
              || (bufferLength == firstUnknownBlobRead && nextSegment_ == 0),
          "segment read with another buffer size");
    if (nextSegment_ >= input_.segments.size()) {
        *length = 0;
        return report(vector, isc_segstr_eof);
    }
    const Segment& segment = input_.segments[nextSegment_++];
    // Bytes and length are delivered even when the segment's result is an error, and the position
    // has already moved on, so a repeated read gets the next segment.
    std::memcpy(buffer, segment.bytes.data(), segment.bytes.size());
    *length = static_cast<unsigned short>(segment.bytes.size());
    return report(vector, segment.result);
}

ISC_STATUS Session::closeBlob(ISC_STATUS* vector, isc_blob_handle* blob)
{
    check(isOpenBlob(*blob), "close of a blob that is not open");
    // A failed close leaves the handle open and nonzero. As each close under this input fails
    // alike, cancelBlob, which does not consult the script, is what then releases it.
    if (input_.closeResult != 0) {
        return report(vector, input_.closeResult);
    }
    releaseBlob(blob, true);
    return report(vector, 0);
}

ISC_STATUS Session::cancelBlob(ISC_STATUS* vector, isc_blob_handle* blob)
{
    check(isOpenBlob(*blob), "cancel of a blob that is not open");
    releaseBlob(blob, false);
    return report(vector, 0);
}

// The blob open's answer (openResult) answers a blob creation too.
ISC_STATUS Session::createBlob(ISC_STATUS* vector, const isc_db_handle* database,
                               const isc_tr_handle* transaction, isc_blob_handle* blob,
                               ISC_QUAD* id, short parameterLength)
{
    check(*database == fakeDatabase && *transaction == fakeTransaction,
          "blob created on other handles");
    check(*blob == 0, "blob created into a handle in use");
    check(parameterLength == 0, "blob created with a parameter block");
    if (input_.openResult != 0) {
        return report(vector, input_.openResult);
    }
    *blob = nextBlobHandle_++;
    // Derives the id from the handle, so that ids differ between blobs and can be matched with
    // their records: handle 0x1000 gives high 0x1000 and low 0xFFFFEFFF.
    id->gds_quad_high = static_cast<ISC_LONG>(*blob);
    id->gds_quad_low = ~static_cast<ISC_ULONG>(*blob);
    openBlobs_.push_back(*blob);
    written_.push_back({*blob, *id, std::string(), false});
    return report(vector, 0);
}

// Each write takes the next result of the input's segment script, in turn: an
// error code fails it, any other result lets it through.
ISC_STATUS Session::putSegment(ISC_STATUS* vector, const isc_blob_handle* blob,
                               unsigned short length, const char* bytes)
{
    WrittenBlob* const written = writtenBlob(*blob);
    check(isOpenBlob(*blob) && written != nullptr, "segment written to a blob not created");
    check(length > 0, "an empty segment written");
    if (!input_.segments.empty()) {
        // The script wraps: with three results the fourth write has nextWrite_ at 3 and takes
        // entry 3 % 3 = 0. The emptiness test above also keeps the divisor from being 0.
        const ISC_STATUS result = input_.segments[nextWrite_++ % input_.segments.size()].result;
        // isc_segment and isc_segstr_eof are outcomes of reads, which share this script; for a
        // write they count as success. A failed write returns before its bytes are appended, so
        // the record holds accepted bytes only.
        if (result != 0 && result != isc_segment && result != isc_segstr_eof) {
            return report(vector, result);
        }
    }
    written->bytes.append(bytes, length);
    return report(vector, 0);
}

}  // namespace fuzz
