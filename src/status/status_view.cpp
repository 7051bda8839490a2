// StatusView: a status vector read as the client library words it.
#include "status/status_text.h"

#include <fbquery/status_view.h>

namespace fbquery {

namespace {

/// What a view of no vector shows: no failure.
constexpr ISC_STATUS noFailure[ISC_STATUS_LENGTH] = {isc_arg_gds, 0, isc_arg_end};

}  // namespace

StatusView::StatusView() noexcept : words_(noFailure) {}

StatusView::StatusView(const ISC_STATUS* vector) noexcept
    : words_(vector != nullptr ? vector : noFailure)
{}

std::string StatusView::sqlState() const
{
    char state[FB_SQLSTATE_SIZE];
    detail::sqlState(words_, state);
    return state;
}

std::string StatusView::text() const { return detail::messages(words_); }

}  // namespace fbquery
