// One prepared EXECUTE BLOCK of a batch; not installed.
#pragma once

#include "statement/parameter_binding.h"
#include "statement/statement_input.h"

namespace fbquery::detail {
class ClientCalls;
}

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fbquery::detail {

/// What the server says of a batch's statement once prepared on its own.
struct StatementDescription {
    std::uint32_t type = 0;  ///< isc_info_sql_stmt_*
    int columns = 0;         ///< output columns (RETURNING)
    std::vector<detail::Marker> markers;
};

/**
 * @brief A statement handle of its own holding one EXECUTE BLOCK that runs
 *        rows() rows per execute, with the input descriptor, the slots and the
 *        VARCHAR storage its parameters are bound into.
 *
 * The handle is allocated on first use and dropped with the object; a prepare
 * replaces what it held.
 */
class BlockStatement {
public:
    BlockStatement() = default;
    ~BlockStatement();
    BlockStatement(const BlockStatement&) = delete;
    BlockStatement& operator=(const BlockStatement&) = delete;

    /// Rows per execute of the prepared block; 0 while none is prepared.
    int rows() const { return rows_; }

    /// Takes the prepared block as none, so that the next use prepares anew.
    void forget() { rows_ = 0; }

    /// Prepares `sql` as it is and describes it; afterwards no block is prepared.
    bool describe(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                  isc_tr_handle* transaction, const std::string& sql,
                  StatementDescription& description);

    /// Prepares the block text of `rows` rows and describes its parameters.
    bool prepare(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                 isc_tr_handle* transaction, const std::string& sql, int rows);

    /**
     * @brief Binds values[first, first + rows()) to the block, writes the blobs
     *        among them, and runs it; true when a call failed.
     * @param[out] blobRow the row of values whose blob could not be written; -1 otherwise
     * @param[out] changed rows the block's statements inserted, updated or deleted
     */
    bool run(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
             isc_tr_handle* transaction, const std::vector<std::vector<Parameter>>& values,
             std::size_t first, long long& blobRow, long long& changed);

private:
    bool allocate(ISC_STATUS* vector, isc_db_handle* database);
    /// Prepares `sql` and describes its markers into input_; `columns` gets
    /// its output columns. Afterwards no block is prepared.
    bool prepareText(const ClientCalls& calls, ISC_STATUS* vector, isc_db_handle* database,
                     isc_tr_handle* transaction, const std::string& sql, int& columns);

    isc_stmt_handle handle_ = 0;
    StatementInput input_;
    int rows_ = 0;
    std::size_t markersPerRow_ = 0;
};

}  // namespace fbquery::detail
