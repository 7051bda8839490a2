// Firebird 4's value utilities in the client library (IUtil, IDecFloat16/34),
// found at run time: one build runs with a Firebird 3 client, which has none of
// them, and with a Firebird 4 or 5 client. Not installed.
#pragma once

#include "coding/firebird4_interface.h"

#include <cstring>

namespace fbquery::detail {

/**
 * @brief The client's utilities of Firebird 4 and later, or none.
 *
 * found() is false with a Firebird 3 client (or one without
 * fb_get_master_interface); every call below then throws std::runtime_error.
 * The interfaces are the process's own, never released.
 */
class ClientUtilities {
public:
    /// The one lookup of the process (thread-safe, made on first use).
    static const ClientUtilities& instance();

    bool found() const { return util_ != nullptr; }
    /// The client's version, major * 256 + minor; 0 when there is no IUtil.
    unsigned clientVersion() const { return clientVersion_; }

    /// Calls the function at `index` of IUtil's table with a fresh status
    /// object before `arguments`; throws std::runtime_error when the client
    /// has no such function, or std::invalid_argument when the call fails.
    template <typename... Arguments>
    void callUtil(TableIndex index, const char* what, Arguments... arguments) const;

    /// The same on the DECFLOAT interface of 16 (or 34) digits.
    template <typename... Arguments>
    void callDecFloat(bool wide, TableIndex index, const char* what, Arguments... arguments) const;

private:
    ClientUtilities();

    /// A status object of the master interface, disposed at the end of scope.
    class Status;
    template <typename... Arguments>
    void call(ClientInterface* object, TableIndex index, const char* what,
              Arguments... arguments) const;
    void requireFound() const;
    [[noreturn]] static void refused(const char* what, const ClientInterface* status);

    ClientInterface* master_ = nullptr;
    ClientInterface* util_ = nullptr;
    ClientInterface* decFloat16_ = nullptr;
    ClientInterface* decFloat34_ = nullptr;
    unsigned clientVersion_ = 0;
};

/// The function at `index` of an interface's table.
template <typename Function>
Function tableEntry(const ClientInterface* object, TableIndex index)
{
    Function function = nullptr;
    static_assert(sizeof function == sizeof object->table[index]);
    std::memcpy(&function, &object->table[index], sizeof function);
    return function;
}

class ClientUtilities::Status {
public:
    explicit Status(ClientInterface* master)
        : status_(
            tableEntry<ClientInterface* (*)(ClientInterface*)>(master, masterGetStatus)(master))
    {}
    ~Status() { tableEntry<void (*)(ClientInterface*)>(status_, statusDispose)(status_); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    ClientInterface* get() const { return status_; }
    bool failed() const
    {
        return (tableEntry<unsigned (*)(ClientInterface*)>(status_, statusGetState)(status_)
                & statusStateErrors)
               != 0;
    }

private:
    ClientInterface* status_;
};

template <typename... Arguments>
void ClientUtilities::call(ClientInterface* object, TableIndex index, const char* what,
                           Arguments... arguments) const
{
    const Status status(master_);
    tableEntry<void (*)(ClientInterface*, ClientInterface*, Arguments...)>(object, index)(
        object, status.get(), arguments...);
    if (status.failed()) {
        refused(what, status.get());
    }
}

template <typename... Arguments>
void ClientUtilities::callUtil(TableIndex index, const char* what, Arguments... arguments) const
{
    requireFound();
    call(util_, index, what, arguments...);
}

template <typename... Arguments>
void ClientUtilities::callDecFloat(bool wide, TableIndex index, const char* what,
                                   Arguments... arguments) const
{
    requireFound();
    call(wide ? decFloat34_ : decFloat16_, index, what, arguments...);
}

}  // namespace fbquery::detail
