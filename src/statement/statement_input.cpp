/*
 * Keeps a statement's input descriptor and its slots large enough for its markers. Describing
 * reserves room, asks the client, and asks once more if there were more markers than entries. It
 * then copies the markers into the slots, before binding re-points the entries.
 */
#include "statement/statement_input.h"
#include "status/status_words.h"

#include <cstring>
#include <new>

namespace fbquery::detail {

namespace {

/// The version argument of the describe calls.
constexpr unsigned short descriptorVersion = 3;

}  // namespace

bool StatementInput::reserve(ISC_STATUS* vector, short entries)
{
    if (entries < 1) {
        entries = 1;
    }
    const short had = descriptor_ != nullptr ? descriptor_->sqln : 0;
    if (had >= entries) {
        return true;
    }
    try {
        // The slots first: there are never fewer of them than entries.
        slots_.resize(static_cast<std::size_t>(entries));
    } catch (const std::bad_alloc&) {
        reportCode(vector, isc_virmemexh);
        return false;
    }
    // Ownership is given up first because a successful realloc frees the old block itself. A
    // failed one leaves it valid, so it is handed back.
    XSQLDA* const old = descriptor_.release();
    auto* const grown = static_cast<XSQLDA*>(std::realloc(old, XSQLDA_LENGTH(entries)));
    if (grown == nullptr) {
        descriptor_.reset(old);
        reportCode(vector, isc_virmemexh);
        return false;
    }
    descriptor_.reset(grown);
    // Zeroed so that no entry ever holds a stray data pointer.
    if (had == 0) {
        // A first block comes from realloc(nullptr), which leaves it uninitialised, so the header
        // is cleared along with the entries.
        std::memset(grown, 0, XSQLDA_LENGTH(entries));
    } else {
        std::memset(&grown->sqlvar[had], 0,
                    static_cast<std::size_t>(entries - had) * sizeof(XSQLVAR));
    }
    grown->version = SQLDA_VERSION1;
    grown->sqln = entries;
    return true;
}

bool StatementInput::describe(ISC_STATUS* vector, isc_stmt_handle* statement, short wanted)
{
    if (!reserve(vector, wanted)
        || isc_dsql_describe_bind(vector, statement, descriptorVersion, descriptor_.get()) != 0) {
        return true;
    }
    // With room for 2 and 5 markers, the first call sets sqld to 5 but fills 2 entries; the second
    // fills all 5.
    if (descriptor_->sqld > descriptor_->sqln
        && (!reserve(vector, descriptor_->sqld)
            || isc_dsql_describe_bind(vector, statement, descriptorVersion, descriptor_.get())
                   != 0)) {
        return true;
    }
    keepMarkers(*descriptor_, slots_.data(), varyingText_);
    return false;
}

}  // namespace fbquery::detail
