// Number text and the closing wait for a key, without locale or shell.
#include "platform/platform.h"

#include <charconv>
#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace platform {

char* integerText(std::int64_t value, char* out)
{
    return std::to_chars(out, out + integerTextRoom, value).ptr;
}

char* floatingText(double value, char* out)
{
    return std::to_chars(out, out + floatingTextRoom, value, std::chars_format::general, 21).ptr;
}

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

}  // namespace platform
