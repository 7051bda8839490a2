/**
 * @file parameter_checks.h
 * @brief Parameter values of every kind, made from the input's slot bytes,
 *        bound to a fabricated input descriptor whose markers take the input's
 *        column fields: each entry must point at its value, in the kind
 *        docs/parameters.md documents, inside storage that holds all of it; a count or
 *        a descriptor that does not fit must be refused untouched; text sent
 *        as a blob must be written whole, in segments the stubs accept.
 */
#pragma once

#include "session.h"

using namespace fbquery;

namespace fuzz {

/// Binds and writes the blobs, along the input's descriptor and blob answers.
void runParameterBinding(Session& session);

}  // namespace fuzz
