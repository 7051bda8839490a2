// Transaction: the public face of a TransactionShare (transaction_share.cpp).
#include <fbquery/database.h>
#include <fbquery/transaction.h>

namespace fbquery {

Transaction::~Transaction() = default;

bool Transaction::start(Database& database, const TransactionOptions& options)
{
    // Wrapped in an array of one so that both forms start through the same call; the array itself
    // lives only until this function returns.
    Database* const one[] = {&database};
    return share_.start(one, 1, options);
}

bool Transaction::start(std::initializer_list<Database*> list, const TransactionOptions& options)
{
    return share_.start(list.begin(), list.size(), options);
}

// The flag picks the ending: true commits here, false in rollback() rolls back, both through
// end().
bool Transaction::commit() { return share_.end(true); }

bool Transaction::commitRetaining() { return share_.commitRetaining(); }

bool Transaction::rollback() { return share_.end(false); }

void Database::endTransactions() { transactions_.endAll(*this); }

}  // namespace fbquery
