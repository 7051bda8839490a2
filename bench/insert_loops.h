// The insert loops measured side by side: insertRows() rows of five columns
// through one prepared statement, in one transaction committed at the end.
// Each returns false with a reason when a call failed; the work is then rolled
// back.
#pragma once

#include <fbquery/database.h>

#include <ibase.h>

#include <string>

#ifdef FBQUERY_BENCH_SOCI
#include <soci/soci.h>

using namespace fbquery;
#endif

namespace bench {

/// The raw client loop: one isc_dsql_prepare, the server's input descriptor
/// (isc_dsql_describe_bind) pointed at slots refilled per row, one
/// isc_dsql_execute per row. The NUMERIC goes as its scaled integer, the DATE
/// as isc_encode_sql_date made it.
bool rawInsert(isc_db_handle db, long rows, std::string& error);

/// How the library's loop hands each row's values to execute.
enum class ValueForm {
    Reused,      ///< a vector of five Parameters kept across rows, assigned per row
    BracedList,  ///< a braced list per row: execute(sql, {id, name, ...})
    Batch,       ///< every row's values in one vector, run by one executeBatch
};

/// The library: begin, one Query::execute(sql, parameters) per row (or one
/// executeBatch of all the rows), commit.
/// The values are an int, the name as a std::string_view, the NUMERIC as a
/// double, the DATE as "YYYY-MM-DD" text and the double.
bool libraryInsert(Database& db, long rows, ValueForm form, std::string& error);

/// The library with two statements: the rows alternate between BENCH_INSERT
/// (even rows) and BENCH_INSERT_DETAIL (odd rows), each through a Query of its
/// own bound to one Transaction, so that each Query prepares its insert once.
/// The values as libraryInsert gives them with ValueForm::Reused.
bool alternatingInsert(Database& db, long rows, std::string& error);

#ifdef FBQUERY_BENCH_SOCI
/// SOCI: one prepared statement with use() bindings of variables refilled per
/// row (an int, a std::string, the NUMERIC as a double, the DATE as a std::tm,
/// the double), execute(true) per row, inside a soci::transaction.
bool sociInsert(soci::session& session, long rows, std::string& error);
#endif

}  // namespace bench
