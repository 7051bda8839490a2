// The demo's closing wait for a key, without a shell.
#pragma once

namespace demo {

/// Waits for one key press on a terminal; otherwise reads one character of
/// standard input, returning at once at its end. Makes no shell call.
void waitForKeyPress();

}  // namespace demo
