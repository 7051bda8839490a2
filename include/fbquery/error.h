/**
 * @file error.h
 * @brief A failed client call as an exception, for callers who prefer them to
 *        the true results that the library's calls return.
 */
#pragma once

#include <fbquery/export.h>
#include <fbquery/status_view.h>

#include <ibase.h>

#include <stdexcept>
#include <string>

namespace fbquery {

class Database;
class Query;

/**
 * @brief What the status vector reported when a call failed.
 *
 * Thrown by the rows of Query::rows() when a fetch fails, by Query::text()
 * and get<std::string>() when a blob cannot be read to its end (both name
 * the statement in what()), and by check(). Copying one never throws.
 */
class FBQUERY_EXPORT Error : public std::runtime_error {
public:
    /// The failure `statusVector` reports: its messages as Database::errorText()
    /// words them, its word 1 and its SQLSTATE.
    explicit Error(const ISC_STATUS* statusVector);

    /// The failure a class's status() view shows, as Error(status.words()).
    explicit Error(StatusView status);

    /// As Error(status), its what() being `context`, ": " and the status
    /// vector's messages (or `context` alone when word 1 is 0).
    Error(StatusView status, const std::string& context);

    /// The error code: status word 1 (e.g. isc_arith_except).
    ISC_STATUS code() const noexcept { return code_; }
    /// The five-character SQLSTATE (e.g. "22012"), as Database::sqlState() gives it.
    std::string sqlState() const { return sqlState_; }

private:
    ISC_STATUS code_;
    char sqlState_[6];
};

/**
 * @brief Turns a true (failed) result into a thrown Error:
 *        `fbquery::check(query.execute(sql), db);`
 *
 * @param[in] failed   a call's result: true when it failed
 * @param[in] database the Database whose status vector the call reported into
 *                     (a Query's calls report into its Database's)
 * @throws Error with that vector's report when `failed` is true
 */
FBQUERY_EXPORT void check(bool failed, const Database& database);

/**
 * @brief Turns a true (failed) result into a thrown Error, for any class that
 *        reports: `fbquery::check(transaction.commit(), transaction.status());`
 *
 * @param[in] failed a call's result: true when it failed
 * @param[in] status the status() of the object whose call it was (a Database,
 *                   Query, Transaction, BlobReader, EventListener or ServiceManager)
 * @throws Error(status) when `failed` is true
 */
FBQUERY_EXPORT void check(bool failed, StatusView status);

/**
 * @brief Turns a true (failed) result of a Query's call into a thrown Error
 *        that names the statement: `fbquery::check(query.execute(sql), query);`
 *
 * @param[in] failed a call's result: true when it failed
 * @param[in] query  the Query whose call it was
 * @throws Error(query.status(), context) when `failed` is true, its what()
 *         being `while executing "<statementText()>": ` and the status
 *         vector's messages (errorText() still gives the messages alone);
 *         Error(query.status()) before the Query ran any statement
 */
FBQUERY_EXPORT void check(bool failed, const Query& query);

}  // namespace fbquery
