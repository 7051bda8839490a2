/**
 * @file status_view.h
 * @brief A read-only look at the status vector a class reports into: the one
 *        way every reporting class hands out its outcome.
 */
#pragma once

#include <ibase.h>

#include <string>

namespace fbquery {

/**
 * @brief The status vector of a call's outcome, viewed without being owned
 *        or changed: its code, SQLSTATE, the client's messages and its words.
 *
 * Database, Query, Transaction, BlobReader, EventListener and ServiceManager
 * each hand one out with status(). It shows the vector as it is when read:
 * the next call that reports into it changes what it shows, and it must not
 * outlive the object that handed it out. Copying one copies the view only.
 */
class StatusView {
public:
    /// Views an empty vector: no failure, code 0.
    StatusView() noexcept;

    /// Views `vector` (ISC_STATUS_LENGTH words, not owned); a null pointer
    /// views an empty vector, as the default constructor does.
    explicit StatusView(const ISC_STATUS* vector) noexcept;

    /// True when the vector reports a failure: its word 1 is not 0.
    bool failed() const noexcept { return words_[1] != 0; }

    /// The error code: status word 1 (e.g. isc_arith_except); 0 after a success.
    ISC_STATUS code() const noexcept { return words_[1]; }

    /// The five-character SQLSTATE (fb_sqlstate), as Database::sqlState()
    /// gives it; "00000" when code() is 0.
    std::string sqlState() const;

    /// The client's messages (fb_interpret), one per line without a final
    /// line break, as Database::errorText() words them; empty when code() is 0.
    std::string text() const;

    /// The raw words: isc_arg_gds, the code, then Firebird's status arguments
    /// up to isc_arg_end.
    const ISC_STATUS* words() const noexcept { return words_; }

private:
    const ISC_STATUS* words_;
};

}  // namespace fbquery
