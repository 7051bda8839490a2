// Fixture databases through the raw client API.
#include "database_admin.h"

#include "parameter_block.h"
#include "sql_literal.h"
#include "status_text.h"

namespace support {
namespace {

// A statement in an error reason, cut so that a generated one stays readable.
std::string shown(const std::string& sql)
{
    // A longer statement comes out as 163 bytes: its first 160 and the three dots.
    constexpr std::size_t shownLength = 160;
    return sql.size() <= shownLength ? sql : sql.substr(0, shownLength) + "...";
}

}  // namespace

bool createDatabase(const std::string& location, const std::string& user,
                    const std::string& password, int pageSize, std::string& error,
                    const std::string& characterSet)
{
    std::string sql = "CREATE DATABASE " + sqlLiteral(location) + " USER " + sqlLiteral(user);
    // An empty password leaves the whole clause out instead of sending an empty literal.
    if (!password.empty()) {
        sql += " PASSWORD " + sqlLiteral(password);
    }
    sql += " PAGE_SIZE " + std::to_string(pageSize) + " DEFAULT CHARACTER SET " + characterSet;
    ISC_STATUS_ARRAY status{};
    // Both handles start at zero because CREATE DATABASE runs without an attachment or a
    // transaction; on success the call leaves db attached to the new database.
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)
        != 0) {
        error = "cannot create database " + location + ": " + statusText(status);
        return false;
    }
    // The new attachment is not handed to the caller, who needs attachDatabase() to work with the
    // database.
    isc_detach_database(status, &db);
    return true;
}

bool attachDatabase(const std::string& location, const std::string& user,
                    const std::string& password, isc_db_handle& db, ISC_STATUS* status)
{
    // The block is kept in a local so that its bytes outlive the attach call. On failure the
    // reason stays in the caller's status vector.
    const ParameterBlock block = userBlock(user, password);
    return isc_attach_database(status, 0, location.c_str(), &db,
                               static_cast<short>(block.bytes().size()), block.bytes().data())
           == 0;
}

bool dropDatabase(isc_db_handle& db, std::string& error)
{
    ISC_STATUS_ARRAY status{};
    if (isc_drop_database(status, &db) != 0) {
        error = "cannot drop the database: " + statusText(status);
        return false;
    }
    return true;
}

// Each call runs in a transaction of its own, committed before true is returned, so later
// transactions can see its work.
bool runStatement(isc_db_handle& db, const std::string& sql, std::string& error)
{
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &db, 0, nullptr) != 0) {
        error = "cannot start a transaction: " + statusText(status);
        return false;
    }
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr)
        != 0) {
        error = "cannot run " + shown(sql) + ": " + statusText(status);
    } else if (isc_commit_transaction(status, &tr) != 0) {
        // A failed commit leaves the transaction open, so this path shares the rollback below with
        // a failed statement.
        error = "cannot commit " + shown(sql) + ": " + statusText(status);
    } else {
        return true;
    }
    // The error text is already built from status; the rollback gets a vector of its own and its
    // outcome is dropped, so the caller sees the first failure.
    ISC_STATUS_ARRAY scratch{};
    if (tr != 0) {
        isc_rollback_transaction(scratch, &tr);
    }
    return false;
}

}  // namespace support
