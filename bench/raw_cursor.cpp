// The hand-written ISC loop: own descriptor, own slots, own text conversion.
#include "raw_cursor.h"

#include "raw_text.h"
#include "slot.h"
#include "status_text.h"

#include <ctime>

using namespace fbquery;

namespace bench {

namespace {

// Fixes the descriptor's size for the cursor's lifetime; open() refuses a select with more
// columns.
constexpr int maxColumns = 32;
constexpr unsigned short segmentSize = 80;

// The descriptor ends in a variable-length array of columns, so it lives in a byte vector of
// XSQLDA_LENGTH bytes and is viewed through this cast.
XSQLDA* asDescriptor(std::vector<char>& bytes) { return reinterpret_cast<XSQLDA*>(bytes.data()); }

using support::readSlot;

// std::tm counts months from 0 and years from 1900: 5 March 2024 is stored as 5, 2, 124 and
// written as 5, 3, 2024. Returns the end of the text, so calls can be chained.
char* putDate(char* out, const std::tm& t)
{
    out = putInt(out, t.tm_mday);
    *out++ = '/';
    out = putInt(out, t.tm_mon + 1);
    *out++ = '/';
    return putInt(out, t.tm_year + 1900);
}

char* putTime(char* out, const std::tm& t)
{
    out = putInt(out, t.tm_hour);
    *out++ = ':';
    out = putInt(out, t.tm_min);
    *out++ = ':';
    return putInt(out, t.tm_sec);
}

}  // namespace

RawCursor::RawCursor(Database& db) : db_(db.dbHandle), descriptor_(XSQLDA_LENGTH(maxColumns))
{
    XSQLDA* const da = asDescriptor(descriptor_);
    da->version = SQLDA_VERSION1;
    // Tells the client how many column entries there is room for; prepare reports the number
    // needed in sqld.
    da->sqln = maxColumns;
}

// Drops the statement before ending the transaction it ran in. Errors go to a scratch vector, as
// nobody can read them any more.
RawCursor::~RawCursor()
{
    ISC_STATUS scratch[ISC_STATUS_LENGTH];
    if (stmt_ != 0) {
        isc_dsql_free_statement(scratch, &stmt_, DSQL_drop);
    }
    if (tr_ != 0) {
        isc_commit_transaction(scratch, &tr_);
    }
}

// Transaction and statement handle are created on the first call and reused later; each call
// prepares, lays out the slots and executes. On false, status_ holds the reason for error().
bool RawCursor::open(const std::string& sql)
{
    // A statement whose cursor is still open cannot be prepared again.
    closeCursor();
    failed_ = false;
    if (tr_ == 0 && isc_start_transaction(status_, &tr_, 1, &db_, 0, nullptr) != 0) {
        return false;
    }
    if (stmt_ == 0 && isc_dsql_allocate_statement(status_, &db_, &stmt_) != 0) {
        return false;
    }
    XSQLDA* const da = asDescriptor(descriptor_);
    if (isc_dsql_prepare(status_, &tr_, &stmt_, 0, sql.c_str(), SQL_DIALECT_V6, da) != 0) {
        return false;
    }
    // Here the client described only the columns that fit. No call failed, so a status vector is
    // built by hand to give error() something to report.
    if (da->sqld > da->sqln) {
        status_[0] = isc_arg_gds;
        status_[1] = isc_imp_exc;
        status_[2] = isc_arg_end;
        return false;
    }
    columns_ = da->sqld;
    kinds_.assign(static_cast<std::size_t>(columns_), Kind::Other);
    texts_.resize(static_cast<std::size_t>(columns_));
    indicators_.assign(static_cast<std::size_t>(columns_), 0);

    // Adds up the slot sizes first, so that storage_ is allocated once. The 2 extra bytes hold the
    // length prefix of a varying column, and rounding up to 8 keeps each slot aligned: a length of
    // 20 needs 22 bytes, so 3 words.
    std::size_t words = 0;
    for (int i = 0; i < columns_; ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        const std::size_t bytes = static_cast<std::size_t>(v.sqllen) + 2;
        words += (bytes + 7) / 8;
    }
    storage_.assign(words, 0);
    char* slot = reinterpret_cast<char*>(storage_.data());
    for (int i = 0; i < columns_; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        // The descriptor keeps raw pointers into storage_ and indicators_, so neither may be
        // resized until the next open() sets them anew.
        v.sqldata = slot;
        v.sqlind = &indicators_[static_cast<std::size_t>(i)];
        // Must round exactly as the sum above does, or the last slots would run past storage_.
        slot += (static_cast<std::size_t>(v.sqllen) + 2 + 7) / 8 * 8;
        const bool scaled = v.sqlscale < 0;
        Kind& kind = kinds_[static_cast<std::size_t>(i)];
        // The lowest bit of sqltype only marks a nullable column; clearing it leaves the type.
        switch (v.sqltype & ~1) {
        case SQL_VARYING: kind = Kind::Varying; break;
        case SQL_TEXT: kind = Kind::Fixed; break;
        case SQL_SHORT: kind = scaled ? Kind::Scaled16 : Kind::Int16; break;
        case SQL_LONG: kind = scaled ? Kind::Scaled32 : Kind::Int32; break;
        case SQL_INT64: kind = scaled ? Kind::Scaled64 : Kind::Int64; break;
        case SQL_FLOAT: kind = Kind::Float; break;
        case SQL_DOUBLE: kind = Kind::Double; break;
        case SQL_TIMESTAMP: kind = Kind::Timestamp; break;
        case SQL_TYPE_DATE: kind = Kind::Date; break;
        case SQL_TYPE_TIME: kind = Kind::Time; break;
        case SQL_BLOB: kind = Kind::Blob; break;
        default: kind = Kind::Other; break;
        }
    }
    if (isc_dsql_execute(status_, &tr_, &stmt_, SQLDA_VERSION1, nullptr) != 0) {
        return false;
    }
    cursorOpen_ = true;
    return true;
}

// Returns the client's status unchanged: 0 for a row, 100 at the end, anything else an error. Each
// row overwrites the slots of the one before.
ISC_STATUS RawCursor::fetch()
{
    return isc_dsql_fetch(status_, &stmt_, SQLDA_VERSION1, asDescriptor(descriptor_));
}

void RawCursor::closeCursor()
{
    if (cursorOpen_) {
        // DSQL_close ends the cursor but keeps the statement handle for the next open(); the
        // destructor uses DSQL_drop.
        isc_dsql_free_statement(status_, &stmt_, DSQL_close);
        cursorOpen_ = false;
    }
}

// Strings and blobs are copied into a buffer per column, valid until that column is read again.
// Numbers and dates share number_, so their view lasts only until the next such call. NULL gives
// an empty view, just like empty text.
std::string_view RawCursor::text(int i)
{
    const XSQLVAR& v = asDescriptor(descriptor_)->sqlvar[i];
    if (*v.sqlind < 0) {
        return {};
    }
    const char* const data = v.sqldata;
    char* end = number_;
    switch (kinds_[static_cast<std::size_t>(i)]) {
    case Kind::Varying: {
        std::string& s = texts_[static_cast<std::size_t>(i)];
        // A varying slot starts with a two-byte length, followed by the characters.
        s.assign(data + 2, readSlot<unsigned short>(data));
        return s;
    }
    case Kind::Fixed: {
        std::string& s = texts_[static_cast<std::size_t>(i)];
        // Fixed columns keep their full declared length, trailing blanks included.
        s.assign(data, static_cast<std::size_t>(v.sqllen));
        return s;
    }
    case Kind::Int16: end = putInt(number_, readSlot<ISC_SHORT>(data)); break;
    case Kind::Int32: end = putInt(number_, readSlot<ISC_LONG>(data)); break;
    case Kind::Int64: end = putInt(number_, readSlot<ISC_INT64>(data)); break;
    case Kind::Scaled16: end = putScaled(number_, readSlot<ISC_SHORT>(data), v.sqlscale); break;
    case Kind::Scaled32: end = putScaled(number_, readSlot<ISC_LONG>(data), v.sqlscale); break;
    case Kind::Scaled64:
        end = putScaled(number_, static_cast<double>(readSlot<ISC_INT64>(data)), v.sqlscale);
        break;
    case Kind::Float: end = putDouble(number_, static_cast<double>(readSlot<float>(data))); break;
    case Kind::Double: end = putDouble(number_, readSlot<double>(data)); break;
    case Kind::Timestamp: {
        auto stamp = readSlot<ISC_TIMESTAMP>(data);
        std::tm t{};
        isc_decode_timestamp(&stamp, &t);
        end = putDate(number_, t);
        *end++ = ' ';
        end = putTime(end, t);
        break;
    }
    case Kind::Date: {
        auto date = readSlot<ISC_DATE>(data);
        std::tm t{};
        isc_decode_sql_date(&date, &t);
        end = putDate(number_, t);
        break;
    }
    case Kind::Time: {
        auto time = readSlot<ISC_TIME>(data);
        std::tm t{};
        isc_decode_sql_time(&time, &t);
        end = putTime(number_, t);
        break;
    }
    case Kind::Blob: return blobText(i);
    // end still equals number_, so an unhandled type yields an empty view.
    case Kind::Other: break;
    }
    return {number_, static_cast<std::size_t>(end - number_)};
}

// Reads the whole blob in the cursor's transaction. Errors set failed_, and whatever was read so
// far is returned.
std::string_view RawCursor::blobText(int i)
{
    XSQLVAR& v = asDescriptor(descriptor_)->sqlvar[i];
    std::string& s = texts_[static_cast<std::size_t>(i)];
    s.clear();
    auto id = readSlot<ISC_QUAD>(v.sqldata);
    isc_blob_handle blob = 0;
    if (isc_open_blob(status_, &db_, &tr_, &blob, &id) != 0) {
        failed_ = true;
        return s;
    }
    char segment[segmentSize];
    unsigned short length = 0;
    // isc_segment means the buffer was filled but the segment goes on, so it is no error: a
    // 200-byte segment arrives as 80, 80 and 40 bytes.
    while (isc_get_segment(status_, &blob, &length, segmentSize, segment) == 0
           || status_[1] == isc_segment) {
        s.append(segment, length);
    }
    // The end of the blob is the only regular way out of the loop. Checked before the close, which
    // overwrites status_.
    if (status_[1] != isc_segstr_eof) {
        failed_ = true;
    }
    if (isc_close_blob(status_, &blob) != 0) {
        failed_ = true;
    }
    return s;
}

std::string RawCursor::error() const { return support::statusText(status_); }

}  // namespace bench
