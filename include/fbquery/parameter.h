/**
 * @file parameter.h
 * @brief Values for the `?` markers of Query::execute(sql, parameters), and the
 *        options of the transactions a Query starts.
 */
#pragma once

#include <fbquery/blob_source.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace fbquery {

namespace query_internal {
struct ParameterAccess;
}

/**
 * @brief One value for a `?` marker, held by copy (a BlobSource by reference).
 *
 * Firebird converts it to the marker's type by its own rules: integers, floating
 * values and booleans as their SQL kinds, text as a literal of the marker's type
 * would convert (so "2010-12-25" fills a DATE and "12.345" a NUMERIC exactly).
 * nullptr, and a null const char*, store NULL. Example:
 *
 *     q.execute("insert into T values (?, ?, ?, ?)", {42, "O'Brien", nullptr, 2.5});
 */
class Parameter {
public:
    /// NULL.
    Parameter(std::nullptr_t) noexcept {}
    /// A BOOLEAN.
    Parameter(bool value) noexcept : kind_(Kind::Boolean), integer_(value ? 1 : 0) {}
    /// An integer, sent as BIGINT (or in the marker's own integer type when it holds it).
    Parameter(short value) noexcept : kind_(Kind::Integer), integer_(value) {}
    /// An integer, sent as BIGINT (or in the marker's own integer type when it holds it).
    Parameter(int value) noexcept : kind_(Kind::Integer), integer_(value) {}
    /// An integer, sent as BIGINT (or in the marker's own integer type when it holds it).
    Parameter(long value) noexcept : kind_(Kind::Integer), integer_(value) {}
    /// An integer, sent as BIGINT (or in the marker's own integer type when it holds it).
    Parameter(long long value) noexcept : kind_(Kind::Integer), integer_(value) {}
    /// A FLOAT.
    Parameter(float value) noexcept : kind_(Kind::Float), real_(value) {}
    /// A DOUBLE PRECISION.
    Parameter(double value) noexcept : kind_(Kind::Double), real_(value) {}
    /// Text up to its terminating zero byte, copied; a null pointer stores NULL.
    Parameter(const char* text);
    /// Text, every byte of it (zero bytes included), copied.
    Parameter(const std::string& text) : Parameter(std::string_view(text)) {}
    /// Text, every byte of it (zero bytes included), copied.
    Parameter(std::string_view text);
    /// A blob whose bytes the source produces while it is written; the
    /// Parameter refers to the source, which must outlive the execute.
    Parameter(const BlobSource& source) noexcept : kind_(Kind::Source), source_(&source) {}

    /// Copies the value (text included).
    Parameter(const Parameter& other);
    /// Takes the value; text held outside the Parameter changes hands uncopied.
    Parameter(Parameter&& other) noexcept;
    /// Copies the value (text included).
    Parameter& operator=(const Parameter& other);
    /// Takes the value; text held outside the Parameter changes hands uncopied.
    Parameter& operator=(Parameter&& other) noexcept;
    /// Frees the text it holds.
    ~Parameter();

private:
    friend struct query_internal::ParameterAccess;

    enum class Kind : unsigned char { Null, Boolean, Integer, Float, Double, Text, Source };

    /// Text up to this many bytes is held in the Parameter itself, so that
    /// making and copying one takes no allocation.
    static constexpr std::size_t inlineText = 32;

    void holdText(std::string_view text);
    void takeText(Parameter& other) noexcept;
    void releaseText() noexcept;

    Kind kind_ = Kind::Null;
    long long integer_ = 0;               ///< Boolean (0 or 1) and Integer
    double real_ = 0.0;                   ///< Float (exactly, as float widens) and Double
    const BlobSource* source_ = nullptr;  ///< Source: not owned
    /// Text: every byte, in inline_ or in a block of new[] of its own. Only the
    /// first size_ bytes of inline_ are ever read as text.
    std::size_t size_ = 0;
    char* text_ = inline_;
    char inline_[inlineText];
};

/// How the transactions a Query starts behave; the defaults give Firebird's
/// default transaction, started without a parameter block.
struct TransactionOptions {
    /// What a transaction sees of other transactions' work.
    enum class Isolation {
        Snapshot,       ///< isc_tpb_concurrency: one view of the database for the whole transaction
        ReadCommitted,  ///< isc_tpb_read_committed + isc_tpb_rec_version: sees others' commits
        Consistency     ///< isc_tpb_consistency: snapshot that locks the tables it touches
    };
    /// The isolation; Snapshot is Firebird's default.
    Isolation isolation = Isolation::Snapshot;
    /// Read only (isc_tpb_read): writes fail with isc_read_only_trans.
    bool readOnly = false;
    /// How long a conflicting update waits: -1 as long as it takes; 0 not at all;
    /// 1..32767 seconds (Firebird counts whole clock seconds, so N ends after
    /// between N - 1 and N seconds).
    int lockTimeoutSeconds = -1;
};

}  // namespace fbquery
