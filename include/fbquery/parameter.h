/**
 * @file parameter.h
 * @brief Values for the `?` markers of Query::execute(sql, parameters), and the
 *        options of the transactions a Query starts.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fbquery {

namespace query_internal {
struct ParameterAccess;
}

/**
 * @brief One value for a `?` marker, held by copy.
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
    Parameter(std::nullptr_t) noexcept {}
    Parameter(bool value) noexcept : kind_(Kind::Boolean), integer_(value ? 1 : 0) {}
    Parameter(short value) noexcept : kind_(Kind::Integer), integer_(value) {}
    Parameter(int value) noexcept : kind_(Kind::Integer), integer_(value) {}
    Parameter(long value) noexcept : kind_(Kind::Integer), integer_(value) {}
    Parameter(long long value) noexcept : kind_(Kind::Integer), integer_(value) {}
    Parameter(float value) noexcept : kind_(Kind::Float), real_(value) {}
    Parameter(double value) noexcept : kind_(Kind::Double), real_(value) {}
    Parameter(const char* text);
    Parameter(const std::string& text) : Parameter(std::string_view(text)) {}
    Parameter(std::string_view text);

    Parameter(const Parameter& other);
    Parameter(Parameter&& other) noexcept;
    Parameter& operator=(const Parameter& other);
    Parameter& operator=(Parameter&& other) noexcept;
    ~Parameter();

private:
    friend struct query_internal::ParameterAccess;

    enum class Kind : unsigned char { Null, Boolean, Integer, Float, Double, Text };

    /// Text up to this many bytes is held in the Parameter itself, so that
    /// making and copying one takes no allocation.
    static constexpr std::size_t inlineText = 32;

    void holdText(std::string_view text);
    void takeText(Parameter& other) noexcept;
    void releaseText() noexcept;

    Kind kind_ = Kind::Null;
    long long integer_ = 0;  ///< Boolean (0 or 1) and Integer
    double real_ = 0.0;      ///< Float (exactly, as float widens) and Double
    /// Text: every byte, in inline_ or in a block of new[] of its own. Only the
    /// first size_ bytes of inline_ are ever read as text.
    std::size_t size_ = 0;
    char* text_ = inline_;
    char inline_[inlineText];
};

/// How the transactions a Query starts behave; the defaults give Firebird's
/// default transaction, started without a parameter block.
struct TransactionOptions {
    enum class Isolation {
        Snapshot,       ///< isc_tpb_concurrency: one view of the database for the whole transaction
        ReadCommitted,  ///< isc_tpb_read_committed + isc_tpb_rec_version: sees others' commits
        Consistency     ///< isc_tpb_consistency: snapshot that locks the tables it touches
    };
    Isolation isolation = Isolation::Snapshot;
    bool readOnly = false;
    int lockTimeoutSeconds = -1;  // -1: wait as long as it takes; 0: do not wait; 1..32767: seconds
};

}  // namespace fbquery
