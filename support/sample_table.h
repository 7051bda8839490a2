/**
 * @file sample_table.h
 * @brief The demo's sample table as support/sample.sql makes it, for the code
 *        that builds the same table or checks what the demo prints of it.
 */
#pragma once

#include <string>
#include <vector>

namespace support {

struct SampleColumn {
    std::string name;     ///< e.g. "V4"
    std::string type;     ///< its SQL type, e.g. "numeric(9,2)"
    std::string literal;  ///< the SQL literal of the row's value, e.g. "1234567.89"
};

struct SampleTable {
    std::string name;  ///< "VESK"
    std::vector<SampleColumn> columns;
};

/**
 * @brief Reads the layout of sample.sql: "create table NAME (", one "NAME TYPE"
 *        a line, ");", then "insert into NAME values (", one literal a line,
 *        ");". Lines starting with "--" and the commits are passed over.
 *
 * False, with the line at fault, when the text is laid out otherwise or the
 * values do not match the columns.
 */
bool parseSampleSql(const std::string& sql, SampleTable& table, std::string& error);

/// The table of the sample.sql built in (sample_sql.h); std::logic_error when
/// that file no longer parses.
const SampleTable& sampleTable();

/// "create table NAME (NAME TYPE, ...)" and "insert into NAME values (...)" of
/// `columns`, for a table of the sample's name with other columns.
std::vector<std::string> sampleStatements(const std::vector<SampleColumn>& columns);

}  // namespace support
