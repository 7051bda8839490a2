/**
 * @file parameter.h
 * @brief Values for the `?` markers of Query::execute(sql, parameters), and the
 *        options of the transactions a Query starts.
 */
#pragma once

#include <fbquery/blob_source.h>
#include <fbquery/values.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace fbquery {

namespace detail {
struct ParameterAccess;
}

/**
 * @brief One value for a `?` marker, held by copy (a BlobSource by reference).
 *
 * Firebird converts it to the marker's type by its own rules: integers, floating
 * values and booleans as their SQL kinds, text as a literal of the marker's type
 * would convert (so "2010-12-25" fills a DATE and "12.345" a NUMERIC exactly).
 * nullptr, std::nullopt, an empty std::optional and a null const char* store
 * NULL. Date, Time, Timestamp and Decimal go in their own SQL kinds (a Decimal
 * in the marker's own integer type and scale when that holds it), never as
 * text. Example:
 *
 *     q.execute("insert into T values (?, ?, ?, ?)", {42, "O'Brien", nullptr, 2.5});
 */
class Parameter {
public:
    /// NULL, as Parameter(nullptr): so that a Parameter can be declared first
    /// and given its value later, or sized in a std::vector.
    Parameter() noexcept = default;
    /// NULL.
    Parameter(std::nullptr_t) noexcept {}
    /// NULL.
    Parameter(std::nullopt_t) noexcept {}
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
    /// An unsigned integer, as the signed ones (narrower ones promote to int).
    Parameter(unsigned int value) noexcept : kind_(Kind::Integer), integer_(value) {}
    /// An unsigned integer; std::range_error above the 64-bit signed range.
    Parameter(unsigned long value) : Parameter(static_cast<unsigned long long>(value)) {}
    /// An unsigned integer; std::range_error above the 64-bit signed range.
    Parameter(unsigned long long value);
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
    /// A DATE; std::invalid_argument for a day that does not exist,
    /// std::range_error for a year past 9999.
    Parameter(const Date& value);
    /// A TIME; std::invalid_argument for a field out of its range.
    Parameter(const Time& value);
    /// A TIMESTAMP; throws as Parameter(Date) and Parameter(Time) do.
    Parameter(const Timestamp& value);
    /// An exact NUMERIC; std::invalid_argument for a negative scale,
    /// std::range_error for more than 18 places that are not trailing zeros.
    Parameter(const Decimal& value);
    /// The value, or NULL when there is none.
    template <class T, class = std::enable_if_t<std::is_constructible_v<Parameter, const T&>>>
    Parameter(const std::optional<T>& value)
        : Parameter(value.has_value() ? Parameter(*value) : Parameter(nullptr))
    {}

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
    friend struct detail::ParameterAccess;

    enum class Kind : unsigned char {
        Null,
        Boolean,
        Integer,
        Float,
        Double,
        Text,
        Date,
        Time,
        Timestamp,
        Decimal,
        Source
    };

    /// Text up to this many bytes is held in the Parameter itself, so that
    /// making and copying one takes no allocation.
    static constexpr std::size_t inlineText = 32;

    void holdText(std::string_view text);
    void takeText(Parameter& other) noexcept;
    void releaseText() noexcept;

    Kind kind_ = Kind::Null;
    /// Decimal: the scale; Timestamp: the ISC_TIME.
    std::int32_t scaleOrTime_ = 0;
    /// Boolean (0 or 1), Integer, Decimal's units, and the ISC_DATE or ISC_TIME
    /// of Date, Time and Timestamp.
    long long integer_ = 0;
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
    /// between N - 1 and N + 1 seconds).
    int lockTimeoutSeconds = -1;
};

}  // namespace fbquery
