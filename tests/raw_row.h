/**
 * @file raw_row.h
 * @brief One row of a select read through the raw client API, each column's
 *        description and bytes as the client delivers them: for checking the
 *        value coding against the server's own conversions.
 */
#pragma once

#include <ibase.h>

#include <string>
#include <vector>

namespace fbtest {

/// One column of a row: XSQLVAR's description and the value's bytes.
struct RawColumn {
    int type = 0;     ///< sqltype without the nullable bit
    int subtype = 0;  ///< sqlsubtype
    int scale = 0;    ///< sqlscale
    int length = 0;   ///< sqllen
    bool null = false;
    /// The value's sqllen bytes; a VARCHAR's text without its length word.
    std::vector<unsigned char> bytes;
    /// The bytes as text (for a CHAR or VARCHAR column).
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

/**
 * @brief An attachment of its own that runs statements and reads rows.
 *
 * Every call fails the current test (with the client's message) on error and
 * returns false or an empty row. The raw calls bypass the fault seam.
 */
class RawSession {
public:
    RawSession(const std::string& location, const std::string& user, const std::string& password);
    ~RawSession();
    RawSession(const RawSession&) = delete;
    RawSession& operator=(const RawSession&) = delete;

    bool attached() const { return db_ != 0; }

    /// Runs a statement of the session (SET BIND, SET TIME ZONE) or DDL at once.
    bool execute(const std::string& sql);
    /// The first row of a select (of at most 64 columns), in a transaction of its own.
    std::vector<RawColumn> firstRow(const std::string& sql);
    /// The text of the server's refusal to prepare `sql`; empty when it is taken.
    std::string prepareError(const std::string& sql);

private:
    isc_db_handle db_ = 0;
};

}  // namespace fbtest
