// The fuzz target: one result column, described and filled by the input (see
// input.h), read through every value, text and metadata operation of Query in
// each of the placements of placements.h. Statement, transaction and blob calls
// reach the stubs of client_stubs.cpp, which answer from the input; the date
// and time decoders are the real client library's.
#include "entry.h"

#include "input.h"
#include "placements.h"
#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::parse(data, size);
    fuzz::Session session(input);
    fuzz::runSlotPlacements(session);
    fuzz::runExecutedStatement(session);
    return 0;
}
