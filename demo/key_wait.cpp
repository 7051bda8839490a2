// The closing wait for a key, without a shell.
#include "key_wait.h"

#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace demo {

void waitForKeyPress()
{
    std::fflush(stdout);
    termios saved{};
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved) != 0) {
        // Not a terminal: one character, or nothing at the end of input.
        char ignored = 0;
        (void)read(STDIN_FILENO, &ignored, 1);
        return;
    }
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char key = 0;
    (void)read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stdout);
}

}  // namespace demo
