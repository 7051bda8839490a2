/**
 * @file child_process.h
 * @brief A program run as a child process of the test, its output captured, its
 *        input from /dev/null, a pipe or a pseudo-terminal.
 *
 * Standard error always goes to a pipe of its own. The child gets no other
 * descriptor of the test process, and with isolateNetwork it runs in a network
 * namespace of its own that has no route anywhere (which needs CAP_SYS_ADMIN).
 * It inherits the test's environment.
 */
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

namespace fbtest {

/// Where the child's standard input comes from.
enum class ChildInput {
    DevNull,   ///< standard input from /dev/null
    Pipe,      ///< standard input from a pipe that the test writes and closes
    Terminal,  ///< standard input and output on a pseudo-terminal
};

/// Exit status of the child when it could not be set up; chosen so that the
/// programs run here never use it.
inline constexpr int childSetupFailure = 125;

/// A wait status in words, e.g. "exit status 0" or "killed by signal 9".
std::string describeWaitStatus(int status);

class ChildProcess {
public:
    /// Starts `argv[0]` (a path, not searched for) with the arguments after it.
    /// A failure to start fails the current test; started() is then false.
    ChildProcess(std::vector<std::string> argv, ChildInput input, bool isolateNetwork = false);
    /// Kills the child by its id if it was not waited for (after a failed assertion).
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0 && output_ >= 0 && errors_ >= 0; }
    pid_t pid() const { return pid_; }

    /// Reads standard output until it holds `expected`, strays from it or ends.
    const std::string& readOutput(const std::string& expected);

    /// Reads standard output and standard error to their ends.
    void drain();

    /// Writes to the child's standard input (Pipe) or terminal (Terminal).
    bool write(const std::string& text);

    /// Closes the pipe to the child's standard input (Pipe).
    void closeInput();

    /// True while the child has not exited.
    bool running();

    /// Waits for the child; its wait status.
    int wait();

    /// The terminal's settings (Terminal only).
    termios terminalSettings() const;

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    bool openPipe(int& parentEnd, int& childEnd, bool childReads);
    void closeChildSide();
    bool openTerminal(int& slave);

    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    int errors_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::vector<int> childSide_;  ///< descriptors the child inherits, closed after fork
    std::string out_;
    std::string err_;
};

}  // namespace fbtest
