/**
 * @file rows.h
 * @brief The rows of a Query's executed statement as a range for a range-for,
 *        each step one fetch, a failed fetch thrown as an Error.
 */
#pragma once

#include <fbquery/export.h>

#include <cstddef>
#include <iterator>

namespace fbquery {

class Query;

/**
 * @brief What Query::rows() gives: a single pass over the rows still to be
 *        fetched, each one read through the Query itself.
 *
 *     for (fbquery::Query& row : query.rows())
 *         total += row.get<std::int64_t>(amount).value_or(0);
 *
 * begin() fetches the first row and each ++ the next; the end is where a
 * fetch finds no more rows, and a loop begun after the rows were read to
 * their end runs zero times (no fetch). A fetch that fails throws
 * fbquery::Error with the status vector's report, its what() naming the
 * statement (the rows before it were handed out).
 */
class FBQUERY_EXPORT Rows {
public:
    /// Steps through the rows; equal to end() once they are over.
    class Iterator {
    public:
        /// A single pass: each step fetches.
        using iterator_category = std::input_iterator_tag;
        /// The Query, on its current row.
        using value_type = Query;
        /// Not meaningful for a single pass; present for the iterator traits.
        using difference_type = std::ptrdiff_t;
        /// Pointer to the Query.
        using pointer = Query*;
        /// The Query, on its current row.
        using reference = Query&;

        /// The end.
        Iterator() = default;
        /// The Query, its current row the one this step fetched.
        Query& operator*() const { return *query_; }
        /// The Query, its current row the one this step fetched.
        Query* operator->() const { return query_; }
        /// Fetches the next row; becomes the end when there is none.
        /// @throws Error when the fetch fails
        Iterator& operator++()
        {
            query_ = Rows::next(*query_);
            return *this;
        }
        /// Equal when both are the end, or both step through the same Query.
        friend bool operator==(const Iterator& a, const Iterator& b)
        {
            return a.query_ == b.query_;
        }
        /// True while the loop goes on: one of them is not the end, or they step
        /// through different Queries.
        friend bool operator!=(const Iterator& a, const Iterator& b)
        {
            return a.query_ != b.query_;
        }

    private:
        friend class Rows;
        explicit Iterator(Query* query) : query_(query) {}
        Query* query_ = nullptr;  ///< null at the end
    };

    /// The rows of `query`'s executed statement.
    explicit Rows(Query& query) noexcept : query_(&query) {}
    /// Fetches the first row still to come.
    /// @throws Error when the fetch fails
    Iterator begin() { return Iterator(next(*query_)); }
    /// Past the last row.
    Iterator end() const noexcept { return Iterator(); }

private:
    /// Fetches a row: the Query when one arrived, null at the end; throws an
    /// Error when the fetch failed.
    static Query* next(Query& query);

    Query* query_;
};

}  // namespace fbquery
