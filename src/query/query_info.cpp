// Answers of isc_dsql_sql_info: the statement type and the record counts.
//
// An answer is a run of items, each one byte, a two-byte length and that many
// bytes of value, all little-endian, ended by isc_info_end; isc_info_sql_records
// holds such a run of counts itself.
#include "query/query_internal.h"

namespace fbquery {

namespace {

/// Reads items out of an answer without reading past it.
class InfoItems {
public:
    InfoItems(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    /// Moves to the next item; false at isc_info_end, isc_info_truncated or
    /// when the rest cannot hold the item it starts.
    bool next()
    {
        position_ = end_;
        if (position_ + 3 > size_) {
            return false;
        }
        item_ = byte(position_);
        if (item_ == isc_info_end || item_ == isc_info_truncated) {
            return false;
        }
        const std::size_t length
            = byte(position_ + 1) | static_cast<std::size_t>(byte(position_ + 2)) << 8;
        if (position_ + 3 + length > size_) {
            return false;
        }
        end_ = position_ + 3 + length;
        return true;
    }

    unsigned char item() const { return item_; }
    const char* value() const { return bytes_ + position_ + 3; }
    std::size_t length() const { return end_ - position_ - 3; }

    /// The value as an unsigned integer of up to 8 bytes; 0 when it is longer.
    std::uint64_t number() const
    {
        if (length() > sizeof(std::uint64_t)) {
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < length(); ++i) {
            value |= static_cast<std::uint64_t>(byte(position_ + 3 + i)) << (8 * i);
        }
        return value;
    }

private:
    unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }

    const char* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    unsigned char item_ = 0;
};

}  // namespace

namespace detail {

std::uint32_t statementType(const char* answer, std::size_t size)
{
    InfoItems items(answer, size);
    if (!items.next() || items.item() != isc_info_sql_stmt_type
        || items.length() > sizeof(std::uint32_t)) {
        return 0;
    }
    return static_cast<std::uint32_t>(items.number());
}

long long changedRows(const char* answer, std::size_t size, bool cursorOfChanges)
{
    const std::uint32_t type = statementType(answer, size);
    const bool select
        = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    if (select && !cursorOfChanges) {
        return 0;
    }
    InfoItems items(answer, size);
    while (items.next()) {
        if (items.item() != isc_info_sql_records) {
            continue;
        }
        long long rows = 0;
        InfoItems counts(items.value(), items.length());
        while (counts.next()) {
            switch (counts.item()) {
            case isc_info_req_insert_count:
            case isc_info_req_update_count:
            case isc_info_req_delete_count: rows += static_cast<long long>(counts.number()); break;
            default: break;
            }
        }
        return rows;
    }
    return 0;
}

}  // namespace detail

}  // namespace fbquery
