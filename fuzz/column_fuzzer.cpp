// The fuzz target: one result column, described and filled by the input (see
// input.h), read through every value, text and metadata operation of Query in
// each of the placements of placements.h; destroyed, the Query must drop its
// statement and commit what it left open. Then Parameter values of every kind,
// made from the slot's bytes, are bound to input descriptors fabricated from
// the column's fields (parameter_checks.h). Statement, transaction and blob
// calls reach the stubs of client_stubs.cpp, which answer from the input; the
// date and time decoders are the real client library's.
#include "entry.h"

#include "check.h"
#include "input.h"
#include "parameter_checks.h"
#include "placements.h"
#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::parse(data, size);
    fuzz::Session session(input);
    fuzz::runSlotPlacements(session);
    fuzz::runExecutedStatement(session);
    // The Query, destroyed, released what it held: its statement, and the
    // transaction that every path but a failed start or a commit leaves open.
    fuzz::check(session.droppedAtEnd(), "the destroyed Query kept its statement");
    const bool leftOpen = input.path != fuzz::StatementPath::StartFails
                          && input.path != fuzz::StatementPath::NoColumns;
    fuzz::check(session.committedAtEnd() == leftOpen,
                "the destroyed Query did not commit exactly the transaction left open");
    fuzz::runParameterBinding(session);
    return 0;
}
