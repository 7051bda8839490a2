// libFuzzer target: one result column, described and filled by the input, read
// through every value, text and metadata operation of Query.
//
// Each input runs the same column slot in three placements:
//   1. the XSQLVAR operations on the slot at an input-chosen offset of a Query's
//      rowBuffer, which must not change outside the slot;
//   2. the same operations on a heap copy of exactly the slot's size, so that
//      the sanitizer reports any access past it;
//   3. init, execute, fetch and close against stubs of the statement calls
//      (linked with -Wl,--wrap; no database): the prepare stub describes the
//      column, execute lays it out, the fetch stub delivers the slot, and every
//      index-taking operation runs on column 0, while -1 and 1 must throw
//      std::out_of_range.
// Blob ids reach stubs of the blob calls, which follow an input-chosen script.
// The date and time decoders are the real client library's.
//
// Input layout (little-endian; bytes past the end read as zero), also written
// down in make_corpus.py, which builds the seed corpus:
//   type    1 byte t: (t >> 1) < 120 picks a known code by (t >> 1) % 12, with
//           bit 0 as the nullable flag; otherwise 2 more bytes give any sqltype
//   scale   1 byte s: s != 0x80 gives (int8_t)s; 0x80 takes 2 more bytes
//   length  1 byte l: l < 0xF0 gives l; otherwise 2 more bytes, masked to 0..32767
//   offset  1 byte mode, 3 bytes v: v % (room + 1) from the start of rowBuffer,
//           or back from the last offset where the slot fits when mode is odd
//   fill    1 byte every rowBuffer byte outside the slot starts as
//   flags   1 byte: % 8 is the statement path: 0-3 normal, 4 transaction start
//           fails, 5 prepare fails, 6 execute fails, 7 no output columns
//   name    2 bytes sqlname_length (any value), 1 byte n % 33, n name bytes
//   blob    1 byte open (0 ok, else fails), 1 byte close (0 ok, else fails),
//           1 byte segment count % 17, then per segment 1 byte result
//           (r & 3: 0 ok, 1 isc_segment, 2 isc_segstr_eof, 3 an error code,
//           picked by r >> 2, 63 meaning 4 more bytes of any code), 1 byte
//           length % 81 and that many data bytes; past the script reads
//           report isc_segstr_eof
//   slot    the rest: the slot's bytes, zero-padded or cut to the slot size
#include "connection/database.h"
#include "query/query.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const noValueMessage = "attempt to create string with null pointer";

constexpr short knownCodes[]
    = {SQL_TEXT,   SQL_VARYING,   SQL_SHORT,     SQL_LONG,      SQL_INT64, SQL_FLOAT,
       SQL_DOUBLE, SQL_TIMESTAMP, SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_BLOB,  SQL_ARRAY};
constexpr ISC_STATUS failureCodes[]
    = {isc_bad_segstr_id, isc_bad_segstr_handle, isc_io_error, isc_network_error, isc_virmemexh};
constexpr std::size_t failureCodeCount = sizeof failureCodes / sizeof failureCodes[0];

constexpr isc_db_handle fakeDatabase = 0x51;
constexpr isc_tr_handle fakeTransaction = 0x52;
constexpr isc_stmt_handle fakeStatement = 0x53;
constexpr isc_blob_handle firstBlobHandle = 0x1000;
constexpr unsigned short blobSegmentSize = 80;

enum class StatementPath { Normal, StartFails, PrepareFails, ExecuteFails, NoColumns };

struct Segment {
    ISC_STATUS result = 0;
    std::string bytes;
};

struct Input {
    short sqltype = 0;
    short sqlscale = 0;
    short sqllen = 0;
    std::uint8_t offsetMode = 0;
    std::uint32_t offsetValue = 0;
    char fill = 0;
    StatementPath path = StatementPath::Normal;
    short nameLength = 0;
    char name[32] = {};
    ISC_STATUS openResult = 0;
    ISC_STATUS closeResult = 0;
    std::vector<Segment> segments;
    std::vector<char> slot;  // input bytes for the slot, not yet sized
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }

    std::uint16_t word()
    {
        const unsigned low = byte();
        const unsigned high = byte();
        return static_cast<std::uint16_t>(low | (high << 8));
    }

    std::uint32_t bytes(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= static_cast<std::uint32_t>(byte()) << (8 * i);
        }
        return value;
    }

    std::string text(std::size_t count)
    {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            out.push_back(static_cast<char>(byte()));
        }
        return out;
    }

    std::vector<char> rest()
    {
        std::vector<char> out(data_ + position_, data_ + size_);
        position_ = size_;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

ISC_STATUS failureCode(std::uint8_t selector) { return failureCodes[selector % failureCodeCount]; }

Input parse(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    Input input;
    const std::uint8_t type = in.byte();
    if ((type >> 1) < 120) {
        input.sqltype = static_cast<short>(knownCodes[(type >> 1) % 12] | (type & 1));
    } else {
        input.sqltype = static_cast<short>(in.word());
    }
    const std::uint8_t scale = in.byte();
    input.sqlscale = scale != 0x80 ? static_cast<short>(static_cast<std::int8_t>(scale))
                                   : static_cast<short>(in.word());
    const std::uint8_t length = in.byte();
    input.sqllen
        = length < 0xF0 ? static_cast<short>(length) : static_cast<short>(in.word() & 0x7FFF);
    input.offsetMode = in.byte();
    input.offsetValue = in.bytes(3);
    input.fill = static_cast<char>(in.byte());
    switch (in.byte() % 8) {
    case 4: input.path = StatementPath::StartFails; break;
    case 5: input.path = StatementPath::PrepareFails; break;
    case 6: input.path = StatementPath::ExecuteFails; break;
    case 7: input.path = StatementPath::NoColumns; break;
    default: input.path = StatementPath::Normal; break;
    }
    input.nameLength = static_cast<short>(in.word());
    const std::string name = in.text(in.byte() % 33u);
    std::memcpy(input.name, name.data(), name.size());

    const std::uint8_t open = in.byte();
    input.openResult = open == 0 ? 0 : failureCode(open);
    const std::uint8_t close = in.byte();
    input.closeResult = close == 0 ? 0 : failureCode(close);
    const int segmentCount = in.byte() % 17;
    for (int i = 0; i < segmentCount; ++i) {
        Segment segment;
        const std::uint8_t result = in.byte();
        switch (result & 3) {
        case 0: segment.result = 0; break;
        case 1: segment.result = isc_segment; break;
        case 2: segment.result = isc_segstr_eof; break;
        default:
            segment.result = (result >> 2) == 63
                                 ? static_cast<ISC_STATUS>(static_cast<std::int32_t>(in.bytes(4)))
                                 : failureCode(static_cast<std::uint8_t>(result >> 2));
            break;
        }
        segment.bytes = in.text(in.byte() % (blobSegmentSize + 1u));
        input.segments.push_back(segment);
    }
    input.slot = in.rest();
    return input;
}

int typeCode(short sqltype) { return sqltype & ~1; }

/// The input's slot bytes at `slot`, zero-padded or cut to `size`.
void fillSlot(char* slot, std::size_t size, const Input& input)
{
    const std::size_t given = std::min(size, input.slot.size());
    if (given > 0) {
        std::memcpy(slot, input.slot.data(), given);
    }
    std::fill(slot + given, slot + size, '\0');
}

/// Bytes the slot gets in placements 1 and 2: what the layout reserves for
/// TEXT and VARYING, and room for the widest fixed kind for the rest.
std::size_t slotSize(const Input& input)
{
    const auto length = static_cast<std::size_t>(input.sqllen);
    switch (typeCode(input.sqltype)) {
    case SQL_TEXT: return length;
    case SQL_VARYING: return length + 3;
    default: return std::max<std::size_t>(length, 8);
    }
}

// --- What the column's kind documents -------------------------------------

int documentedWidth(const XSQLVAR& column)
{
    switch (typeCode(column.sqltype)) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_BLOB:
    case SQL_ARRAY: return column.sqllen;
    case SQL_SHORT: return column.sqlscale + 6;
    case SQL_LONG: return column.sqlscale + 11;
    case SQL_INT64: return column.sqlscale + 21;
    case SQL_FLOAT: return 15;
    case SQL_DOUBLE: return 24;
    case SQL_TIMESTAMP: return 24;
    case SQL_TYPE_DATE: return 10;
    case SQL_TYPE_TIME: return 13;
    default: return 0;
    }
}

ColumnType documentedType(int code)
{
    switch (code) {
    case SQL_TEXT: return ColumnType::Text;
    case SQL_VARYING: return ColumnType::Varchar;
    case SQL_SHORT: return ColumnType::Short;
    case SQL_LONG: return ColumnType::Long;
    case SQL_INT64: return ColumnType::Int64;
    case SQL_FLOAT: return ColumnType::Float;
    case SQL_DOUBLE: return ColumnType::Double;
    case SQL_TIMESTAMP: return ColumnType::Timestamp;
    case SQL_TYPE_DATE: return ColumnType::Date;
    case SQL_TYPE_TIME: return ColumnType::Time;
    case SQL_BLOB: return ColumnType::Blob;
    case SQL_ARRAY: return ColumnType::Array;
    default: return ColumnType::Unknown;
    }
}

bool isIntegerCode(int code) { return code == SQL_SHORT || code == SQL_LONG || code == SQL_INT64; }

bool isNumericCode(int code)
{
    return isIntegerCode(code) || code == SQL_FLOAT || code == SQL_DOUBLE;
}

bool isTextLikeCode(int code)
{
    return code == SQL_TEXT || code == SQL_VARYING || code == SQL_TIMESTAMP || code == SQL_TYPE_DATE
           || code == SQL_TYPE_TIME || code == SQL_BLOB;
}

template <typename T>
T slotValue(const XSQLVAR& column)
{
    T value;
    std::memcpy(&value, column.sqldata, sizeof value);
    return value;
}

std::int64_t slotInteger(const XSQLVAR& column)
{
    switch (typeCode(column.sqltype)) {
    case SQL_SHORT: return slotValue<ISC_SHORT>(column);
    case SQL_LONG: return slotValue<ISC_LONG>(column);
    default: return slotValue<ISC_INT64>(column);
    }
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatted(const char* format, ...)
{
    char text[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(
        text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
}

/// Day-first text of the decoded fields, built apart from the library's own code.
std::string dateTimeText(int code, const XSQLVAR& column)
{
    std::tm fields{};
    if (code == SQL_TIMESTAMP) {
        const auto stamp = slotValue<ISC_TIMESTAMP>(column);
        isc_decode_timestamp(&stamp, &fields);
    } else if (code == SQL_TYPE_DATE) {
        const auto date = slotValue<ISC_DATE>(column);
        isc_decode_sql_date(&date, &fields);
    } else {
        const auto time = slotValue<ISC_TIME>(column);
        isc_decode_sql_time(&time, &fields);
    }
    const std::string date = formatted("%lld/%lld/%lld", static_cast<long long>(fields.tm_mday),
                                       static_cast<long long>(fields.tm_mon) + 1,
                                       static_cast<long long>(fields.tm_year) + 1900);
    const std::string time = formatted("%d:%d:%d", fields.tm_hour, fields.tm_min, fields.tm_sec);
    switch (code) {
    case SQL_TIMESTAMP: return date + " " + time;
    case SQL_TYPE_DATE: return date;
    default: return time;
    }
}

std::string floatingText(double value) { return formatted("%.21g", value); }

// --- Failure report ----------------------------------------------------------

const Input* currentInput = nullptr;
const char* currentPlacement = "";

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    if (currentInput != nullptr) {
        std::fprintf(stderr, "  placement %s, sqltype %d, sqlscale %d, sqllen %d\n",
                     currentPlacement, currentInput->sqltype, currentInput->sqlscale,
                     currentInput->sqllen);
    }
    std::abort();
}

void check(bool holds, const char* what)
{
    if (!holds) {
        fail(what);
    }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// memcmp that also takes the null pointer of an empty range.
bool sameBytes(const char* a, const char* b, std::size_t count)
{
    return count == 0 || std::memcmp(a, b, count) == 0;
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// --- Blob script -------------------------------------------------------------

struct BlobState {
    const XSQLVAR* column = nullptr;  // the column whose id the open must carry
    isc_blob_handle nextHandle = firstBlobHandle;
    std::vector<isc_blob_handle> open;  // handles neither closed nor cancelled
    std::size_t nextSegment = 0;

    bool isOpen(isc_blob_handle handle) const
    {
        return handle != 0 && std::find(open.begin(), open.end(), handle) != open.end();
    }

    void release(isc_blob_handle handle)
    {
        open.erase(std::find(open.begin(), open.end(), handle));
    }
};

BlobState blobState;

/// What blobText must yield for the scripted blob.
struct BlobOutcome {
    bool value = false;
    std::string text;
    ISC_STATUS word1 = 0;  // status word 1 after the call
};

BlobOutcome expectedBlob(const Input& input)
{
    BlobOutcome outcome;
    if (input.openResult != 0) {
        outcome.word1 = input.openResult;
        return outcome;
    }
    for (const Segment& segment : input.segments) {
        if (segment.result == 0 || segment.result == isc_segment) {
            outcome.text += segment.bytes;
            continue;
        }
        if (segment.result != isc_segstr_eof) {
            outcome.value = true;
            outcome.word1 = segment.result;
            return outcome;
        }
        break;
    }
    outcome.value = input.closeResult == 0;
    outcome.word1 = input.closeResult;
    return outcome;
}

void setStatus(ISC_STATUS* vector, ISC_STATUS code)
{
    vector[0] = isc_arg_gds;
    vector[1] = code;
    vector[2] = isc_arg_end;
}

// --- Statement stubs ---------------------------------------------------------

struct StatementState {
    Query* query = nullptr;
    bool cursorOpen = false;
    int fetches = 0;
};

StatementState statementState;

void describeInto(XSQLDA* sqlda)
{
    const Input& input = *currentInput;
    sqlda->sqld = input.path == StatementPath::NoColumns ? 0 : 1;
    if (sqlda->sqld == 0 || sqlda->sqln < 1) {
        return;
    }
    XSQLVAR& column = sqlda->sqlvar[0];
    column.sqltype = input.sqltype;
    column.sqlscale = input.sqlscale;
    column.sqlsubtype = 0;
    column.sqllen = input.sqllen;
    column.sqlname_length = input.nameLength;
    std::memcpy(column.sqlname, input.name, sizeof column.sqlname);
}

/// Bytes that the row layout reserves for the column's data.
std::size_t laidOutSize(const XSQLVAR& column)
{
    const auto length = static_cast<std::size_t>(std::max<int>(column.sqllen, 0));
    return typeCode(column.sqltype) == SQL_VARYING ? length + 3 : length;
}

}  // namespace

extern "C" {

ISC_STATUS __wrap_isc_open_blob(ISC_STATUS* vector, isc_db_handle* database,
                                isc_tr_handle* transaction, isc_blob_handle* blob, ISC_QUAD* id)
{
    check(*database == fakeDatabase && *transaction == fakeTransaction,
          "blob opened on other handles");
    check(*blob == 0, "blob opened into a handle in use");
    check(blobState.column != nullptr
              && std::memcmp(id, blobState.column->sqldata, sizeof *id) == 0,
          "blob id is not the slot's");
    blobState.nextSegment = 0;
    if (currentInput->openResult != 0) {
        setStatus(vector, currentInput->openResult);
        return currentInput->openResult;
    }
    *blob = blobState.nextHandle++;
    blobState.open.push_back(*blob);
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_get_segment(ISC_STATUS* vector, isc_blob_handle* blob, unsigned short* length,
                                  unsigned short bufferLength, ISC_SCHAR* buffer)
{
    check(blobState.isOpen(*blob), "segment read on a blob that is not open");
    check(bufferLength == blobSegmentSize, "segment read with another buffer size");
    if (blobState.nextSegment >= currentInput->segments.size()) {
        *length = 0;
        setStatus(vector, isc_segstr_eof);
        return isc_segstr_eof;
    }
    const Segment& segment = currentInput->segments[blobState.nextSegment++];
    std::memcpy(buffer, segment.bytes.data(), segment.bytes.size());
    *length = static_cast<unsigned short>(segment.bytes.size());
    setStatus(vector, segment.result);
    return segment.result;
}

ISC_STATUS __wrap_isc_close_blob(ISC_STATUS* vector, isc_blob_handle* blob)
{
    check(blobState.isOpen(*blob), "close of a blob that is not open");
    if (currentInput->closeResult != 0) {
        setStatus(vector, currentInput->closeResult);
        return currentInput->closeResult;
    }
    blobState.release(*blob);
    *blob = 0;
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_cancel_blob(ISC_STATUS* vector, isc_blob_handle* blob)
{
    check(blobState.isOpen(*blob), "cancel of a blob that is not open");
    blobState.release(*blob);
    *blob = 0;
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_dsql_allocate_statement(ISC_STATUS* vector, isc_db_handle* database,
                                              isc_stmt_handle* statement)
{
    check(*database == fakeDatabase, "statement allocated on another attachment");
    check(*statement == 0, "statement allocated into a handle in use");
    *statement = fakeStatement;
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_dsql_free_statement(ISC_STATUS* vector, isc_stmt_handle* statement,
                                          unsigned short option)
{
    check(*statement == fakeStatement, "free of another statement");
    check(option == DSQL_close, "statement freed with an option other than DSQL_close");
    if (!statementState.cursorOpen) {
        setStatus(vector, isc_dsql_cursor_close_err);
        return isc_dsql_cursor_close_err;
    }
    statementState.cursorOpen = false;
    setStatus(vector, 0);
    return 0;
}

// Takes the one-database form (status, &tr, 1, &db, tpbLength, tpb) as fixed
// arguments, with no va_start on a promoted parameter: on x86-64 and AArch64
// Linux variadic arguments arrive where fixed ones would.
ISC_STATUS __wrap_isc_start_transaction(ISC_STATUS* vector, isc_tr_handle* transaction, short count,
                                        isc_db_handle* database, int parameterLength,
                                        const ISC_SCHAR*)
{
    check(*transaction == 0, "transaction started into a handle in use");
    check(count == 1 && *database == fakeDatabase && parameterLength == 0,
          "transaction start arguments");
    if (currentInput->path == StatementPath::StartFails) {
        setStatus(vector, isc_network_error);
        return isc_network_error;
    }
    *transaction = fakeTransaction;
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_dsql_prepare(ISC_STATUS* vector, isc_tr_handle* transaction,
                                   isc_stmt_handle* statement, unsigned short length,
                                   const ISC_SCHAR* sql, unsigned short dialect, XSQLDA* sqlda)
{
    check(*transaction == fakeTransaction && *statement == fakeStatement,
          "prepare on other handles");
    check(length == 0 && sql != nullptr && dialect == SQL_DIALECT_V6, "prepare arguments");
    check(sqlda != nullptr && sqlda->version == SQLDA_VERSION1 && sqlda->sqln >= 1,
          "prepare descriptor");
    if (currentInput->path == StatementPath::PrepareFails) {
        setStatus(vector, isc_network_error);
        return isc_network_error;
    }
    describeInto(sqlda);
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_dsql_describe(ISC_STATUS* vector, isc_stmt_handle* statement,
                                    unsigned short version, XSQLDA* sqlda)
{
    check(*statement == fakeStatement && version == 3 && sqlda != nullptr, "describe arguments");
    describeInto(sqlda);
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_dsql_execute(ISC_STATUS* vector, isc_tr_handle* transaction,
                                   isc_stmt_handle* statement, unsigned short version,
                                   const XSQLDA* input)
{
    check(*transaction == fakeTransaction && *statement == fakeStatement,
          "execute on other handles");
    check(version == 3 && input == nullptr, "execute arguments");
    if (currentInput->path == StatementPath::ExecuteFails) {
        setStatus(vector, isc_network_error);
        return isc_network_error;
    }
    statementState.cursorOpen = currentInput->path != StatementPath::NoColumns;
    statementState.fetches = 0;
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_dsql_fetch(ISC_STATUS* vector, isc_stmt_handle* statement,
                                 unsigned short version, const XSQLDA* sqlda)
{
    check(*statement == fakeStatement && version == 3 && sqlda != nullptr, "fetch arguments");
    if (!statementState.cursorOpen) {
        setStatus(vector, isc_dsql_cursor_close_err);
        return isc_dsql_cursor_close_err;
    }
    if (statementState.fetches++ > 0) {
        setStatus(vector, 0);
        return 100;
    }
    const XSQLVAR& column = sqlda->sqlvar[0];
    char* const rowBuffer = statementState.query->rowBuffer;
    const std::size_t size = laidOutSize(column);
    const auto indicatorOffset
        = static_cast<std::ptrdiff_t>((size + 1) & ~static_cast<std::size_t>(1));
    // A single column starts the row, with its indicator right behind it.
    check(column.sqldata == rowBuffer, "first column's data is not at the start of rowBuffer");
    check(reinterpret_cast<char*>(column.sqlind) == rowBuffer + indicatorOffset,
          "first column's indicator is not behind its data");
    check(indicatorOffset + 2 <= rowBufferSize, "slot does not fit in rowBuffer");
    fillSlot(column.sqldata, size, *currentInput);
    const ISC_SHORT indicator = (currentInput->sqltype & 1) != 0 ? -1 : 0;
    std::memcpy(column.sqlind, &indicator, sizeof indicator);
    setStatus(vector, 0);
    return 0;
}

ISC_STATUS __wrap_isc_commit_transaction(ISC_STATUS* vector, isc_tr_handle* transaction)
{
    check(*transaction == fakeTransaction, "commit of another transaction");
    check(currentInput->path == StatementPath::NoColumns,
          "commit after a statement with output columns");
    *transaction = 0;
    setStatus(vector, 0);
    return 0;
}

}  // extern "C"

namespace {

// --- Checks shared by the three placements -----------------------------------

/// Storage that stays mapped between inputs: under the sanitizer every fresh
/// heap block of rowBuffer's size costs an mmap and its page faults.
template <typename T>
class Reused {
public:
    explicit Reused(unsigned char* storage) : object_(new (storage) T()) {}
    ~Reused() { object_->~T(); }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }
    T* get() const { return object_; }

private:
    T* object_;
};

/// Lends a Query row storage that stays mapped between inputs, as Reused does
/// for the Query itself, and takes it back before the Query is destroyed.
class LentRowBuffer {
public:
    explicit LentRowBuffer(Query& query) : query_(query) { query_.rowBuffer = storage; }
    ~LentRowBuffer() { query_.rowBuffer = nullptr; }
    LentRowBuffer(const LentRowBuffer&) = delete;
    LentRowBuffer& operator=(const LentRowBuffer&) = delete;

private:
    alignas(8) static inline char storage[rowBufferSize];
    Query& query_;
};

/// The column's slot and everything in rowBuffer outside it, kept before the
/// operations run. One snapshot lives at a time.
class Snapshot {
public:
    Snapshot(const Query& query, const char* slot, std::size_t size)
        : query_(query), slot_(slot), size_(size), slotBytes_(slot, slot + size)
    {
        check(!inUse, "two snapshots at once");
        inUse = true;
        std::memcpy(savedRow, query.rowBuffer, sizeof savedRow);
        const auto row = reinterpret_cast<std::uintptr_t>(query.rowBuffer);
        const auto at = reinterpret_cast<std::uintptr_t>(slot);
        const bool inRow = at >= row && at < row + static_cast<std::uintptr_t>(rowBufferSize);
        slotOffset_
            = inRow ? static_cast<std::size_t>(at - row) : static_cast<std::size_t>(rowBufferSize);
        rowSlotSize_ = inRow ? size : 0;
    }

    ~Snapshot() { inUse = false; }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    /// rowBuffer outside the slot is untouched; in the slot only offset
    /// `changed` may differ (none when past the slot), and it must be zero.
    void verify(std::size_t changed) const
    {
        const char* const row = query_.rowBuffer;
        const std::size_t behind = slotOffset_ + rowSlotSize_;
        check(sameBytes(row, savedRow, slotOffset_)
                  && sameBytes(row + behind, savedRow + behind, sizeof savedRow - behind),
              "a rowBuffer byte outside the slot changed");
        const std::size_t kept = std::min(changed, size_);
        check(sameBytes(slot_, slotBytes_.data(), kept), "a slot byte changed");
        if (kept < size_) {
            check(slot_[kept] == 0, "the VARYING terminator is not zero");
            check(sameBytes(slot_ + kept + 1, slotBytes_.data() + kept + 1, size_ - kept - 1),
                  "a slot byte changed");
        }
    }

private:
    static inline char savedRow[rowBufferSize];
    static inline bool inUse = false;

    const Query& query_;
    const char* slot_;
    std::size_t size_;
    std::size_t slotOffset_;   // where the slot starts in rowBuffer; its end for a heap slot
    std::size_t rowSlotSize_;  // bytes of rowBuffer that the slot takes
    std::vector<char> slotBytes_;
};

/// Where rawValue puts the VARYING terminator: behind the text, cut to sqllen.
std::size_t varyingTerminator(const XSQLVAR& column)
{
    const auto length = slotValue<unsigned short>(column);
    return 2
           + std::min<std::size_t>(length,
                                   static_cast<std::size_t>(std::max<int>(column.sqllen, 0)));
}

/// The text a text getter must yield, or nothing when it must throw.
struct TextOutcome {
    bool value = false;
    std::string text;
};

std::string cutAtZero(const char* bytes, std::size_t bound)
{
    const void* const zero = std::memchr(bytes, 0, bound);
    return std::string(bytes, zero != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
                                  : bound);
}

TextOutcome expectedText(const XSQLVAR& column, const Input& input)
{
    const int code = typeCode(column.sqltype);
    TextOutcome outcome;
    switch (code) {
    case SQL_TEXT:
        outcome.value = true;
        outcome.text
            = cutAtZero(column.sqldata, static_cast<std::size_t>(std::max<int>(column.sqllen, 0)));
        break;
    case SQL_VARYING:
        outcome.value = true;
        outcome.text = cutAtZero(column.sqldata + 2, varyingTerminator(column) - 2);
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        outcome.value = true;
        outcome.text = dateTimeText(code, column);
        break;
    case SQL_BLOB: {
        const BlobOutcome blob = expectedBlob(input);
        outcome.value = blob.value;
        outcome.text = cutAtZero(blob.text.data(), blob.text.size());
        break;
    }
    default: break;
    }
    return outcome;
}

/// The conversion storage after blobText, compared with the script's outcome.
void checkBlobResult(Query& query, const void* value, const Input& input)
{
    const BlobOutcome blob = expectedBlob(input);
    check((value != nullptr) == blob.value, "blob value presence differs from the script");
    if (blob.value) {
        check(value == query.convertedText.c_str() && query.convertedText == blob.text,
              "blob text differs from the script's segments");
    }
    check(query.statusVector[1] == blob.word1, "status word 1 after a blob read");
}

/// rawValue, scaledValue, arrayValue and the text operation of the column's kind.
void checkPointerOperations(Query& query, XSQLVAR* column, const Input& input)
{
    const int code = typeCode(column->sqltype);
    const int width = documentedWidth(*column);
    blobState.column = column;

    query.lastLength = INT_MIN;
    const void* const value = query.rawValue(column);
    check(query.lastLength == width, "lastLength after rawValue is not the documented width");
    switch (code) {
    case SQL_TEXT:
    case SQL_FLOAT:
    case SQL_DOUBLE: check(value == column->sqldata, "rawValue does not yield the slot"); break;
    case SQL_VARYING: {
        check(value == column->sqldata + 2, "rawValue does not yield the VARYING text");
        const std::size_t terminator = varyingTerminator(*column);
        check(column->sqldata[terminator] == 0, "VARYING text is not terminated");
        check(std::strlen(static_cast<const char*>(value))
                  <= static_cast<std::size_t>(column->sqllen),
              "VARYING text longer than sqllen");
        break;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (column->sqlscale >= 0) {
            check(value == column->sqldata, "rawValue does not yield the integer slot");
        } else {
            check(value == &query.scaledNumber, "rawValue does not yield the scaled double");
            check(sameBits(query.scaledNumber, query.scaledValue(column)),
                  "scaled double differs from scaledValue");
        }
        break;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        check(value == query.convertedText.c_str()
                  && query.convertedText == dateTimeText(code, *column),
              "date or time text differs from the decoded fields");
        break;
    case SQL_BLOB: checkBlobResult(query, value, input); break;
    default:
        check(value == nullptr, "rawValue yields a value for an array or an unknown code");
        break;
    }

    const int lastLength = query.lastLength;
    const double scaled = query.scaledValue(column);
    check(query.lastLength == lastLength, "scaledValue changed lastLength");
    if (!isIntegerCode(code)) {
        check(sameBits(scaled, 0.0), "scaledValue of a non-integer kind is not 0");
    } else if (column->sqlscale >= 0) {
        check(scaled == static_cast<double>(slotInteger(*column)),
              "scaledValue at scale >= 0 is not the integer");
    }
    check(query.arrayValue(column) == nullptr, "arrayValue yields a value");

    struct TextOperation {
        int code;
        int width;
        const char* (Query::*operation)(XSQLVAR*);
    };
    const TextOperation operations[] = {{SQL_TIMESTAMP, 24, &Query::timestampText},
                                        {SQL_TYPE_DATE, 10, &Query::dateText},
                                        {SQL_TYPE_TIME, 13, &Query::timeText}};
    for (const TextOperation& operation : operations) {
        if (operation.code != code) {
            continue;
        }
        query.lastLength = INT_MIN;
        const char* const text = (query.*operation.operation)(column);
        check(query.lastLength == operation.width, "lastLength after a date or time text");
        check(text == query.convertedText.c_str()
                  && query.convertedText == dateTimeText(code, *column),
              "date or time text differs from the decoded fields");
    }
    if (code == SQL_BLOB) {
        query.lastLength = INT_MIN;
        const char* const text = query.blobText(column);
        check(query.lastLength == column->sqllen, "lastLength after blobText is not sqllen");
        checkBlobResult(query, text, input);
    }
}

/// Runs the operations on a slot that `snapshot` covers.
void checkSlot(Query& query, XSQLVAR* column, const Input& input, const Snapshot& snapshot)
{
    checkPointerOperations(query, column, input);
    // A second round must find the same bytes: the terminator is written again in place.
    checkPointerOperations(query, column, input);
    snapshot.verify(typeCode(column->sqltype) == SQL_VARYING ? varyingTerminator(*column)
                                                             : SIZE_MAX);
}

// --- Placements 1 and 2 --------------------------------------------------------

XSQLVAR describedColumn(const Input& input, char* data)
{
    XSQLVAR column{};
    column.sqltype = input.sqltype;
    column.sqlscale = input.sqlscale;
    column.sqllen = input.sqllen;
    column.sqldata = data;
    column.sqlname_length = input.nameLength;
    std::memcpy(column.sqlname, input.name, sizeof column.sqlname);
    return column;
}

void runDescriptorPlacements(const Input& input)
{
    alignas(Query) static unsigned char storage[sizeof(Query)];
    const Reused<Query> query(storage);
    const LentRowBuffer rowBuffer(*query);
    ISC_STATUS vector[ISC_STATUS_LENGTH] = {};
    query->statusVector = vector;
    query->dbHandle = fakeDatabase;
    query->trHandle = fakeTransaction;

    const std::size_t size = slotSize(input);
    const std::size_t room = static_cast<std::size_t>(rowBufferSize) - size;
    const std::size_t step = input.offsetValue % (room + 1);
    const std::size_t offset = (input.offsetMode & 1) != 0 ? room - step : step;

    currentPlacement = "rowBuffer offset";
    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    char* const slot = query->rowBuffer + offset;
    fillSlot(slot, size, input);
    XSQLVAR inRow = describedColumn(input, slot);
    {
        const Snapshot snapshot(*query, slot, size);
        checkSlot(*query, &inRow, input, snapshot);
    }

    currentPlacement = "exact heap slot";
    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    const std::unique_ptr<char[]> heapSlot(new char[size]);
    fillSlot(heapSlot.get(), size, input);
    XSQLVAR onHeap = describedColumn(input, heapSlot.get());
    const Snapshot snapshot(*query, heapSlot.get(), size);
    checkSlot(*query, &onHeap, input, snapshot);
}

// --- Placement 3: the executed statement --------------------------------------

/// Every index-taking operation of Query.
using IndexOperation = void (*)(Query&, int);
const IndexOperation indexOperations[] = {
    [](Query& q, int i) { (void)q.columnType(i); },
    [](Query& q, int i) { (void)q.quoteFor(i); },
    [](Query& q, int i) { (void)q.isNumeric(i); },
    [](Query& q, int i) { (void)q.displaySize(i); },
    [](Query& q, int i) { (void)q.columnName(i); },
    [](Query& q, int i) { (void)q.getText(i); },
    [](Query& q, int i) { (void)q.getVarchar(i); },
    [](Query& q, int i) { (void)q.getShort(i); },
    [](Query& q, int i) { (void)q.getLong(i); },
    [](Query& q, int i) { (void)q.getInt64(i); },
    [](Query& q, int i) { (void)q.getFloat(i); },
    [](Query& q, int i) { (void)q.getDouble(i); },
    [](Query& q, int i) { (void)q.getTimestamp(i); },
    [](Query& q, int i) { (void)q.getDate(i); },
    [](Query& q, int i) { (void)q.getTime(i); },
    [](Query& q, int i) { (void)q.getBlob(i); },
    [](Query& q, int i) { (void)q.getArray(i); },
    [](Query& q, int i) { (void)q.asString(i); },
};

void expectOutOfRange(Query& query, IndexOperation operation, int index)
{
    bool threw = false;
    try {
        operation(query, index);
    } catch (const std::out_of_range&) {
        threw = true;
    }
    check(threw, "an index without a laid-out column did not throw std::out_of_range");
}

/// Every operation with an index past the laid-out column.
void checkOutOfRange(Query& query, int index)
{
    for (const IndexOperation operation : indexOperations) {
        expectOutOfRange(query, operation, index);
    }
}

/// Column 0 where nothing is laid out; a metadata operation, a getter and
/// asString stand for the rest, since every throw costs an unwind.
void checkNoColumn(Query& query)
{
    expectOutOfRange(query, indexOperations[0], 0);
    expectOutOfRange(query, indexOperations[5], 0);
    expectOutOfRange(query, indexOperations[std::size(indexOperations) - 1], 0);
}

/// A text getter's outcome: its text, or that it threw the no-value error.
TextOutcome textGetter(Query& query, std::string (Query::*getter)(int), int width)
{
    TextOutcome outcome;
    query.lastLength = INT_MIN;
    try {
        outcome.text = (query.*getter)(0);
        outcome.value = true;
    } catch (const std::out_of_range&) {
        fail("a text getter threw std::out_of_range for column 0");
    } catch (const std::logic_error& error) {
        check(std::strcmp(error.what(), noValueMessage) == 0,
              "a text getter threw another message");
    }
    check(query.lastLength == width, "lastLength after a text getter is not the documented width");
    return outcome;
}

void checkTextGetters(Query& query, const XSQLVAR& column, const Input& input)
{
    const int code = typeCode(column.sqltype);
    const int width = documentedWidth(column);
    std::string (Query::*const getters[])(int)
        = {&Query::getText, &Query::getVarchar, &Query::getTimestamp,
           &Query::getDate, &Query::getTime,    &Query::getBlob};
    const TextOutcome first = textGetter(query, getters[0], width);
    for (const auto getter : getters) {
        const TextOutcome outcome = textGetter(query, getter, width);
        check(outcome.value == first.value && outcome.text == first.text,
              "the text getters disagree");
    }
    if (code == SQL_TEXT) {
        check(first.text.size() <= static_cast<std::size_t>(column.sqllen),
              "getText longer than sqllen");
    }
    if (code == SQL_VARYING) {
        check(first.text.size() <= static_cast<std::size_t>(column.sqllen),
              "VARYING text longer than sqllen");
    }
    if (isNumericCode(code)) {
        check(first.value, "a text getter threw for a numeric kind");
        return;
    }
    const TextOutcome expected = expectedText(column, input);
    check(first.value == expected.value,
          "a text getter's value presence is not the documented one");
    check(!expected.value || first.text == expected.text,
          "a text getter's text differs from the slot");
}

template <typename Result>
Result numberGetter(Query& query, Result (Query::*getter)(int), int width)
{
    query.lastLength = INT_MIN;
    Result result{};
    try {
        result = (query.*getter)(0);
    } catch (...) {
        fail("a numeric getter threw");
    }
    check(query.lastLength == width,
          "lastLength after a numeric getter is not the documented width");
    return result;
}

void checkNumberGetters(Query& query, XSQLVAR* column)
{
    const int code = typeCode(column->sqltype);
    const int width = documentedWidth(*column);
    const bool unscaled = column->sqlscale >= 0;
    const short shortValue = numberGetter(query, &Query::getShort, width);
    const int longValue = numberGetter(query, &Query::getLong, width);
    const ISC_INT64 int64Value = numberGetter(query, &Query::getInt64, width);
    const float floatValue = numberGetter(query, &Query::getFloat, width);
    const double doubleValue = numberGetter(query, &Query::getDouble, width);
    (void)numberGetter(query, &Query::getArray, width);
    if (code == SQL_SHORT && unscaled) {
        check(shortValue == slotValue<ISC_SHORT>(*column), "getShort is not the slot's value");
    }
    if (code == SQL_LONG && unscaled) {
        check(longValue == slotValue<ISC_LONG>(*column), "getLong is not the slot's value");
    }
    if (code == SQL_INT64 && unscaled) {
        check(int64Value == slotValue<ISC_INT64>(*column), "getInt64 is not the slot's value");
    }
    if (code == SQL_FLOAT) {
        check(sameFloat(floatValue, slotValue<float>(*column)), "getFloat is not the slot's value");
    }
    if (code == SQL_DOUBLE) {
        check(sameBits(doubleValue, slotValue<double>(*column)),
              "getDouble is not the slot's value");
    }
    if (isIntegerCode(code) && !unscaled) {
        check(sameBits(doubleValue, query.scaledValue(column)),
              "getDouble is not the scaled value");
    }
}

void checkAsString(Query& query, XSQLVAR* column)
{
    const int code = typeCode(column->sqltype);
    if (isTextLikeCode(code)) {
        std::string viaVarchar;
        bool varcharValue = true;
        try {
            viaVarchar = query.getVarchar(0);
        } catch (const std::out_of_range&) {
            fail("getVarchar threw std::out_of_range for column 0");
        } catch (const std::logic_error&) {
            varcharValue = false;
        }
        try {
            const std::string text = query.asString(0);
            check(varcharValue && text == viaVarchar, "asString differs from getVarchar");
        } catch (const std::out_of_range&) {
            fail("asString threw std::out_of_range for column 0");
        } catch (const std::logic_error& error) {
            check(!varcharValue && std::strcmp(error.what(), noValueMessage) == 0,
                  "asString threw where getVarchar did not");
        }
        return;
    }

    const int lastLength = 0x5eed;
    query.lastLength = lastLength;
    const std::string converted = query.convertedText;
    std::string text;
    bool threw = false;
    try {
        text = query.asString(0);
    } catch (const std::out_of_range&) {
        fail("asString threw std::out_of_range for column 0");
    } catch (const std::logic_error& error) {
        check(std::strcmp(error.what(), noValueMessage) == 0, "asString threw another message");
        threw = true;
    }
    check(query.lastLength == lastLength && query.convertedText == converted,
          "asString of a non-text kind changed lastLength or the conversion storage");
    check(threw == !isNumericCode(code), "asString throws exactly for arrays and unknown codes");
    if (threw) {
        return;
    }
    std::string expected;
    if (isIntegerCode(code)) {
        expected = column->sqlscale >= 0 ? std::to_string(slotInteger(*column))
                                         : floatingText(query.scaledValue(column));
    } else if (code == SQL_FLOAT) {
        expected = floatingText(static_cast<double>(slotValue<float>(*column)));
    } else {
        expected = floatingText(slotValue<double>(*column));
    }
    check(text == expected, "asString of a number differs from its %.21g or base-10 text");
}

void checkMetadata(Query& query, const XSQLVAR& column)
{
    const int code = typeCode(column.sqltype);
    const ColumnType type = documentedType(code);
    check(query.columnType(0) == type, "columnType is not the code's kind");
    const bool quoted = type == ColumnType::Text || type == ColumnType::Varchar
                        || type == ColumnType::Timestamp || type == ColumnType::Date
                        || type == ColumnType::Time || type == ColumnType::Blob;
    check(query.quoteFor(0) == (quoted ? "'" : ""), "quoteFor is not the kind's quote");
    check(query.isNumeric(0) == isNumericCode(code), "isNumeric is not the kind's");
    check(query.displaySize(0) == documentedWidth(column),
          "displaySize is not the documented width");
    const auto nameLength = static_cast<std::size_t>(std::clamp<int>(column.sqlname_length, 0, 32));
    check(query.columnName(0) == std::string(column.sqlname, nameLength),
          "columnName is not sqlname");
}

void runExecutedStatement(const Input& input)
{
    currentPlacement = "executed statement";
    alignas(Query) static unsigned char storage[sizeof(Query)];
    const Reused<Query> query(storage);
    const LentRowBuffer rowBuffer(*query);
    Database database{};
    database.dbHandle = fakeDatabase;
    statementState = StatementState{};
    statementState.query = query.get();
    check(!query->init(database.statusVector, database), "init failed");
    checkNoColumn(*query);

    std::memset(query->rowBuffer, input.fill, rowBufferSize);
    const bool failed = query->execute("SELECT C FROM T");
    const bool shouldFail = input.path == StatementPath::StartFails
                            || input.path == StatementPath::PrepareFails
                            || input.path == StatementPath::ExecuteFails;
    check(failed == shouldFail, "execute result");
    const int columns
        = input.path == StatementPath::Normal || input.path == StatementPath::ExecuteFails ? 1 : 0;
    check(query->columnCount() == columns, "columnCount after execute");

    if (input.path != StatementPath::Normal) {
        check(!query->fetch(), "fetch delivered a row without an open cursor");
        checkNoColumn(*query);
        check(query->close(), "close reported success without an open cursor");
        return;
    }

    check(query->fetch(), "fetch delivered no row");
    XSQLVAR* const column = &query->sqlda->sqlvar[0];
    const Snapshot snapshot(*query, column->sqldata, laidOutSize(*column));
    checkSlot(*query, column, input, snapshot);
    checkMetadata(*query, *column);
    checkTextGetters(*query, *column, input);
    checkNumberGetters(*query, column);
    checkAsString(*query, column);
    snapshot.verify(typeCode(column->sqltype) == SQL_VARYING ? varyingTerminator(*column)
                                                             : SIZE_MAX);
    checkOutOfRange(*query, -1);
    checkOutOfRange(*query, 1);
    check(!query->fetch(), "fetch delivered a second row");
    check(!query->close(), "close of the open cursor failed");
    check(query->sqlda == nullptr, "close kept the descriptor");
    checkNoColumn(*query);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Input input = parse(data, size);
    currentInput = &input;
    blobState = BlobState{};
    runDescriptorPlacements(input);
    runExecutedStatement(input);
    currentInput = nullptr;
    return 0;
}
