/**
 * @file status_text.h
 * @brief The client's own text for a status vector.
 */
#pragma once

#include <ibase.h>

#include <string>

namespace support {

/// The messages fb_interpret gives for the vector, joined by "; " so that they
/// stay on one line (a benchmark's error cell, a test's failure line); "" for a
/// null vector or one without an error; "error <code>" when the client has no
/// message for its error.
std::string statusText(const ISC_STATUS* status);

}  // namespace support
