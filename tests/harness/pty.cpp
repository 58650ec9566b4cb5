/*
 * Opens a pseudo-terminal pair and runs a program, or this process itself, on the slave side while
 * the caller types and reads on the master side. A started program is a forked child; attach
 * instead swaps the slave in for this process's own standard streams until detach. Output is read
 * in readOnce alone, which hands it to the sink; the waiting methods keep calling it, so a program
 * cannot block on a full terminal meanwhile. child_ is positive only from a start until waitExit
 * has reaped the program, and master_ is -1 after a hang-up.
 */
#include "tests/harness/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

Pty::Pty(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    termios modes{};
    tcgetattr(slave_, &modes);
    // With these modes a byte 3 sent from the master becomes SIGINT, a carriage return is read as
    // a newline, and a newline the program writes comes back as CR LF.
    modes.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    modes.c_iflag |= ICRNL | IXON;
    modes.c_oflag |= OPOST | ONLCR;
    tcsetattr(slave_, TCSANOW, &modes);
}

Pty::~Pty() {
    // The standard streams go back first, while the slave is still open; the kill is followed by a
    // wait so that no zombie remains.
    detach();
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void Pty::start(const std::vector<std::string>& argv, const std::string& term, const std::string& lang,
                const StartPlace& place) {
    if (argv.empty()) throw std::invalid_argument("no program to start");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        // Only a session leader without a controlling terminal can take one, so setsid must come
        // before TIOCSCTTY.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        // A copy of the master left in the child would keep the terminal alive after hangUp closes
        // this side's.
        close(master_);
        // If the slave itself got a number from 0 to 2, closing it would take away a standard
        // stream.
        if (slave_ > 2) close(slave_);
        setenv("TERM", term.c_str(), 1);
        setenv("LANG", lang.c_str(), 1);
        for (const char* name : {"LC_ALL", "LC_CTYPE", "TMUX", "STY", "COLUMNS", "LINES", "ESCDELAY", "LOCPATH"}) {
            unsetenv(name);
        }
        // Applied after the clearing, so a variable set on purpose survives it; HOME from the
        // place comes later still and wins.
        for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
        if (!place.home.empty()) setenv("HOME", place.home.c_str(), 1);
        if (!place.directory.empty() && chdir(place.directory.c_str()) != 0) _exit(126);
        // No PATH search is made, and a relative path counts from the new working directory.
        execv(args[0], args.data());
        _exit(127);
    }
}

namespace {

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void Pty::send(std::string_view bytes) { writeAll(master_, bytes); }

void Pty::writeAsProgram(std::string_view bytes) { writeAll(slave_, bytes); }

bool Pty::readOnce(int timeoutMs) {
    if (master_ < 0) {
        // Hung up: nothing more can come.
        poll(nullptr, 0, timeoutMs);
        // The poll without descriptors sleeps for the time-out, so loops built on readOnce do not
        // spin after a hang-up.
        return false;
    }
    pollfd pfd{master_, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) return false;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    if (sink_) sink_(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
}

std::size_t Pty::drain(int quietMs) {
    std::size_t total = 0;
    const auto counting = sink_;
    // The wrapper refers to locals of this call, so the old sink must be back before it returns.
    // The quiet time starts anew after each piece read.
    sink_ = [&](std::string_view bytes) {
        total += bytes.size();
        if (counting) counting(bytes);
    };
    while (readOnce(quietMs)) {
    }
    sink_ = counting;
    return total;
}

void Pty::attach(const std::string& term) {
    // Text still buffered belongs to the old standard output and would otherwise come out on the
    // pseudo-terminal; detach flushes for the opposite reason.
    std::fflush(stdout);
    savedInput_ = dup(STDIN_FILENO);
    savedOutput_ = dup(STDOUT_FILENO);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    setenv("TERM", term.c_str(), 1);
}

void Pty::detach() {
    if (savedOutput_ < 0) return;
    std::fflush(stdout);
    dup2(savedInput_, STDIN_FILENO);
    dup2(savedOutput_, STDOUT_FILENO);
    close(savedInput_);
    close(savedOutput_);
    savedInput_ = savedOutput_ = -1;
}

void Pty::sendSignal(int signal) {
    if (child_ > 0) kill(child_, signal);
}

void Pty::hangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

void Pty::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    // The kernel signals a resize only when the size really changes; this reaches the program in
    // either case.
    if (child_ > 0) kill(child_, SIGWINCH);
}

bool Pty::waitStopped(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (child_ > 0) {
        int status = 0;
        if (waitpid(child_, &status, WNOHANG | WUNTRACED) == child_ && WIFSTOPPED(status)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        readOnce(20);
    }
    return false;
}

int Pty::waitExit(std::chrono::milliseconds timeout, rusage* usage) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (child_ > 0) {
        int status = 0;
        const pid_t done = wait4(child_, &status, WNOHANG, usage);
        if (done == child_) {
            child_ = -1;
            // Collects what the program wrote just before it ended.
            while (readOnce(20)) {
            }
            endingSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // Signal 9 gives 137, which a plain exit with 137 gives too; endingSignal_ tells them
            // apart.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = -1;
            return -1;
        }
        readOnce(20);
    }
    return -1;
}

void Pty::setSlaveModes(const termios& modes) { tcsetattr(slave_, TCSANOW, &modes); }

termios Pty::slaveModes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
}
