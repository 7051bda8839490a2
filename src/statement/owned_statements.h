// Statements a Query prepares beside its own, such as a batch's blocks: owned
// by the Query, defined by the part that runs them; not installed.
#pragma once

namespace fbquery::detail {

/// The base of what a Query keeps of statements beside its own, so that the
/// Query can release it without knowing the part that made it.
class OwnedStatements {
public:
    OwnedStatements() = default;
    virtual ~OwnedStatements() = default;
    OwnedStatements(const OwnedStatements&) = delete;
    OwnedStatements& operator=(const OwnedStatements&) = delete;
};

}  // namespace fbquery::detail
