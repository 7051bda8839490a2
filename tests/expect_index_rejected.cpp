// Every index-taking operation, called with one index that must be refused.
#include "expect_index_rejected.h"

#include "query_operations.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

using namespace fbquery;

namespace fbtest {

void expectIndexRejected(Query& query, int index) { expectIndexRejected(query, index, ""); }

// Calls each operation in turn and inspects what it throws. The failures are non-fatal, so one run
// reports every operation that misbehaves. With 3 columns and index 7, each message must contain
// both 3 and 7.
void expectIndexRejected(Query& query, int index, const std::string& reason)
{
    const std::string count = std::to_string(query.columnCount());
    const std::string wanted = std::to_string(index);
    for (const support::IndexOperation& operation : support::indexOperations) {
        try {
            operation.call(query, index);
            ADD_FAILURE() << operation.name << "(" << index << ") did not throw";
        } catch (const std::out_of_range& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(wanted), std::string::npos)
                << operation.name << ": " << message << " does not name index " << index;
            EXPECT_NE(message.find(count), std::string::npos)
                << operation.name << ": " << message << " does not name the count " << count;
            // The search finds an empty reason at position 0, so this check then holds for any
            // message.
            EXPECT_NE(message.find(reason), std::string::npos)
                << operation.name << ": " << message << " does not say " << reason;
        } catch (const std::exception& e) {
            // std::out_of_range derives from std::exception, so its handler has to stand first;
            // only other standard exceptions arrive here.
            ADD_FAILURE() << operation.name << "(" << index << ") threw " << e.what()
                          << " instead of std::out_of_range";
        }
    }
}

}  // namespace fbtest
