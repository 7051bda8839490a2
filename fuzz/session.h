/**
 * @file session.h
 * @brief One input's run: the input, the placement that runs, and the state of
 *        the statement, transaction and blob calls, which the client stubs answer
 *        from the input without a database.
 *
 * The stubs (client_stubs.cpp) are the client calls that support/client_calls.def
 * marks stubbed; each hands its arguments to the active Session. The checks get
 * the Session passed and tell it what the stubs must see (expectBlobOf, useQuery).
 */
#pragma once

#include "input.h"

#include <fbquery/query.h>

#include <ibase.h>

#include <cstddef>
#include <string>
#include <vector>

using namespace fbquery;

namespace fuzz {

/// The handles the stubs give out and take; nothing stands behind them.
inline constexpr isc_db_handle fakeDatabase = 0x51;
inline constexpr isc_tr_handle fakeTransaction = 0x52;
inline constexpr isc_stmt_handle fakeStatement = 0x53;

class Session {
public:
    /// Active from here to its destruction; one Session at a time.
    explicit Session(const Input& input);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// The active Session, for the stubs; a client call outside one fails the run.
    static Session& active();
    /// The active Session or null, for the failure report.
    static const Session* current();

    const Input& input() const { return input_; }
    /// Names the placement running, for the failure report.
    void enterPlacement(const char* name) { placement_ = name; }
    const char* placement() const { return placement_; }

    /// The path the statement calls take from here on: the input's at first.
    void followPath(StatementPath path) { path_ = path; }

    /// The column whose blob id the next blob open must carry.
    void expectBlobOf(const XSQLVAR* column) { blobColumn_ = column; }
    /// The Query whose rowBuffer the fetch fills; no cursor is open yet.
    void useQuery(Query& query);
    /// From here on the stubs take the releases of the destructors.
    void beginEnding() { ending_ = true; }
    /// Whether the Query, destroyed, dropped its statement / committed its transaction.
    bool droppedAtEnd() const { return dropped_; }
    bool committedAtEnd() const { return committed_; }

    /// A blob the parameter binding wrote through the stubs.
    struct WrittenBlob {
        isc_blob_handle handle;
        ISC_QUAD id;
        std::string bytes;
        bool closed;  ///< closed, not cancelled
    };
    /// Forgets the blobs written so far and starts the segment writes' answers over.
    void beginWriting();
    const std::vector<WrittenBlob>& writtenBlobs() const { return written_; }
    /// Blobs opened or created and neither closed nor cancelled.
    bool anyBlobOpen() const { return !openBlobs_.empty(); }

    /// @name The stubbed client calls, with the client API's arguments
    /// @{
    ISC_STATUS startTransaction(ISC_STATUS* vector, isc_tr_handle* transaction, short count,
                                const isc_db_handle* database, int parameterLength);
    ISC_STATUS commit(ISC_STATUS* vector, isc_tr_handle* transaction);
    ISC_STATUS detach(ISC_STATUS* vector, isc_db_handle* database);
    ISC_STATUS allocateStatement(ISC_STATUS* vector, const isc_db_handle* database,
                                 isc_stmt_handle* statement);
    ISC_STATUS freeStatement(ISC_STATUS* vector, isc_stmt_handle* statement, unsigned short option);
    ISC_STATUS prepare(ISC_STATUS* vector, const isc_tr_handle* transaction,
                       const isc_stmt_handle* statement, unsigned short length, const char* sql,
                       unsigned short dialect, XSQLDA* sqlda);
    ISC_STATUS describe(ISC_STATUS* vector, const isc_stmt_handle* statement,
                        unsigned short version, XSQLDA* sqlda);
    ISC_STATUS statementInfo(ISC_STATUS* vector, const isc_stmt_handle* statement,
                             short itemsLength, const char* items, short bufferLength,
                             char* buffer);
    ISC_STATUS execute(ISC_STATUS* vector, const isc_tr_handle* transaction,
                       const isc_stmt_handle* statement, unsigned short version,
                       const XSQLDA* input);
    ISC_STATUS fetch(ISC_STATUS* vector, const isc_stmt_handle* statement, unsigned short version,
                     const XSQLDA* sqlda);
    ISC_STATUS openBlob(ISC_STATUS* vector, const isc_db_handle* database,
                        const isc_tr_handle* transaction, isc_blob_handle* blob,
                        const ISC_QUAD* id);
    ISC_STATUS getSegment(ISC_STATUS* vector, const isc_blob_handle* blob, unsigned short* length,
                          unsigned short bufferLength, char* buffer);
    ISC_STATUS closeBlob(ISC_STATUS* vector, isc_blob_handle* blob);
    ISC_STATUS cancelBlob(ISC_STATUS* vector, isc_blob_handle* blob);
    ISC_STATUS createBlob(ISC_STATUS* vector, const isc_db_handle* database,
                          const isc_tr_handle* transaction, isc_blob_handle* blob, ISC_QUAD* id,
                          short parameterLength);
    ISC_STATUS putSegment(ISC_STATUS* vector, const isc_blob_handle* blob, unsigned short length,
                          const char* bytes);
    /// @}

private:
    void describeInto(XSQLDA* sqlda) const;
    bool isOpenBlob(isc_blob_handle handle) const;
    void releaseBlob(isc_blob_handle* handle, bool closed);
    WrittenBlob* writtenBlob(isc_blob_handle handle);

    const Input& input_;
    StatementPath path_;
    const char* placement_ = "";

    const XSQLVAR* blobColumn_ = nullptr;
    isc_blob_handle nextBlobHandle_ = 0x1000;
    std::vector<isc_blob_handle> openBlobs_;  ///< neither closed nor cancelled
    std::size_t nextSegment_ = 0;             ///< of the input's script
    std::vector<WrittenBlob> written_;
    std::size_t nextWrite_ = 0;  ///< segment writes answered from the input's script

    Query* query_ = nullptr;
    bool cursorOpen_ = false;
    int fetches_ = 0;
    bool ending_ = false;     ///< the Query and its Database are being destroyed
    bool dropped_ = false;    ///< the destroyed Query dropped its statement
    bool committed_ = false;  ///< the destroyed Query committed its transaction
};

}  // namespace fuzz
