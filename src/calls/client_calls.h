// The one wrapper of the client calls that run a statement or fetch a row:
// a Query's bound on them (setTimeout) and the calls that go through it; not
// installed.
#pragma once

#include "calls/call_timer.h"
#include "calls/cancel_raises.h"

#include <fbquery/detail/compiler.h>

#include <ibase.h>

#include <chrono>

namespace fbquery::detail {

/// A Query's bound on each of its calls: the limit, and its slot in the
/// process's CallTimer, enrolled for as long as the bound lasts.
class CallBound {
public:
    /// @throws std::system_error when the timer's thread cannot be started.
    explicit CallBound(std::chrono::milliseconds limit) : limit_(limit)
    {
        CallTimer::process().enroll();
    }
    ~CallBound() { CallTimer::process().leave(); }
    CallBound(const CallBound&) = delete;
    CallBound& operator=(const CallBound&) = delete;

    /// The limit of the calls from now on.
    void setLimit(std::chrono::milliseconds limit) { limit_ = limit; }

    /// Arms the timer for a call about to run on `attachment`.
    void arm(isc_db_handle attachment) { CallTimer::process().arm(slot_, attachment, limit_); }
    /// One client call of the armed call starts.
    void clientCallStarts() { CallTimer::process().clientCallStarts(slot_); }
    /// Disarms after the call, whose outcome is `outcome`.
    void disarm(const ISC_STATUS* outcome) { CallTimer::process().disarm(slot_, outcome); }

private:
    std::chrono::milliseconds limit_;
    TimerSlot slot_;
};

/// Where a bound call runs: the attachment a cancel goes to, and the status
/// vector its outcome is reported into.
struct CallPlace {
    isc_db_handle attachment;
    const ISC_STATUS* outcome;
};

/// boundCall() under a bound: armed before, disarmed after, on every path.
/// Out of line, so that the path without a bound stays small.
template <class Body>
FBQUERY_COLD bool armedCall(CallBound& bound, CallPlace place, Body& body)
{
    struct Armed {
        CallBound& bound;
        const ISC_STATUS* outcome;
        ~Armed() { bound.disarm(outcome); }
    };
    bound.arm(place.attachment);
    const Armed armed{bound, place.outcome};
    return body();
}

/// Runs `body`, one public call (execute, fetch, executeBatch), under
/// `bound` when there is one, and drops a Database::cancel() that the call
/// did not meet; `where()` gives its CallPlace, asked only then.
template <class Where, class Body>
bool boundCall(CallBound* bound, Where&& where, Body&& body)
{
    const bool failed = bound == nullptr ? body() : armedCall(*bound, where(), body);
    if (unmetRaises.load() != 0) {
        const CallPlace place = where();
        dropUnmetRaiseSlow(place.attachment, place.outcome);
    }
    return failed;
}

/**
 * @brief The client calls of a bound call that may run long: each tells the
 *        bound, if any, that it starts, so that the timer leaves it its
 *        start margin. Arguments and results are the client's own.
 */
class ClientCalls {
public:
    explicit ClientCalls(CallBound* bound) : bound_(bound) {}

    ISC_STATUS prepare(ISC_STATUS* vector, isc_tr_handle* transaction, isc_stmt_handle* statement,
                       const char* sql, XSQLDA* output) const
    {
        starts();
        // Length 0: the text is zero-terminated, and may be longer than the
        // 16-bit length allows.
        return isc_dsql_prepare(vector, transaction, statement, 0, sql, SQL_DIALECT_V6, output);
    }
    ISC_STATUS execute(ISC_STATUS* vector, isc_tr_handle* transaction, isc_stmt_handle* statement,
                       const XSQLDA* input) const
    {
        starts();
        return isc_dsql_execute(vector, transaction, statement, version, input);
    }
    ISC_STATUS executeDelivering(ISC_STATUS* vector, isc_tr_handle* transaction,
                                 isc_stmt_handle* statement, const XSQLDA* input,
                                 XSQLDA* output) const
    {
        starts();
        return isc_dsql_execute2(vector, transaction, statement, version, input, output);
    }
    ISC_STATUS executeImmediate(ISC_STATUS* vector, isc_db_handle* database,
                                isc_tr_handle* transaction, const char* sql) const
    {
        starts();
        return isc_dsql_execute_immediate(vector, database, transaction, 0, sql, SQL_DIALECT_V6,
                                          nullptr);
    }
    ISC_STATUS fetch(ISC_STATUS* vector, isc_stmt_handle* statement, XSQLDA* output) const
    {
        starts();
        return isc_dsql_fetch(vector, statement, version, output);
    }
    ISC_STATUS commit(ISC_STATUS* vector, isc_tr_handle* transaction) const
    {
        starts();
        return isc_commit_transaction(vector, transaction);
    }
    ISC_STATUS commitRetaining(ISC_STATUS* vector, isc_tr_handle* transaction) const
    {
        starts();
        return isc_commit_retaining(vector, transaction);
    }

private:
    /// The version argument of the describe, execute and fetch calls.
    static constexpr unsigned short version = 3;

    void starts() const
    {
        if (bound_ != nullptr) {
            bound_->clientCallStarts();
        }
    }

    CallBound* bound_;
};

}  // namespace fbquery::detail
