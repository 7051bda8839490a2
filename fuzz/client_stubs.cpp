// The client calls support/client_calls.def marks stubbed, linked in with
// -Wl,--wrap=<call>: each hands its arguments to the active Session, which
// answers from the input. The other client calls (the date and time decoders)
// reach the real libfbclient.
#include "session.h"

#include <ibase.h>

using fuzz::Session;

extern "C" {

// Takes the one-database form (status, &tr, 1, &db, tpbLength, tpb) as fixed
// arguments, with no va_start on a promoted parameter: on x86-64 and AArch64
// Linux variadic arguments arrive where fixed ones would.
ISC_STATUS __wrap_isc_start_transaction(ISC_STATUS* status, isc_tr_handle* tr, short count,
                                        isc_db_handle* db, int tpbLength, const ISC_SCHAR*)
{
    // The parameter block's bytes are not handed on, only their length, so the Session can judge
    // the block by size alone.
    return Session::active().startTransaction(status, tr, count, db, tpbLength);
}

// With --wrap the linker sends references to isc_commit_transaction to this symbol. The name must
// therefore be exactly the call's name behind the __wrap_ prefix, and extern "C" keeps it
// unmangled.
ISC_STATUS __wrap_isc_commit_transaction(ISC_STATUS* status, isc_tr_handle* tr)
{
    return Session::active().commit(status, tr);
}

ISC_STATUS __wrap_isc_detach_database(ISC_STATUS* status, isc_db_handle* db)
{
    return Session::active().detach(status, db);
}

// The handle is passed by address, which lets the Session write the new statement's handle into
// the caller's variable.
ISC_STATUS __wrap_isc_dsql_allocate_statement(ISC_STATUS* status, isc_db_handle* db,
                                              isc_stmt_handle* stmt)
{
    return Session::active().allocateStatement(status, db, stmt);
}

// Closing a cursor and dropping a statement both arrive here. Only option tells them apart, so it
// has to be forwarded.
ISC_STATUS __wrap_isc_dsql_free_statement(ISC_STATUS* status, isc_stmt_handle* stmt,
                                          unsigned short option)
{
    return Session::active().freeStatement(status, stmt, option);
}

// The XSQLDA is not const here or in describe, because both calls fill in the description of the
// columns.
ISC_STATUS __wrap_isc_dsql_prepare(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                   unsigned short sqlLength, const ISC_SCHAR* sql,
                                   unsigned short dialect, XSQLDA* sqlda)
{
    return Session::active().prepare(status, tr, stmt, sqlLength, sql, dialect, sqlda);
}

ISC_STATUS __wrap_isc_dsql_describe(ISC_STATUS* status, isc_stmt_handle* stmt,
                                    unsigned short version, XSQLDA* sqlda)
{
    return Session::active().describe(status, stmt, version, sqlda);
}

// items holds the request and buffer receives the answer, each with its own length; swapping the
// two pairs would still pass the length types.
ISC_STATUS __wrap_isc_dsql_sql_info(ISC_STATUS* status, isc_stmt_handle* stmt, short itemsLength,
                                    const ISC_SCHAR* items, short bufferLength, ISC_SCHAR* buffer)
{
    return Session::active().statementInfo(status, stmt, itemsLength, items, bufferLength, buffer);
}

// Here the XSQLDA describes the input parameters, whereas the one given to fetch describes the
// output row.
ISC_STATUS __wrap_isc_dsql_execute(ISC_STATUS* status, isc_tr_handle* tr, isc_stmt_handle* stmt,
                                   unsigned short version, const XSQLDA* sqlda)
{
    return Session::active().execute(status, tr, stmt, version, sqlda);
}

// The const covers the descriptor only. A fetched row is written through the sqldata and sqlind
// pointers inside it, so the caller's buffers still change.
ISC_STATUS __wrap_isc_dsql_fetch(ISC_STATUS* status, isc_stmt_handle* stmt, unsigned short version,
                                 const XSQLDA* sqlda)
{
    return Session::active().fetch(status, stmt, version, sqlda);
}

ISC_STATUS __wrap_isc_open_blob(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                isc_blob_handle* blob, ISC_QUAD* id)
{
    return Session::active().openBlob(status, db, tr, blob, id);
}

// bufferLength is the room offered, while length is an output that reports how many bytes of it
// were filled.
ISC_STATUS __wrap_isc_get_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short* length,
                                  unsigned short bufferLength, ISC_SCHAR* buffer)
{
    return Session::active().getSegment(status, blob, length, bufferLength, buffer);
}

ISC_STATUS __wrap_isc_close_blob(ISC_STATUS* status, isc_blob_handle* blob)
{
    return Session::active().closeBlob(status, blob);
}

// Cancel has its own entry in the Session, separate from close, so the two ways of ending a blob
// stay distinguishable.
ISC_STATUS __wrap_isc_cancel_blob(ISC_STATUS* status, isc_blob_handle* blob)
{
    return Session::active().cancelBlob(status, blob);
}

// As with the transaction start, the parameter block's length is forwarded and its bytes are
// dropped. Both blob and id are outputs.
ISC_STATUS __wrap_isc_create_blob2(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr,
                                   isc_blob_handle* blob, ISC_QUAD* id, short bpbLength,
                                   const ISC_SCHAR*)
{
    return Session::active().createBlob(status, db, tr, blob, id, bpbLength);
}

// The bytes are const and their count is explicit, so a segment may contain null bytes.
ISC_STATUS __wrap_isc_put_segment(ISC_STATUS* status, isc_blob_handle* blob, unsigned short length,
                                  const ISC_SCHAR* bytes)
{
    return Session::active().putSegment(status, blob, length, bytes);
}

}  // extern "C"
