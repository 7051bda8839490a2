// Fork, exec and the descriptors between the test and its child.
#include "child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace fbtest {
namespace {

/// Reads what is there; false at the end (EOF, or EIO of a terminal whose
/// other side has closed).
bool readSome(int fd, std::string& into)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
        // A signal that interrupts the read is not the end of the stream, so the read is repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

}  // namespace

std::string describeWaitStatus(int status)
{
    if (WIFEXITED(status)) {
        // The child exits with this same code when dup2 or execve fails, not only when the
        // namespace is refused.
        return WEXITSTATUS(status) == childSetupFailure
                   ? "exit status 125: the child could not be set up (a network namespace "
                     "needs CAP_SYS_ADMIN)"
                   : "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                               : "wait status " + std::to_string(status);
}

ChildProcess::ChildProcess(std::vector<std::string> argvText, ChildInput input, bool isolateNetwork)
{
    // The pointers refer to argvText, which lives until the constructor returns. The array is
    // built before the fork because allocating memory is not async-signal-safe.
    std::vector<char*> argv;
    for (std::string& arg : argvText) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int childIn = -1;
    int childOut = -1;
    int childErr = -1;
    // Standard error has its own pipe for every kind of input, so even a terminal child's errors
    // stay apart from its output.
    if (!openPipe(errors_, childErr, false)) {
        return;
    }
    switch (input) {
    case ChildInput::DevNull:
        childIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        childSide_.push_back(childIn);
        if (!openPipe(output_, childOut, false)) {
            return;
        }
        break;
    case ChildInput::Pipe:
        if (!openPipe(input_, childIn, true) || !openPipe(output_, childOut, false)) {
            return;
        }
        break;
    case ChildInput::Terminal:
        if (!openTerminal(childIn)) {
            return;
        }
        // The terminal's one descriptor serves both directions. It is listed once in childSide_
        // and so closed once.
        childOut = childIn;
        break;
    }

    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (isolateNetwork && ::unshare(CLONE_NEWNET) != 0) {
            ::_exit(childSetupFailure);
        }
        // A new session detaches the child from the controlling terminal of the test run.
        if (input == ChildInput::Terminal && ::setsid() < 0) {
            ::_exit(childSetupFailure);
        }
        // The originals are close-on-exec; the copies dup2 makes are not, and so survive the exec.
        if (::dup2(childIn, STDIN_FILENO) < 0 || ::dup2(childOut, STDOUT_FILENO) < 0
            || ::dup2(childErr, STDERR_FILENO) < 0) {
            ::_exit(childSetupFailure);
        }
        ::close_range(3, ~0U, 0);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(childSetupFailure);
    }
    if (pid_ < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
    }
    // The parent has to give up its copies of the child's ends: while it held a write end open,
    // reading the pipe would never reach the end of file.
    closeChildSide();
}

ChildProcess::~ChildProcess()
{
    closeChildSide();
    // Once reaped, the id may belong to another process and must not be signalled.
    if (pid_ > 0 && !reaped_) {
        // Only after a failed assertion: the child is ours, ended by its id.
        ::kill(pid_, SIGKILL);
        int ignored = 0;
        ::waitpid(pid_, &ignored, 0);
    }
    for (const int fd : {output_, input_, errors_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

const std::string& ChildProcess::readOutput(const std::string& expected)
{
    // Reads until enough bytes have come, the output departs from what is expected, or the stream
    // ends. The prefix test avoids waiting for text that cannot come: with "ab" expected and "x"
    // read, it stops at once. One read may take in more than was expected.
    while (output_ >= 0 && out_.size() < expected.size()
           && expected.compare(0, out_.size(), out_) == 0 && readSome(output_, out_)) {
    }
    return out_;
}

void ChildProcess::drain()
{
    // Both streams are watched together. Reading one to its end first could hang: the child may
    // block on the other pipe once it is full, and never close the first.
    std::vector<pollfd> open{{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
    while (!open.empty()) {
        if (::poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            ADD_FAILURE() << "poll: " << std::strerror(errno);
            return;
        }
        for (auto it = open.begin(); it != open.end();) {
            // Any event leads to a read, a hang-up included, so bytes still buffered are taken
            // before the end is seen and the entry removed.
            const bool more = it->revents == 0 || readSome(it->fd, it->fd == output_ ? out_ : err_);
            it = more ? std::next(it) : open.erase(it);
        }
    }
}

bool ChildProcess::write(const std::string& text)
{
    // A terminal child has no separate input pipe; its master side is written to as well as read.
    const int fd = input_ >= 0 ? input_ : output_;
    // A partial write counts as failure and the rest is not retried.
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void ChildProcess::closeInput()
{
    // Closing the pipe is what gives the child end of file on its standard input. The -1 keeps the
    // destructor from closing the number again.
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

bool ChildProcess::running()
{
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // waitpid hands out an ended child's status only once, so it is stored here for a later
    // wait().
    if (done == pid_) {
        reaped_ = true;
        status_ = status;
    }
    return done == 0;
}

int ChildProcess::wait()
{
    // Returns the stored status when running() or an earlier wait() has already reaped the child;
    // otherwise blocks until it ends.
    if (!reaped_) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    return status_;
}

termios ChildProcess::terminalSettings() const
{
    termios settings{};
    ::tcgetattr(output_, &settings);
    return settings;
}

/// A pipe whose child end the child inherits through dup2 only.
bool ChildProcess::openPipe(int& parentEnd, int& childEnd, bool childReads)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return false;
    }
    // pipe2 puts the read end in ends[0] and the write end in ends[1].
    parentEnd = childReads ? ends[1] : ends[0];
    childEnd = childReads ? ends[0] : ends[1];
    childSide_.push_back(childEnd);
    return true;
}

void ChildProcess::closeChildSide()
{
    for (const int fd : childSide_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    childSide_.clear();
}

bool ChildProcess::openTerminal(int& slave)
{
    // O_NOCTTY keeps the new terminal from becoming the test's own controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        ADD_FAILURE() << "pseudo-terminal: " << std::strerror(errno);
        return false;
    }
    // Stored before the slave is opened, so that the destructor closes the master even if a later
    // step fails.
    output_ = master;
    const char* name = ::ptsname(master);
    slave = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    childSide_.push_back(slave);
    if (slave < 0) {
        ADD_FAILURE() << "pseudo-terminal slave: " << std::strerror(errno);
        return false;
    }
    // Cooked input as a shell leaves it, but output bytes unchanged (no
    // line feed to carriage return and line feed), so that it compares.
    termios settings{};
    ::tcgetattr(slave, &settings);
    // With ECHO on, text the test writes comes back in the output it reads; with ICANON, the child
    // gets its input a line at a time.
    settings.c_lflag |= ICANON | ECHO;
    settings.c_oflag &= static_cast<tcflag_t>(~OPOST);
    ::tcsetattr(slave, TCSANOW, &settings);
    return true;
}

}  // namespace fbtest
