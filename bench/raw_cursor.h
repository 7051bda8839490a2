// A cursor written straight on the ISC API, without the library: the reference
// that the library's fetch and conversion are measured against.
#pragma once

#include <fbquery/database.h>

#include <string>
#include <string_view>
#include <vector>

using namespace fbquery;

namespace bench {

class RawCursor {
public:
    /// Uses the attachment of db with a status vector and transaction of its own.
    explicit RawCursor(Database& db);
    /// Drops the statement and commits the transaction.
    ~RawCursor();
    RawCursor(const RawCursor&) = delete;
    RawCursor& operator=(const RawCursor&) = delete;

    /// Closes the previous cursor, prepares sql, lays out the row and opens the
    /// cursor; the transaction stays open between statements, as a Query's does.
    bool open(const std::string& sql);
    /// isc_dsql_fetch's result: 0 a row, 100 the end, anything else an error.
    ISC_STATUS fetch();
    void closeCursor();

    int columns() const { return columns_; }
    /// The fetched row's slots, for a fetch-only loop to consume.
    const void* rowData() const { return storage_.data(); }

    /// Column i of the fetched row as text, converted the way a client would
    /// write it by hand. Valid until the next text() of the same kind of column
    /// or the next fetch(); a blob that cannot be read sets failed().
    std::string_view text(int i);

    bool failed() const { return failed_; }
    std::string error() const;

private:
    enum class Kind {
        Varying,
        Fixed,
        Int16,
        Int32,
        Int64,
        Scaled16,
        Scaled32,
        Scaled64,
        Float,
        Double,
        Timestamp,
        Date,
        Time,
        Blob,
        Other
    };

    std::string_view blobText(int i);

    isc_db_handle db_;
    isc_tr_handle tr_ = 0;
    isc_stmt_handle stmt_ = 0;
    bool cursorOpen_ = false;
    bool failed_ = false;
    int columns_ = 0;
    ISC_STATUS status_[ISC_STATUS_LENGTH]{};
    std::vector<char> descriptor_;
    std::vector<Kind> kinds_;
    std::vector<unsigned long long> storage_;  // 8-byte aligned slots
    std::vector<ISC_SHORT> indicators_;
    std::vector<std::string> texts_;  // one reused string per column
    char number_[64]{};
};

}  // namespace bench
